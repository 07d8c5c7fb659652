#pragma once

#include "render/test_render_view.h"
#include "render/ui/base_opengl_render_view.h"

#include <string>

// The test render view in a window: it builds the bare engine set once its context exists,
// meshes and shows the picture, and steps and draws the scene on every refresh.
class TestRenderGLView : public BaseOpenGLRenderView {
    Q_OBJECT
public:
    // The picture of the test; the program's dragon when none is given.
    explicit TestRenderGLView(const std::string& imagePath = {}, QWidget* parent = nullptr);
    ~TestRenderGLView() override;

    // Null until the context exists.
    const TestRenderView* getCore() const { return isReady() ? &core : nullptr; }

protected:
    void initializeGL() override;
    void drawView() override;

private:
    std::string image;
    TestRenderView core;
};
