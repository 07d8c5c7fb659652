#include "app/canvas/main_canvas_view.h"

#include "render/gl3_component.h"
#include "render/program_set.h"
#include "render/render_basic_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"

namespace {

// A picture stretched over a rectangle of the world.
class pictureEntity : public renderBasicEntity {
public:
    pictureEntity(shaderProgram* program, textureObject* texture, float width, float height)
        : renderBasicEntity(nullptr), program(program), texture(texture),
          corners{-width / 2, -height / 2, 0, width / 2, -height / 2, 0, -width / 2, height / 2, 0,
                  width / 2,  height / 2,  0}
    {
        name = "ScenePicture";
    }
    void draw() override
    {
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
    makeCurrent();
    render_manager.reset();
    scene_texture.reset();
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
    loadProgramSet(*render_manager, programRowCanvas);
    render_manager->shaders->buildAllPrograms();

    // Upright: the picture's bottom row first, as the quad's texture coordinates run.
    scene_texture = loadTextureFromBundleImage(kScenePicture, true, true, 0.0f, 1.0f, 0.0f, 1.0f);
    if (scene_texture)
        render_manager->addEntity(new pictureEntity(render_manager->shaders->findProgram("Base Texture Program"),
                                                    scene_texture.get(), kPictureWidth, kPictureHeight));
    initGLWork();
}

void MainCanvasView::resizeGL(int w, int h)
{
    BaseOpenGLRenderView::resizeGL(w, h);
    std::lock_guard<std::mutex> lock(draw_lock);
    if (!render_manager || w <= 0 || h <= 0)
        return;
    const float pixelWidth = float(w * pixelScale()), pixelHeight = float(h * pixelScale());
    render_manager->viewportRect[0] = 0.0f;
    render_manager->viewportRect[1] = 0.0f;
    render_manager->viewportRect[2] = pixelWidth;
    render_manager->viewportRect[3] = pixelHeight;
    // The whole world fits, the longer side of the view showing more of it.
    const float aspect = pixelWidth / pixelHeight;
    const float width = aspect >= 1.0f ? kWorldSize * aspect : kWorldSize;
    const float height = aspect >= 1.0f ? kWorldSize : kWorldSize / aspect;
    render_manager->setCameraRect(render_manager->getCameraCentre(), width, height);
}

void MainCanvasView::drawView()
{
    std::lock_guard<std::mutex> lock(draw_lock);
    if (!render_manager)
        return;
    render_manager->drawFrame(nullptr, 0);
    render_manager->removeMarkedEntities();
}
