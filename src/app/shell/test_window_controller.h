#pragma once

#include <QWidget>

class TestRenderGLView;

// A window that shows the test render view: the engine meshing and drawing a picture outside
// the editor.
class TestWindowController : public QWidget {
    Q_OBJECT
public:
    explicit TestWindowController(QWidget* parent = nullptr);

    TestRenderGLView* render_view = nullptr;
};
