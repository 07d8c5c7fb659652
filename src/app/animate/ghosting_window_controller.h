#pragma once

// The onion-skin settings: whether the rig canvas shows earlier and later frames ghosted, how
// many of each at which frame step, and the two ghost colours. The counts, the step and the
// switch live in the canvas; the colours are preferences, written to the user defaults when
// picked. Main thread.

#include <QColor>
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class animatePageHost;

class GhostingWindowController : public QDialog {
    Q_OBJECT
public:
    explicit GhostingWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // Shows the canvas's counts, step and switch and the preference colours; the sliders stay
    // where they are.
    void loadSettings();
    // The labels from the sliders.
    void updateUI();
    // The sliders and the switch applied to the canvas, the colours to its posed character.
    void updateGhosting();
    // Store the colour as a preference and show it on the canvas at once.
    void setPrevColor(const QColor& colour);
    void setNextColor(const QColor& colour);
    void backClick();

    QSlider* prevFramesSlider = nullptr;
    QSlider* nextFramesSlider = nullptr;
    QSlider* frameStepSlider = nullptr;
    QLabel* prevFramesLabel = nullptr;
    QLabel* nextFramesLabel = nullptr;
    QLabel* frameStepLabel = nullptr;
    QCheckBox* enableBtn = nullptr;
    QPushButton* prevColorWell = nullptr;
    QPushButton* nextColorWell = nullptr;
    QPushButton* backBtn = nullptr;

private:
    // A colour picked for the well (its current colour proposed); invalid when cancelled.
    QColor pickColour(QPushButton* well, const QString& title);
    static void showWellColour(QPushButton* well, const QColor& colour);
    animatePageHost& host;
};
