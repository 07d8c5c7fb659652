/*
 * Shows a scene picture until a project character is asked for, then puts the posed mesh built
 * from the global grid and rig in its place. showProjectCharacter only raises a flag and asks for
 * a repaint; drawView picks the flag up, runs createCharacter, draws, and then clears out marked
 * entities. draw_lock guards the flag, the render manager and the entities along the way. Taking a
 * character down starts with cancelling the cache bakes, and the destructor does that before it
 * frees any GL object.
 */
#include "app/canvas/main_canvas_view.h"

#include "foundation/vector_util.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_controller_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "render/gl3_component.h"
#include "render/program_set.h"
#include "render/render_basic_entity.h"
#include "render/render_manager.h"
#include "render/render_pose_mesh_entity.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "state/drovane_utilities.h"

#include <algorithm>

namespace {

// A picture stretched over a rectangle of the world.
class pictureEntity : public renderBasicEntity {
public:
    // The corners are x, y, z triples in the order bottom left, bottom right, top left, top right,
    // around the origin: width 4 and height 2 start at (-2, -1, 0). The program and texture are
    // borrowed and must outlive the entity.
    pictureEntity(shaderProgram* program, textureObject* texture, float width, float height)
        : renderBasicEntity(nullptr), program(program), texture(texture),
          corners{-width / 2, -height / 2, 0, width / 2, -height / 2, 0, -width / 2, height / 2, 0,
                  width / 2,  height / 2,  0}
    {
        name = "ScenePicture";
    }
    void draw() override
    {
        // Reads manager, so the entity has to belong to a render manager before it is drawn.
        quad.resources = manager->resources.get();
        quad.setProgramAndTextures(program, texture, nullptr, nullptr, nullptr, true);
        quad.draw(mvpMatrix, corners, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    int getObjectType() override { return 7; }

private:
    gl3Component::drawQuad quad;
    shaderProgram* program;
    textureObject* texture;
    float corners[12];
};

} // namespace

MainCanvasView::MainCanvasView(QWidget* parent) : BaseOpenGLRenderView(parent) {}

MainCanvasView::~MainCanvasView()
{
    // The engine set's GL objects go with the context they were made in.
    if (!render_manager)
        return;
    // Takes draw_lock itself and stops the bakes while the entity they write into still exists.
    removeProjectCharacter();
    makeCurrent();
    // Goes before the textures, because its entities hold plain pointers to them.
    render_manager.reset();
    scene_texture.reset();
    character_texture.reset();
    doneCurrent();
}

void MainCanvasView::initializeGL()
{
    BaseOpenGLRenderView::initializeGL();
    std::lock_guard<std::mutex> lock(draw_lock);
    // Rectangles are (left, bottom, right, top): the world spans -W/2..W/2, centred on the
    // origin. (Passing W as the right edge would put the origin a third of the way in.)
    const float half = kWorldSize / 2.0f;
    render_manager = std::make_unique<renderManager>(0, -half, -half, half, half, -half, -half, half, half, -half,
                                                     -half, half, half);
    render_manager->resetCameraView();
    render_manager->minViewWidth = kWorldSize * 0.001f;
    render_manager->minViewHeight = kWorldSize * 0.001f;
    loadProgramSet(*render_manager, programRowRig);
    // The programs have to be built by the time the picture entity looks its own up below.
    render_manager->shaders->buildAllPrograms();

    // Upright: the picture's bottom row first, as the quad's texture coordinates run.
    scene_texture = loadTextureFromBundleImage(kScenePicture, true, true, 0.0f, 1.0f, 0.0f, 1.0f);
    // A missing image is not an error: no picture is added, and the canvas goes on with an empty
    // scene.
    if (scene_texture) {
        scene_picture = new pictureEntity(render_manager->shaders->findProgram("Base Texture Program"),
                                          scene_texture.get(), kPictureWidth, kPictureHeight);
        render_manager->addEntity(scene_picture);
    }
    initGLWork();
}

void MainCanvasView::resizeGL(int w, int h)
{
    BaseOpenGLRenderView::resizeGL(w, h);
    std::lock_guard<std::mutex> lock(draw_lock);
    // A zero height would be a divisor in applyCameraSize, so empty sizes leave the last viewport
    // in place.
    if (!render_manager || w <= 0 || h <= 0)
        return;
    // The viewport is in device pixels: 800 × 600 at a pixel scale of 2 becomes 1600 × 1200.
    const float pixelWidth = float(w * pixelScale()), pixelHeight = float(h * pixelScale());
    render_manager->viewportRect[0] = 0.0f;
    render_manager->viewportRect[1] = 0.0f;
    render_manager->viewportRect[2] = pixelWidth;
    render_manager->viewportRect[3] = pixelHeight;
    applyCameraSize(pixelWidth, pixelHeight);
}

void MainCanvasView::applyCameraSize(float pixelWidth, float pixelHeight)
{
    // The view's shorter side shows view_size, the longer one more.
    const float aspect = pixelWidth / pixelHeight;
    // With view_size 100, a 1600 × 800 viewport has aspect 2 and shows 200 × 100, while 800 × 1600
    // has aspect 0.5 and shows 100 × 200. The camera's centre stays where it was.
    const float width = aspect >= 1.0f ? view_size * aspect : view_size;
    const float height = aspect >= 1.0f ? view_size : view_size / aspect;
    render_manager->setCameraRect(render_manager->getCameraCentre(), width, height);
}

void MainCanvasView::showProjectCharacter()
{
    std::lock_guard<std::mutex> lock(draw_lock);
    // Building is left to drawView, so several requests before the next frame still build one
    // character.
    character_requested = true;
    update();
}

// Locks draw_lock, so code that already holds it, such as createCharacter, must not call this.
void MainCanvasView::removeProjectCharacter()
{
    std::lock_guard<std::mutex> lock(draw_lock);
    // Cleared even when no character exists, which also withdraws a request that has not been
    // drawn yet.
    character_requested = false;
    if (!character_entity)
        return;
    // A background bake writes into the character's caches.
    meshBoneUtil::cancelCacheBakes();
    // The global pointer is cleared only while it still names this entity, so an entity registered
    // by someone else is left alone.
    if (DrovaneUtilities::getRenderPoseEntity() == character_entity)
        DrovaneUtilities::setRenderPoseEntity(nullptr);
    // character_texture is kept until the next createCharacter replaces it or the destructor frees
    // it.
    render_manager->removeEntity(character_entity);
    character_entity = nullptr;
}

// Runs inside drawView with draw_lock already held, so it does not lock. It does not take down an
// earlier character; removeProjectCharacter has to come first when one is shown.
void MainCanvasView::createCharacter()
{
    using namespace DrovaneUtilities;
    meshGrid* grid = getGlobalMeshGrid();
    meshBoneComposition* rig = getGlobalBoneComposition();
    // Without a grid or a rig the scene picture stays, and because the request is already spent,
    // showProjectCharacter must be called again later.
    if (!grid || !rig)
        return;
    // The rig's v runs up the picture and the character is bound with v flipped, so the
    // picture is uploaded top row first.
    character_texture = loadTextureFromFile(grid->getTextureFilename(true), "", true, false, true, -1, -1, -1, -1,
                                            0.0f, 1.0f, 0.0f, 1.0f);
    shaderProgram* plain = render_manager->shaders->findProgram("Base Texture Program");
    auto* entity = new renderPoseMeshEntity(plain, character_texture.get());
    entity->setGhostProgram(render_manager->shaders->findProgram("Luminance Texture Program"));
    entity->setUpdateParents(false);
    // The motor managers attached below are the project's global ones, so the entity is told that
    // it does not own them.
    entity->setOwnsMotorManagers(false);
    setRenderPoseEntity(entity);
    meshBoneRenderManager builder;
    builder.addRender(rig);
    entity->initFromRenderManager(&builder, false, 1, true);
    render_manager->addEntity(entity);
    entity->setBonesMotorManager(getGlobalBonesMotorManager());
    entity->setDeformMotorManager(getGlobalDeformMotorManager());
    entity->setUVMotorManager(getGlobalUVMotorManager());
    entity->setWarpMotorManager(getWarpMotorManager());
    entity->setOpacityMotorManager(getGlobalOpacityMotorManager());
    entity->setForceFieldMotorManager(getGlobalForceFieldMotorManager());
    entity->setLayerMotorManager(getLayerMotorManager().get());
    entity->setSkinSwapCollection(getSkinSwapCollection());
    entity->setCachePlayback(true);

    const auto [start, end] = getGlobalTimeRange();
    entity->setRenderTime(float(start));
    // Takes the first composition, so initFromRenderManager must have run by now. Its bones and
    // regions are what the bake below poses.
    meshRenderBoneComposition& posed = *entity->getRenderCompositions().front();
    // Fills the caches for the whole time range before the first draw, since cache playback was
    // switched on above.
    meshBoneUtil::recomputeCaches(start, end, entity->getBoneCacheManager(), getGlobalBonesMotorManager(),
                                  entity->getDisplacementCacheManager(), entity->getUVWarpCacheManager(),
                                  entity->getOpacityCacheManager(), getGlobalDeformMotorManager(),
                                  getGlobalUVMotorManager(), getWarpMotorManager(), getGlobalOpacityMotorManager(),
                                  getGlobalForceFieldMotorManager(), getControllerMotorManager().get(),
                                  posed.getRootBone(), posed.getBonesMap(), posed.getRegionsMap(), false);
    character_entity = entity;
    if (scene_picture) {
        // Only marked here; removeMarkedEntities drops it at the end of this same drawView, so the
        // pointer is cleared at once.
        scene_picture->removeMark = true;
        scene_picture = nullptr;
    }

    // Framed with a margin around its rest points.
    std::vector<glm::vec2> rest(static_cast<std::size_t>(entity->getPointCount()));
    // Points are stored as x, y, z triples, hence the step of 3; depth plays no part in the
    // framing.
    for (std::size_t p = 0; p < rest.size(); ++p)
        rest[p] = glm::vec2(entity->getPoints()[3 * p], entity->getPoints()[3 * p + 1]);
    const auto [low, high] = VectorUtil::getMinMaxPts(rest);
    // A character of 200 × 400 gets a view of 500. The floor of 1e-3 keeps the view from
    // collapsing when all points coincide.
    view_size = std::max(std::max(high.x - low.x, high.y - low.y) * 1.25f, 1e-3f);
    render_manager->minViewWidth = view_size * 0.001f;
    render_manager->minViewHeight = view_size * 0.001f;
    const glm::vec2 centre = (low + high) * 0.5f;
    // Sets the centre, which applyCameraSize reads back when it fits the view to the aspect.
    // Before the first resize there is no viewport, and this square view stands until resizeGL
    // runs.
    render_manager->setCameraRect(b2Vec2(centre.x, centre.y), view_size, view_size);
    if (render_manager->viewportRect[2] > 0.0f && render_manager->viewportRect[3] > 0.0f)
        applyCameraSize(render_manager->viewportRect[2], render_manager->viewportRect[3]);
}

void MainCanvasView::drawView()
{
    std::lock_guard<std::mutex> lock(draw_lock);
    if (!render_manager)
        return;
    if (character_requested) {
        // Cleared before the attempt, so a character that cannot be built is not tried again on
        // every frame.
        character_requested = false;
        createCharacter();
    }
    render_manager->drawFrame(nullptr, 0);
    // Comes after the draw, so no entity is removed while drawFrame is still using it.
    render_manager->removeMarkedEntities();
}
