#pragma once

#include "render/ui/base_opengl_render_view.h"

#include <memory>

class renderBasicEntity;
class renderManager;
class renderPoseMeshEntity;
class textureObject;

// The main window's canvas until the rig canvas takes its place: an engine set (render
// manager with the rig canvas's programs) that draws a scene of W × H world units,
// W = H = 512, centred on the origin and fitted to the view's shape. The scene is one picture
// from the resource folder, or the open project's character once it is asked for. Main thread;
// the engine set exists once the view's GL context does.
class MainCanvasView : public BaseOpenGLRenderView {
    Q_OBJECT
public:
    static constexpr float kWorldSize = 512.0f;
    // The picture of the test scene and its size in world units.
    static constexpr const char* kScenePicture = "bone-arrow.png";
    static constexpr float kPictureWidth = 256.0f, kPictureHeight = 128.0f;

    explicit MainCanvasView(QWidget* parent = nullptr);
    ~MainCanvasView() override;

    // Null until the GL context exists.
    renderManager* renderer() const { return render_manager.get(); }

    // Shows the open project's character in place of the test scene, framed, at the first
    // frame of the active clip: the engine state's rig and picture with the active clip's
    // managers, baked in the background. Built in the next drawn frame.
    void showProjectCharacter();
    // Drops the character at once: its rig and managers are about to be replaced.
    void removeProjectCharacter();
    // Null until the character is built.
    renderPoseMeshEntity* character() const { return character_entity; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void drawView() override;

private:
    // Under the draw lock with the context current.
    void createCharacter();
    void applyCameraSize(float pixelWidth, float pixelHeight);

    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureObject> scene_texture;
    renderBasicEntity* scene_picture = nullptr;
    std::unique_ptr<textureObject> character_texture;
    renderPoseMeshEntity* character_entity = nullptr;
    bool character_requested = false;
    // World units across the view's shorter side.
    float view_size = kWorldSize;
};
