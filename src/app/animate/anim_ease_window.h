#pragma once

// The easing-curve tool's window: an OpenGL view hosting the tool module, run modally by the
// curve editor with the curve and its first and last chosen keys. Apply or Cancel close it;
// after an apply the curve editor drops its chosen points and ends the edit, which keeps the
// tool's undo step and bakes the clip again. Main thread only.

#include "widgets/ui/module_host_view.h"

#include <QDialog>

#include <glm/vec2.hpp>

class AnimEaseGLViewController;
class bezierPathSplineInterpolator;

namespace QVEaseFunc {
class QVEaseFunctions;
}
class animatePageHost;

class AnimEaseGLView : public moduleHostView {
    Q_OBJECT
public:
    explicit AnimEaseGLView(QWidget* parent = nullptr);

    void setParentController(AnimEaseGLViewController* controller) { parent_controller = controller; }
    AnimEaseGLViewController* parentController() const { return parent_controller; }
    QVEaseFunc::QVEaseFunctions* getModule() const;

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override;
    void drawModuleFrame(int width, int height) override;
    bool hasUndo() const override { return false; }

private:
    AnimEaseGLViewController* parent_controller = nullptr;
};

class AnimEaseGLViewController : public QDialog {
    Q_OBJECT
public:
    explicit AnimEaseGLViewController(animatePageHost& host, QWidget* parent = nullptr);

    void setSplineInterp(bezierPathSplineInterpolator* curve) { spline_interp = curve; }
    bezierPathSplineInterpolator* splineInterp() const { return spline_interp; }
    // (frame, value) of the first and the last chosen key.
    void setSplineStart(glm::vec2 start) { spline_start = start; }
    void setSplineEnd(glm::vec2 end) { spline_end = end; }
    glm::vec2 splineStart() const { return spline_start; }
    glm::vec2 splineEnd() const { return spline_end; }
    AnimEaseGLView* getView() const { return gl_view; }

    // The view draws from its first show on.
    void startSession();
    void startGLRenders();
    void initGLRenders();
    // Runs the window modally until it closes.
    void runModal();
    void closeOutWindow();
    // The eased span is in the curve: the curve editor lets go of its chosen keys and takes
    // the change as one edit.
    void finishEase();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AnimEaseGLView* gl_view = nullptr;
    bool gl_done_init = false;
    bezierPathSplineInterpolator* spline_interp = nullptr;
    glm::vec2 spline_start{0.0f};
    glm::vec2 spline_end{0.0f};
    animatePageHost& host;
};
