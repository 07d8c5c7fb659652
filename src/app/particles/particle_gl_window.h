#pragma once

// The particle tool's window: an OpenGL view hosting the particle tool module, floating over
// the main window so that the rig canvas stays usable for the pickers, which the window steps
// aside for. Showing it opens the graph of the active clip; closing it drops the graph's view.
// While a run computes the rig canvas stops drawing and keys do not reach the tool. Both are
// handed a getter of the rig canvas, null before it exists. Main thread only.

#include "tools/particles/qv_particles_tool_module.h"
#include "widgets/ui/module_host_window.h"

#include <functional>

class RigRenderView;

class ParticleGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit ParticleGLView(std::function<RigRenderView*()> canvas, QWidget* parent = nullptr);

    QVParticlesToolModule* getModule() const { return static_cast<QVParticlesToolModule*>(getStartModule()); }
    // Under the draw lock: active, and the graph opened (or closed, and inactive).
    void startSession();
    void endSession();
    // The chooser of "png" images, whose choice the module imports.
    void showImgImportUI();
    // The rig canvas draws, or stops drawing while a run computes.
    void runEnableUI(bool flag);

signals:
    // A picker waits for a click in the Animation Window, its size given; or, with an empty
    // size, it closed. Sent after the frame that opened or closed it.
    void canvasPickWaits(QSize pickerSize);

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    void moduleMouseDown(const QPointF& point, bool rightButton) override;
    void moduleMouseDragged(const QPointF& point) override;
    void moduleMouseUp(const QPointF& point) override;
    void moduleScroll(int amount) override;
    // Hovering moves reach the graph too: the creation menu opens its categories under the
    // pointer.
    void mouseMoveEvent(QMouseEvent* event) override;
    // Nothing while a run computes; Backspace and Delete delete the selection unless a text box takes it.
    void keyPressEvent(QKeyEvent* event) override;
    // Keys without Control are the view's own while it has the focus.
    bool event(QEvent* event) override;

private:
    std::function<RigRenderView*()> canvas;
    bool rightHeld = false;
};

class ParticleGLWindowController : public moduleHostWindow {
    Q_OBJECT
public:
    explicit ParticleGLWindowController(std::function<RigRenderView*()> canvas, QWidget* parent = nullptr);

    void prepareToShow();
    // A picker still waiting is cancelled as its Cancel cancels it.
    void closeOutWindow() override;

    ParticleGLView* getView() const { return gl_view; }

private:
    // While a picker waits for a click in the Animation Window the window steps aside from the
    // rig canvas, shrunk to the picker and its buttons at the main window's bottom right corner;
    // it comes back to its size and place once the picker closes.
    void stepAsideForCanvasPick(QSize pickerSize);

    ParticleGLView* gl_view;
    // Where the window was before it stepped aside; null while it has not.
    QRect place_before_pick;
};
