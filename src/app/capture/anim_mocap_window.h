#pragma once

// The retarget tool's floating window: an OpenGL view hosting the motion-capture module, which
// it feeds frames and events; the file panel for motion files is the view's. The main window's
// toolbar shows it ("Mocap Transfer"); hiding it stops its frames, and a reset drops the loaded
// motion and proxy at the next reload. Main thread only.

#include "tools/mocap/qv_mocap_module.h"
#include "widgets/ui/module_host_view.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class AnimMocapGLView;
class RigRenderView;

class WinMocapCallbacks : public CMocapCallbacks {
public:
    explicit WinMocapCallbacks(AnimMocapGLView* view) : view(view) {}

    void openMotionFileDialog() override;
    void setBusy(bool) override {}
    void showLoadError(const std::string& message) override;

private:
    AnimMocapGLView* view;
};

class AnimMocapGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimMocapGLView(QWidget* parent = nullptr);
    ~AnimMocapGLView() override;

    QVMocapModule* getModule() const { return static_cast<QVMocapModule*>(getStartModule()); }
    // The next reload first drops the module's motion and proxy.
    void clearData() { clear_data = true; }
    // The open panel for "bvh" and "fbx" files; a chosen file loads at the next frame.
    void openBVHDialog();
    // The motion file loads at the next frame, as if chosen in the panel.
    void chooseMotionFile(const std::string& path);

    void drawView() override;

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool clear_data = false;
    // The right button's press and drag keep the platform's upward y.
    bool right_drag = false;
};

class AnimMocapWindowController : public QWidget {
    Q_OBJECT
public:
    // The animating canvas, framed again when the window closes after a transfer moved the
    // character (null: no canvas to frame).
    explicit AnimMocapWindowController(std::function<RigRenderView*()> canvas, QWidget* parent = nullptr);

    AnimMocapGLView* getRenderView() const { return gl_view; }
    void reloadData() { gl_view->reloadData(); }
    void setActive(bool active) { gl_view->setActive(active); }
    // With reset the view drops its motion at the next reload; show floats the window,
    // reloads and starts drawing; hide stops drawing and closes it.
    void showTool(bool show, bool reset);
    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    void closeOutWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The canvas shows the whole character again when transfers ran while the window was open.
    void frameCanvasAfterTransfers();

    std::function<RigRenderView*()> canvas;
    AnimMocapGLView* gl_view = nullptr;
    bool gl_done_init = false;
    int transfers_at_show = 0;
};
