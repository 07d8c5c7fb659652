#pragma once

// The floating window that stays open while guide strokes are painted on the rig canvas: the
// brush's colour, radius and eraser, and clearing the current frame. Opening it loads the
// active clip's strokes from the project folder's "guide_canvas.data"; closing it (its close
// button, Escape, or a change of main mode) switches the canvas's guide painting off and
// saves them. Main thread only.

#include <QDialog>

class NSColorWellWithAlpha;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class rigCanvasTools;

class GuideCanvasDialog : public QDialog {
    Q_OBJECT
public:
    explicit GuideCanvasDialog(rigCanvasTools& tools, QWidget* parent = nullptr);

    // Shows the canvas's brush and loads the active clip's strokes, holding the rig canvas's
    // draw lock; a damaged file is named in the status line. Strokes whose save failed are
    // saved first; when that fails again they stay, and the status line says so.
    void initControls();
    void colorClick();
    void radiusSlide();
    void clearClick();
    void eraseClick();
    // Switches the guide painting off and saves the strokes; an alert says when they could
    // not be saved. Nothing when the window was not opened through initControls.
    void windowWillClose();

    NSColorWellWithAlpha* colorPicker = nullptr;
    QSlider* radiusSlider = nullptr;
    QPushButton* clearBtn = nullptr;
    QCheckBox* eraseCheck = nullptr;
    // What the last load found wrong with the file; hidden when nothing.
    QLabel* statusLabel = nullptr;

    // The close button and Escape come here.
    void reject() override;

private:
    rigCanvasTools& tools;
    bool painting = false;
};
