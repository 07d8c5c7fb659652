#pragma once

#include "render/ui/base_opengl_render_view.h"

#include <memory>

class renderManager;
class textureObject;

// The main window's canvas until the rig canvas takes its place: an engine set (render
// manager with the canvas programs) that draws a scene of W × H world units, W = H = 512,
// centred on the origin and fitted to the view's shape. For now the scene is one
// picture from the resource folder. Main thread; the engine set exists once the view's
// GL context does.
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

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void drawView() override;

private:
    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureObject> scene_texture;
};
