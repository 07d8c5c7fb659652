#pragma once

// The layer-order tool's floating window: an OpenGL view hosting the tool module. The module
// is made on the view's first frame and kept, with its tab, clipboard, pan and zoom, while
// the window is hidden and shown again. Both are handed a getter of the playback bar, whose
// time a press on a trigger sets; null before the bar exists. Main thread only.

#include "tools/layer_order/qv_layer_order_module.h"
#include "widgets/ui/module_host_view.h"

#include <QDialog>

#include <functional>

class PlaybackView;

class AnimLayerOrderGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimLayerOrderGLView(std::function<PlaybackView*()> playbackBar, QWidget* parent = nullptr);
    ~AnimLayerOrderGLView() override;

    // Both node maps are rebuilt before the next frame.
    void reloadData()
    {
        reload_pending = true;
        requestFrame();
    }
    QVLayerOrderModule* getModule() const { return static_cast<QVLayerOrderModule*>(getStartModule()); }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    // Keys without Control are the view's own while it has the focus, so typing into the
    // input window never reaches the main window's shortcuts.
    bool event(QEvent* event) override;

private:
    std::function<PlaybackView*()> playbackBar;
    bool reload_pending = false;
};

class AnimLayerOrderWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimLayerOrderWindowController(std::function<PlaybackView*()> playbackBar,
                                            QWidget* parent = nullptr);

    // The view active now; it draws once its GL is made on its first show.
    void startGLRenders();
    void initGLRenders();
    void reloadData() { gl_view->reloadData(); }
    void setActive(bool flag) { gl_view->setActive(flag); }
    void closeOutWindow();

    AnimLayerOrderGLView* getRenderView() const { return gl_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AnimLayerOrderGLView* gl_view = nullptr;
    bool gl_done_init = false;
};
