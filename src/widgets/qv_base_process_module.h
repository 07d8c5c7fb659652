#pragma once

// The base of every tool window drawn with the widget toolkit inside an OpenGL view: a
// self-contained engine set (physics world, render manager with its program slots, texture
// manager, collision packages, scene container), the widget screen the subclass builds in
// initUI, a vector context, an optional off-screen target with post filters and motion blur,
// and a message dialog that opens a few frames after it is asked for.
//
// A host view creates the module once its GL context exists, calls initGL, drives one frame
// per tick (render, or a subclass's renderFrame that calls it) and feeds it events, all on
// the main thread under the view's draw lock. The module releases its engine set when it is
// destroyed; the host's GL context must be current then.

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class bodyManager;
class localGame;
class collisionPackageManager;
class renderManager;
class renderOffScreenObject;
class renderPoseMeshEntity;
class shaderProgram;
class textureManager;
class textureObject;
struct NVGcontext;

namespace nanogui {
class ScreenX;
class Window;
} // namespace nanogui

class QVBaseProcessModule {
public:
    static constexpr int kProgramSlots = 21;
    // Slots the base never fills.
    static constexpr std::array<int, 4> kEmptyProgramSlots{7, 8, 10, 11};
    // The "Base Texture Program" and the "Luminance Texture Program" the characters draw with.
    static constexpr int kBaseTextureSlot = 1;
    static constexpr int kLuminanceSlot = 13;

    QVBaseProcessModule();
    virtual ~QVBaseProcessModule();
    QVBaseProcessModule(const QVBaseProcessModule&) = delete;
    QVBaseProcessModule& operator=(const QVBaseProcessModule&) = delete;

    // One frame of the module's scene, on screen or through the off-screen target with its
    // filters, then the pending message. Holds renderLock throughout.
    virtual void render(int width, int height, bool offscreen, float time);
    // Builds the screen and windows; nothing here.
    virtual void initUI() {}
    // The view shrinks by the factor (2 shows the scene twice as large).
    virtual void zoom(float factor);
    // A new character entity mirroring sourceEntity with characterTexture and atlasTexture.
    virtual void rebuildCharacterEntity();
    // True while what the module shows moves on its own (a message counting its frames down),
    // so that its view goes on drawing with no input.
    virtual bool keepsDrawing() const { return messageCountdown > 0; }

    // Once: the engine set, the vector context, then initUI; the screen initUI made then
    // shares the project's copied text. With a size > 0 an off-screen target of that size is
    // made first.
    void initGL(int width, int height, bool superSample);
    void initCore(float worldScaleX, float worldScaleY);
    void createShaders();
    void setBackgroundColor(float r, float g, float b, float a);
    // Replaces the off-screen target; its filters move to the new one.
    void makeOffscreenTarget(int width, int height, bool superSample);
    // The target at scale (0.1 to 1) of the size given to initGL, in even sizes.
    void setResolutionScale(float scale);
    // Renders the scene samples + 1 times (at least 3) into the target at earlier times and
    // accumulates them with weights 0.9^k, the newest weighing most. The result is left in the
    // target's current filter buffer. Takes no lock; nothing without a character entity or
    // a target.
    void renderMotionBlur(int width, int height, int samples, int span, float time, float scale);
    void setZoom(float x, float y);
    void panCamera(const b2Vec2& delta);
    void setCamCentre(const b2Vec2& centre);
    // The viewport and camera step of render by itself.
    void setViewport(float width, float height, float aspect);
    // A view point with y up (origin bottom left) to world units.
    glm::vec2 screenToWorld(const glm::vec2& point, float width, float height) const;
    // The same for a point with y down (origin top left).
    glm::vec2 uiPointToWorld(const glm::vec2& point, float width, float height) const;
    // A warning dialog with one "OK" opens during the tenth render from now; a later call
    // before that replaces the texts and starts the count again.
    void showMessage(const std::string& title, const std::string& text);
    // Windows that fit are pulled back inside the screen; larger ones stay where they are.
    void clampWindowsToScreen(int width, int height, std::vector<nanogui::Window*>& windows);
    void drawUI(int width, int height, float time);

    shaderProgram* getProgram(int slot) const;
    const std::vector<float>& getMotionBlurWeights() const { return motionBlurWeights; }

    std::unique_ptr<bodyManager> bodyMgr;
    std::unique_ptr<renderManager> renderMgr;
    std::unique_ptr<textureManager> textureMgr;
    // The scene container, stepped every frame.
    std::unique_ptr<localGame> game;
    // Owned by the render manager's shader manager.
    std::array<shaderProgram*, kProgramSlots> programs{};
    std::unique_ptr<collisionPackageManager> collisionMgr;
    // Owned by the render manager.
    renderPoseMeshEntity* characterEntity = nullptr;
    std::unique_ptr<renderOffScreenObject> offscreen;
    // Not owned; set by the subclass before rebuildCharacterEntity.
    textureObject* characterTexture = nullptr;
    renderPoseMeshEntity* sourceEntity = nullptr;
    std::unique_ptr<nanogui::ScreenX> screen;
    NVGcontext* nvgContext = nullptr;
    textureObject* atlasTexture = nullptr;
    std::mutex renderLock;
    std::mutex auxLock;
    float zoomX = 0.0f, zoomY = 0.0f;
    b2Vec2 camCentre{0.0f, 0.0f};
    int offscreenWidth = 0, offscreenHeight = 0;
    int requestedWidth = 0, requestedHeight = 0;
    bool initialised = false;
    bool offscreenReady = false;
    std::array<float, 4> clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    // Refreshes clearColor from the canvas background preference every frame.
    bool useGlobalClearColor = false;
    int messageCountdown = 0;
    std::string messageTitle, messageText;
    // Camera width / height when > 0, else the viewport's.
    float aspectOverride = -1.0f;
    float frameCounter = 0.0f;
    // Origin and size, in view pixels, of the last off-screen image drawn to the view.
    std::pair<glm::vec2, glm::vec2> displayRect{{0.0f, 0.0f}, {0.0f, 0.0f}};

protected:
    void applyCamera();
    // One pass of the engine set into the frame buffer (0: the host's) over a viewport of
    // that size: physics, scene container, the render manager's frame, the sweeps.
    void drawScene(unsigned framebuffer, int viewportWidth, int viewportHeight);

private:
    void openPendingMessage();

    std::vector<float> motionBlurWeights;
};
