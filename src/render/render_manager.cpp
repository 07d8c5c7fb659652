/*
 * Owns the entities of a scene and runs the frame over them: one update, three draw passes chosen
 * by tag, then the deferred entities join the list. List order is draw order within a pass, which
 * is what the reorder functions change. The camera and viewport rectangles feed the matrices that
 * drawPass copies into the entities just before drawing, and the same rectangles convert points
 * between world and screen. When the manager deletes an entity, it first has it release its GL
 * resources.
 */
#include "render/render_manager.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "render/gl_host.h"
#include "render/matrix4.h"
#include "render/render_basic_entity.h"
#include "render/shader_program.h"
#include "render/weapon_renders.h"
#include "scene/base_body.h"
#include "scene/body_manager.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Shared by all managers in the process: two managers that each draw one frame move the clock on
// by two steps.
float effect_clock = 0.0f;
float effect_clock_step = 0.1f;

// The order low x, low y, high x, high y matters: loops over an axis read rect[axis] and rect[axis
// + 2] as its two ends.
void setRect(float rect[4], float left, float bottom, float right, float top)
{
    rect[0] = left;
    rect[1] = bottom;
    rect[2] = right;
    rect[3] = top;
}

// The member pointer tells the constructor's loop which field of the manager receives the program,
// so another built-in program needs only a field and a table row.
struct builtInProgram {
    const char* vertexFile;
    const char* fragmentFile;
    const char* name;
    shaderProgram* renderManager::*member;
};

const builtInProgram kBuiltInPrograms[] = {
    {"blur_vshader", "blur_horizontal_fshader", "RenderManager_Horizontal_Blur_Shader",
     &renderManager::horizontalBlurProgram},
    {"blur_vshader", "blur_vertical_fshader", "RenderManager_Vertical_Blur_Shader", &renderManager::verticalBlurProgram},
    {"base_texture_vshader", "base_texture_fshader", "RenderManager_Base_Texture_Shader",
     &renderManager::baseTextureProgram},
    {"base_texture_colour_vary_vshader", "brightness_cutoff_fshader", "RenderManager_Brightness_Cutoff_Shader",
     &renderManager::brightnessCutoffProgram},
    {"base_texture_colour_vary_vshader", "erase_fshader", "RenderManager_Erase_Shader", &renderManager::eraseProgram},
};

} // namespace

float advanceEffectClock()
{
    effect_clock += effect_clock_step;
    return effect_clock;
}

float getEffectClock() { return effect_clock; }

renderManager::renderManager(int, float viewportLeft, float viewportBottom, float viewportRight, float viewportTop,
                             float cameraLeft, float cameraBottom, float cameraRight, float cameraTop,
                             float defaultLeft, float defaultBottom, float defaultRight, float defaultTop)
    : weaponManager(std::make_unique<weaponRenderManager>()), shaders(std::make_unique<shaderManager>()),
      resources(std::make_unique<gl3Component::resourceManager>())
{
    setRect(viewportRect, viewportLeft, viewportBottom, viewportRight, viewportTop);
    setRect(cameraView, cameraLeft, cameraBottom, cameraRight, cameraTop);
    setRect(defaultView, defaultLeft, defaultBottom, defaultRight, defaultTop);
    for (const builtInProgram& entry : kBuiltInPrograms) {
        shaderProgram* program = loadShaderProgramFromFiles(entry.vertexFile, entry.fragmentFile);
        if (program)
            program->name = entry.name;
        // A program that failed to load is stored as null and the loop goes on, so users of these
        // fields must expect null.
        this->*entry.member = program;
    }
}

renderManager::~renderManager()
{
    // This runs in the destructor's body because the resource manager, a member that entities
    // point to, is destroyed only after the body ends.
    for (renderBasicEntity* entity : entities) {
        entity->releaseDrawResources();
        delete entity;
    }
    // Entities added after the last frame never joined the list; they are owned all the same.
    for (renderBasicEntity* entity : deferredEntities) {
        entity->releaseDrawResources();
        delete entity;
    }
    releaseOffscreenBuffers();
}

shaderProgram* renderManager::loadShaderProgramFromFiles(const std::string& vertexName,
                                                         const std::string& fragmentName)
{
    const std::string vertexPath = getResourcePathString(vertexName, "vsh");
    const std::string fragmentPath = getResourcePathString(fragmentName, "fsh");
    // An empty path skips the read, and empty text counts as failure, so a missing file and an
    // empty one end in the same report.
    const std::string vertexText =
        vertexPath.empty() ? std::string() : readFileToString(vertexPath, fileLimits::kShaderSource);
    if (vertexText.empty()) {
        tvk::report() << "renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load vertex shader: "
                      << vertexPath;
        return nullptr;
    }
    const std::string fragmentText =
        fragmentPath.empty() ? std::string() : readFileToString(fragmentPath, fileLimits::kShaderSource);
    if (fragmentText.empty()) {
        tvk::report()
            << "renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load fragment shader "
            << fragmentPath;
        return nullptr;
    }
    return shaders->addProgram(vertexText, fragmentText);
}

shaderProgram* renderManager::buildProgramFromSources(const std::string& vertexSource,
                                                      const std::string& fragmentSource)
{
    return shaders->addProgram(vertexSource, fragmentSource);
}

// ---- Entities ----

void renderManager::addEntity(renderBasicEntity* entity, bool deferred)
{
    // The manager is set at once even for a deferred entity. One pushed straight onto the list
    // during updateEntities is still reached by that same loop, while a deferred one waits for the
    // end of the frame.
    entity->manager = this;
    (deferred ? deferredEntities : entities).push_back(entity);
}

void renderManager::removeMarkedEntities()
{
    // Marking lets an entity ask for its removal while the list is being walked. drawFrame does
    // not call this, so marked entities remain until the caller does, outside any loop over the
    // list.
    for (auto it = entities.begin(); it != entities.end();) {
        renderBasicEntity* entity = *it;
        if (!entity->removeMark) {
            ++it;
            continue;
        }
        entity->releaseDrawResources();
        delete entity;
        // erase returns the following element, so the iterator moves on only in the branch that
        // keeps the entity.
        it = entities.erase(it);
    }
}

void renderManager::reorderEntity(renderBasicEntity* entity, renderBasicEntity* anchor, bool before)
{
    // Without the anchor in the list the entity would be unlinked and never put back.
    if (entity == anchor || !containsEntity(anchor))
        return;
    const auto found = std::find(entities.begin(), entities.end(), entity);
    if (found == entities.end())
        return;
    // Unlinked first, then inserted again at the anchor, which is looked up afresh: in A, B, C,
    // putting A before C gives B, A, C.
    entities.erase(found);
    insertEntityNear(entity, anchor, before);
}

void renderManager::insertEntityNear(renderBasicEntity* entity, renderBasicEntity* anchor, bool before)
{
    entity->manager = this;
    auto at = std::find(entities.begin(), entities.end(), anchor);
    // Without the anchor the entity is not taken into the list, so the manager does not own it and
    // will not delete it.
    if (at == entities.end())
        return;
    // insert places the entity ahead of the given position, so "after" means the position
    // following the anchor; behind the last element that is the end of the list.
    entities.insert(before ? at : std::next(at), entity);
}

void renderManager::moveEntityToListHead(renderBasicEntity* entity)
{
    // Added back only if it was in the list, so an unknown or still deferred entity is not taken
    // in by accident. At the head it is drawn first, beneath the others of its pass when depth
    // testing is off.
    const auto removed = entities.remove(entity);
    if (removed > 0)
        entities.push_front(entity);
}

void renderManager::moveEntityToListTail(renderBasicEntity* entity)
{
    // The counterpart of moveEntityToListHead: at the tail the entity is drawn last in its pass.
    const auto removed = entities.remove(entity);
    if (removed > 0)
        entities.push_back(entity);
}

void renderManager::removeEntity(renderBasicEntity* entity)
{
    const auto found = std::find(entities.begin(), entities.end(), entity);
    // Only the main list is searched, so a deferred entity is neither unlinked nor deleted here.
    if (found == entities.end())
        return;
    entities.erase(found);
    entity->releaseDrawResources();
    delete entity;
}

void renderManager::deleteAllEntities()
{
    for (renderBasicEntity* entity : entities) {
        entity->releaseDrawResources();
        delete entity;
    }
    // Deferred entities are left alone and still join the list at the next flush.
    entities.clear();
}

// splice relinks the nodes in their order and leaves the deferred list empty, so no entity is ever
// owned by both.
void renderManager::flushDeferredEntities() { entities.splice(entities.end(), deferredEntities); }

void renderManager::printObjectCount() const
{
    tvk::report() << "renderManager() - Number of objects: " << entities.size();
}

bool renderManager::containsEntity(const renderBasicEntity* entity) const
{
    return std::find(entities.begin(), entities.end(), entity) != entities.end();
}

// ---- Camera and viewport ----

void renderManager::setCameraView(const b2Vec2& centre, float width, float height)
{
    // One side below its minimum resets both, which keeps the minimum's proportions: with a
    // minimum of 40 × 30 a request for 100 × 20 gives 40 × 30.
    if (width < minViewWidth || height < minViewHeight) {
        width = minViewWidth;
        height = minViewHeight;
    }
    setCameraRect(centre, width, height);
    clampCameraView();
}

void renderManager::clampCameraView()
{
    // Moves the view without resizing it: limits 0 to 100 turn -10 to 30 into 0 to 40. If the view
    // is larger than the limits the upper test, coming last, wins: -10 to 120 becomes 0 to 130 and
    // then -30 to 100.
    for (int axis = 0; axis < 2; ++axis) {
        float& low = cameraView[axis];
        float& high = cameraView[axis + 2];
        if (low < defaultView[axis]) {
            const float shift = defaultView[axis] - low;
            low += shift;
            high += shift;
        }
        if (high > defaultView[axis + 2]) {
            const float shift = high - defaultView[axis + 2];
            low -= shift;
            high -= shift;
        }
    }
}

void renderManager::resetCameraView() { std::copy(defaultView, defaultView + 4, cameraView); }

void renderManager::setCameraRect(const b2Vec2& centre, float width, float height)
{
    setRect(cameraView, centre.x - width / 2.0f, centre.y - height / 2.0f, centre.x + width / 2.0f,
            centre.y + height / 2.0f);
}

void renderManager::setCameraViewOnBody(const baseBody* body, float width, float height)
{
    // Unlike setCameraView this applies no minimum size. The body must not be null.
    setCameraRect(body->getCentre(), width, height);
    clampCameraView();
}

namespace {
// Height over width of the minimum view; the current view's while no minimum is set, so a
// fresh manager never divides by zero.
float minimumViewAspect(float minWidth, float minHeight, const float view[4])
{
    if (minWidth > 0.0f && minHeight > 0.0f)
        return minHeight / minWidth;
    const float width = view[2] - view[0];
    return width != 0.0f ? (view[3] - view[1]) / width : 1.0f;
}
} // namespace

void renderManager::setCameraWidth(float size)
{
    // The default view's width is applied last, so it wins over a larger minimum.
    size = std::min(std::max(size, minViewWidth), defaultView[2] - defaultView[0]);
    // Read before the camera rectangle is replaced, as it may depend on the current view. With a
    // minimum of 40 × 30 the aspect is 0.75, so width 80 gets height 60. The result is not clamped
    // to the default view.
    const float aspect = minimumViewAspect(minViewWidth, minViewHeight, cameraView);
    setCameraRect(getCameraCentre(), size, size * aspect);
}

void renderManager::setCameraHeight(float size)
{
    size = std::min(std::max(size, minViewHeight), defaultView[3] - defaultView[1]);
    const float aspect = minimumViewAspect(minViewWidth, minViewHeight, cameraView);
    // The aspect is height over width, hence the division: height 60 at 0.75 gives width 80.
    setCameraRect(getCameraCentre(), size / aspect, size);
}

b2Vec2 renderManager::getCameraCentre() const
{
    return b2Vec2((cameraView[0] + cameraView[2]) / 2.0f, (cameraView[1] + cameraView[3]) / 2.0f);
}

void renderManager::setViewportOffset(const b2Vec2& offset) { viewportOffset = offset; }

void renderManager::applyViewport() const
{
    // Uses the bare viewport rectangle; drawPass adds viewportOffset on top of it.
    glViewport(GLint(viewportRect[0]), GLint(viewportRect[1]), GLsizei(viewportRect[2] - viewportRect[0]),
               GLsizei(viewportRect[3] - viewportRect[1]));
}

void renderManager::makeOrthoAround(float out[4][4], const b2Vec2& centre, float width, float height)
{
    matrix4LoadIdentity(out);
    matrix4Ortho(out, centre.x - width / 2.0f, centre.x + width / 2.0f, centre.y - height / 2.0f,
                 centre.y + height / 2.0f, -1.0f, 1.0f);
}

bool renderManager::isBoxVisible(const b2Vec2& boxMin, const b2Vec2& boxMax) const
{
    for (int axis = 0; axis < 2; ++axis) {
        const float boxLow = axis ? boxMin.y : boxMin.x, boxHigh = axis ? boxMax.y : boxMax.x;
        const float viewLow = cameraView[axis], viewHigh = cameraView[axis + 2];
        // Compares twice the distance of the centres with the sum of the sizes. Box 0 to 10
        // against view 8 to 20 gives 18 < 22, visible; box 0 to 8 gives 20 < 20, so merely
        // touching does not count. The negated form also makes a NaN bound invisible.
        if (!(std::fabs((boxLow + boxHigh) - (viewLow + viewHigh)) <
              std::fabs(boxHigh - boxLow) + std::fabs(viewHigh - viewLow)))
            return false;
    }
    return true;
}

b2Vec2 renderManager::worldToScreen(const b2Vec2& point, float screenWidth, float screenHeight) const
{
    // The result is measured from the view's lower left corner with y upwards: x = 25 in a view
    // from 0 to 100 on an 800 wide screen gives 200. The viewport's own corner is not added.
    return b2Vec2((point.x - cameraView[0]) / (cameraView[2] - cameraView[0]) * screenWidth,
                  (point.y - cameraView[1]) / (cameraView[3] - cameraView[1]) * screenHeight);
}

b2Vec2 renderManager::screenToWorld(const b2Vec2& point, float screenWidth, float screenHeight) const
{
    // Expects a point that includes the viewport's corner, which is taken off first. The view must
    // not be involved in a change between the two conversions, as both read it live.
    return b2Vec2((point.x - viewportRect[0]) / screenWidth * (cameraView[2] - cameraView[0]) + cameraView[0],
                  (point.y - viewportRect[1]) / screenHeight * (cameraView[3] - cameraView[1]) + cameraView[1]);
}

b2Vec2 renderManager::worldToViewport(const b2Vec2& point) const
{
    return worldToScreen(point, viewportRect[2] - viewportRect[0], viewportRect[3] - viewportRect[1]);
}

b2Vec2 renderManager::viewportToWorld(const b2Vec2& point) const
{
    return screenToWorld(point, viewportRect[2] - viewportRect[0], viewportRect[3] - viewportRect[1]);
}

// ---- Scissor boxes ----

void renderManager::addScissorBox(const b2Vec2& min, const b2Vec2& max) { scissorBoxes.push_back({min, max}); }

void renderManager::clearScissorBoxes() { scissorBoxes.clear(); }

void renderManager::applyScissorBox(int index) const
{
    // An index left over from boxes that were cleared must not read past the array.
    if (index < 0 || std::size_t(index) >= scissorBoxes.size()) {
        // Index -1, meaning no box, also ends up here and switches clipping off.
        disableScissor();
        return;
    }
    const boundingBox2D& box = scissorBoxes[std::size_t(index)];
    glEnable(GL_SCISSOR_TEST);
    // The box is in framebuffer pixels, so camera and viewport changes do not move it.
    glScissor(GLint(box.min.x), GLint(box.min.y), GLsizei(box.max.x - box.min.x), GLsizei(box.max.y - box.min.y));
}

void renderManager::disableScissor() { glDisable(GL_SCISSOR_TEST); }

// ---- Frame ----

void renderManager::updateEntities(bodyManager*)
{
    for (renderBasicEntity* entity : entities)
        entity->update(this);
}

void renderManager::drawFrame(bodyManager* bodies, unsigned framebuffer)
{
    // Updating comes before the passes so that positions derived in update are ready for drawing,
    // and it happens once although drawPass runs three times.
    updateEntities(bodies);
    tvk::gl::bindTargetFramebuffer(framebuffer);
    // Tag 1 is drawn first, then 0, then 2, so without depth testing tag 2 ends on top. Entities
    // with another tag are updated but not drawn.
    for (int layer : {1, 0, 2})
        drawPass(bodies, layer);
    tvk::gl::bindHostFramebuffer();
    frameCounter += 1.0f;
    advanceEffectClock();
    // Comes last, so an entity deferred during this frame gets its first update and draw in the
    // next one.
    flushDeferredEntities();
}

void renderManager::drawPass(bodyManager* bodies, int layer)
{
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so entities at the same depth still cover each other in list order.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Triangles of either winding have to show, since the flat entities do not fix one.
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);

    // Without a body manager there is no shake and no zoom.
    const b2Vec2 shake = bodies ? bodies->shakeOffset : b2Vec2(0.0f, 0.0f);
    const float zoom = bodies ? bodies->shakeZoom : 0.0f;
    shaders->buildAllPrograms();

    const GLint viewportX = GLint(viewportRect[0] + viewportOffset.x);
    const GLint viewportY = GLint(viewportRect[1] + viewportOffset.y);
    const GLsizei viewportWidth = GLsizei(viewportRect[2] - viewportRect[0]);
    const GLsizei viewportHeight = GLsizei(viewportRect[3] - viewportRect[1]);
    glViewport(viewportX, viewportY, viewportWidth, viewportHeight);

    matrix4LoadIdentity(cameraMatrix);
    // Zoom is taken off every side in world units: a view from 0 to 100 with zoom 5 shows 5 to 95,
    // so positive values enlarge the picture. Shake slides the window, moving the picture the
    // opposite way.
    matrix4Ortho(cameraMatrix, cameraView[0] + zoom + shake.x, cameraView[2] - zoom + shake.x,
                 cameraView[1] + zoom + shake.y, cameraView[3] - zoom + shake.y, -1000.0f, 1000.0f);
    const b2Vec2 centre = getCameraCentre();
    matrix4LoadIdentity(perspectiveMatrix);
    // The aspect stays 4/3 whatever the canvas's shape, as the perspective canvases expect.
    matrix4Perspective(perspectiveMatrix, 45.0f, 4.0f / 3.0f, 0.1f, 90000.0f);
    // Follows the camera's centre and the shake only; the camera's size and the shake zoom do not
    // affect this matrix.
    matrix4Translate(perspectiveMatrix, -(centre.x + shake.x), -(centre.y + shake.y), 0.0f);
    float screenMatrix[4][4];
    matrix4LoadIdentity(screenMatrix);
    // Maps viewport coordinates one to one, for entities that do not use the world camera.
    matrix4Ortho(screenMatrix, viewportRect[0], viewportRect[2], viewportRect[1], viewportRect[3], -1.0f, 1.0f);

    // Remembers the last index applied so that GL is called only on a change. Starting at -1
    // relies on the scissor test being off when the pass begins, which the end of this function
    // restores.
    int scissor = -1;
    for (renderBasicEntity* entity : entities) {
        if (entity->prepareProps.scissorIndex != scissor) {
            scissor = entity->prepareProps.scissorIndex;
            applyScissorBox(scissor);
        }
        if (entity->useOwnViewport) {
            const b2Vec2* own = entity->ownViewport;
            // The two points are the low and high corners in pixels; viewportOffset is not added
            // to them.
            glViewport(GLint(own[0].x), GLint(own[0].y), GLsizei(own[1].x - own[0].x), GLsizei(own[1].y - own[0].y));
        }
        // The screen matrix is chosen first, so usePerspective has no effect without
        // useWorldCamera. The copy is made in all three passes, also for entities not drawn in
        // this one; with keepOwnMatrix the entity's matrix is left untouched.
        if (!entity->keepOwnMatrix)
            matrix4Copy(!entity->useWorldCamera ? screenMatrix
                        : entity->usePerspective ? perspectiveMatrix
                                                 : cameraMatrix,
                        entity->mvpMatrix);
        if (entity->getTag() == layer && entity->visible)
            entity->draw();
        // Puts back the shared viewport, offset included, or the following entities would be drawn
        // into this one's rectangle.
        if (entity->useOwnViewport)
            glViewport(viewportX, viewportY, viewportWidth, viewportHeight);
    }
    if (scissor != -1)
        disableScissor();
}
