/*
 * Builds a 640 by 480 top-level window, even when given a parent, whose margin-free layout leaves
 * its whole area to one render view.
 */
#include "app/shell/test_window_controller.h"

#include "render/ui/test_render_gl_view.h"

#include <QVBoxLayout>

TestWindowController::TestWindowController(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle("Test");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    render_view = new TestRenderGLView({}, this);
    layout->addWidget(render_view);
    resize(640, 480);
}
