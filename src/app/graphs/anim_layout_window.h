#pragma once

// The animation layout graph's floating window: an OpenGL view hosting the layout graph
// module. While the window shows, every bone motor selection change makes the next frame
// bring the graph up to date; hiding it gives the rig canvas back every motor class. Both
// are handed a getter of the rig canvas, null before it exists. Main thread only.

#include "tools/anim_layout/qv_anim_layout_module.h"
#include "widgets/ui/module_host_view.h"

#include <QDialog>

#include <functional>

class RigRenderView;

namespace AppSideUtil {
class boneMotorClassController;
} // namespace AppSideUtil

namespace tvk::ui_bridge {
// The layout graph's press applied to the rig canvas: a selected motor box makes that motor's
// first bone the only selected bone; otherwise only the selected type's motor classes (all
// when none is selected) of the canvas's classes are shown. Nothing unless the graph is in its
// motor-class view.
void applyLayoutNodeClick(QVAnimLayoutModule& graph, AppSideUtil::boneMotorClassController* classes);
} // namespace tvk::ui_bridge

class AnimLayoutGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimLayoutGLView(std::function<RigRenderView*()> canvas, QWidget* parent = nullptr);
    ~AnimLayoutGLView() override;

    // Both views are rebuilt before the next frame.
    void reloadData()
    {
        should_reload_data = true;
        requestFrame();
    }
    QVAnimLayoutModule* getModule() const { return static_cast<QVAnimLayoutModule*>(getStartModule()); }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    bool hasUndo() const override { return false; }
    // Keys without Control are the view's own, so typing a name never reaches the main
    // window's shortcuts.
    bool event(QEvent* event) override;

private:
    std::function<RigRenderView*()> canvas;
    bool should_reload_data = false;
    bool should_update = false;
    // Of the press that started the drag under way.
    bool right_drag = false;
    bool command_at_press = false;
    QPointF last_drag_point;
};

class AnimLayoutWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimLayoutWindowController(std::function<RigRenderView*()> canvas, QWidget* parent = nullptr);

    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    void reloadData() { gl_view->reloadData(); }
    // Every motor class visible again on the canvas, then hidden and not drawing.
    void closeOutWindow();

    AnimLayoutGLView* getRenderView() const { return gl_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<RigRenderView*()> canvas;
    AnimLayoutGLView* gl_view = nullptr;
    bool gl_done_init = false;
};
