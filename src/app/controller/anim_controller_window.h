#pragma once

// The animation controller's floating window: an OpenGL view hosting the controller tool
// module. The view makes the module on its first frame and keeps it, with its mode, selection
// and clipboard, while the window is hidden and shown again. Main thread only.

#include "tools/anim_controller/qv_anim_controller_module.h"
#include "widgets/ui/module_host_view.h"

#include <QDialog>

class animatePageHost;

class AnimControllerGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimControllerGLView(animatePageHost& host, QWidget* parent = nullptr);
    // The controller list read again from the active clip, as the window shows.
    void reloadTool();

    animControllerUI::QVAnimControllerModule* getModule() const
    {
        return static_cast<animControllerUI::QVAnimControllerModule*>(getStartModule());
    }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    // Keys without Control are the view's own while it has the focus: the main window's
    // shortcuts (Backspace removes knots) must not take what is typed into a text box.
    bool event(QEvent* event) override;

private:
    animatePageHost& host;
};

class AnimControllerWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimControllerWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    void reloadData() { gl_view->reloadData(); }
    void setActive(bool flag) { gl_view->setActive(flag); }
    void closeOutWindow();

    AnimControllerGLView* getRenderView() const { return gl_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AnimControllerGLView* gl_view = nullptr;
    bool gl_done_init = false;
};
