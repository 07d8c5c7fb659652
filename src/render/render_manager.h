#pragma once

#include "render/gl3_component.h"

#include <box2d/b2_math.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

class bodyManager;
class baseBody;
class renderBasicEntity;
class shaderManager;
class shaderProgram;
class weaponRenderManager;

// A scissor rectangle in window pixels.
struct boundingBox2D {
    b2Vec2 min{0.0f, 0.0f};
    b2Vec2 max{0.0f, 0.0f};
};

// The drawable objects of one canvas or tool module with the canvas's viewport and camera:
// draws a frame in three layer passes (tags 1, 0, 2), sweeps entities marked for removal,
// and owns the canvas's programs and shared GPU buffers. Rectangles are four floats (left,
// bottom, right, top): window pixels for the viewport, world units for the views.
// Main thread; GL work needs the canvas's context current. Constructing one and the
// list and camera operations need no context.
class renderManager {
public:
    // The first argument is unused (every caller passes 0). Loads the five built-in
    // programs from the resource folder; they are compiled at the first pass.
    renderManager(int, float viewportLeft, float viewportBottom, float viewportRight, float viewportTop,
                  float cameraLeft, float cameraBottom, float cameraRight, float cameraTop, float defaultLeft,
                  float defaultBottom, float defaultRight, float defaultTop);
    // Releases and deletes every entity, the programs, the shared buffers and the
    // off-screen targets.
    virtual ~renderManager();
    renderManager(const renderManager&) = delete;
    renderManager& operator=(const renderManager&) = delete;

    // One frame into the given frame buffer (0: the host view's): update, the three passes,
    // the effect clock, then the entities added during the frame join the list.
    virtual void drawFrame(bodyManager* bodies, unsigned framebuffer);
    virtual void updateEntities(bodyManager* bodies);
    void drawPass(bodyManager* bodies, int layer);

    // Entities. The manager owns every entity it holds.
    void addEntity(renderBasicEntity* entity, bool deferred = false);
    void removeMarkedEntities();
    // Moves the entity next to the anchor; nothing changes unless both are in the list.
    void reorderEntity(renderBasicEntity* entity, renderBasicEntity* anchor, bool before);
    // Inserts next to the anchor; when the anchor is not in the list nothing is inserted.
    void insertEntityNear(renderBasicEntity* entity, renderBasicEntity* anchor, bool before);
    // Drawn first (under the rest of its pass) / last (over it); nothing for a stranger.
    void moveEntityToListHead(renderBasicEntity* entity);
    void moveEntityToListTail(renderBasicEntity* entity);
    // Releases and deletes the entity when it is in the list.
    void removeEntity(renderBasicEntity* entity);
    void deleteAllEntities();
    void flushDeferredEntities();
    void printObjectCount() const;
    bool containsEntity(const renderBasicEntity* entity) const;

    // Camera and viewport.
    // At least the minimum size (both sizes become the minimums if either is below),
    // then clamped into the default view.
    void setCameraView(const b2Vec2& centre, float width, float height);
    void clampCameraView();
    void resetCameraView();
    // No minimum, no clamp.
    void setCameraRect(const b2Vec2& centre, float width, float height);
    void setCameraViewOnBody(const baseBody* body, float width, float height);
    // The size is kept between the minimum and the default view's; the other axis follows
    // the minimum view's aspect; the centre stays.
    void setCameraWidth(float size);
    void setCameraHeight(float size);
    b2Vec2 getCameraCentre() const;
    void setViewportOffset(const b2Vec2& offset);
    void applyViewport() const;
    static void makeOrthoAround(float out[4][4], const b2Vec2& centre, float width, float height);
    // Strict overlap of the box with the camera view.
    bool isBoxVisible(const b2Vec2& boxMin, const b2Vec2& boxMax) const;
    b2Vec2 worldToScreen(const b2Vec2& point, float screenWidth, float screenHeight) const;
    b2Vec2 screenToWorld(const b2Vec2& point, float screenWidth, float screenHeight) const;
    b2Vec2 worldToViewport(const b2Vec2& point) const;
    b2Vec2 viewportToWorld(const b2Vec2& point) const;

    // Scissor boxes, indexed by the entities' scissorIndex.
    void addScissorBox(const b2Vec2& min, const b2Vec2& max);
    void clearScissorBoxes();
    // -1 switches the scissor test off; an index outside the boxes does too.
    void applyScissorBox(int index) const;
    static void disableScissor();

    // Programs made in this manager's shader manager; the caller names them. Null, with a
    // message, when a file is missing or empty.
    shaderProgram* loadShaderProgramFromFiles(const std::string& vertexName, const std::string& fragmentName);
    shaderProgram* buildProgramFromSources(const std::string& vertexSource, const std::string& fragmentSource);

    // Off-screen targets: two of 128 × 128, and a 512 × 384 low-quality one on request.
    void createOffscreenBuffers();
    void setUseLowQualityRender(bool flag);
    // Draws off-screen texture 0 over the entity's manager viewport.
    void compositeOffscreen(renderBasicEntity* entity, bool restoreViewport);

    float viewportRect[4];
    float cameraView[4];
    float defaultView[4];
    float minViewWidth = 0.0f, minViewHeight = 0.0f;
    // Draw order within a pass: later entries over earlier ones.
    std::list<renderBasicEntity*> entities;
    // Added during a frame; they join entities after it.
    std::list<renderBasicEntity*> deferredEntities;
    float frameCounter = 0.0f;
    // The canvas's weapon drawing hooks; made and deleted with the manager.
    std::unique_ptr<weaponRenderManager> weaponManager;
    std::unique_ptr<shaderManager> shaders;
    float cameraMatrix[4][4] = {};
    float perspectiveMatrix[4][4] = {};
    float lightPosition[3] = {0.0f, 0.0f, 0.0f};
    float eyePosition[3] = {0.0f, 0.0f, 0.0f};
    // Passes test depth (less or equal) when set.
    bool depthTest = true;
    std::vector<boundingBox2D> scissorBoxes;
    // Origin shift of the viewport while the canvas scrolls.
    b2Vec2 viewportOffset{0.0f, 0.0f};
    std::unique_ptr<gl3Component::resourceManager> resources;

    unsigned offscreenTextures[4] = {}, offscreenFramebuffers[4] = {}, offscreenDepthBuffers[4] = {};
    int offscreenWidth = 0, offscreenHeight = 0, offscreenCount = 0;
    shaderProgram* verticalBlurProgram = nullptr;
    shaderProgram* horizontalBlurProgram = nullptr;
    shaderProgram* baseTextureProgram = nullptr;
    shaderProgram* brightnessCutoffProgram = nullptr;
    shaderProgram* eraseProgram = nullptr;
    unsigned lowQualityTexture = 0, lowQualityFramebuffer = 0, lowQualityDepthBuffer = 0;
    int lowQualityWidth = 0, lowQualityHeight = 0;
    bool useLowQuality = false;

private:
    void releaseOffscreenBuffers();
};

// The process-wide effect clock, which every render manager advances by its step (0.1)
// once per frame it draws; animated effects read it as their time. Main thread.
float advanceEffectClock();
float getEffectClock();
