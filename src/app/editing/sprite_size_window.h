#pragma once

// The sprite auto-fit dialog, run modally from the simple transform motor's "Auto Fit Sprite
// Swaps": the frame range (the time range when it is first run) and whether the fit keeps one
// axis ("X" or "Y") and scales only the other. OK keys the selected region's transform scale
// so each swapped sprite keeps its size against the one shown at the current frame, in one
// undo step, and asks for a bake. Main thread only.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class swapSheetHost;

class SpriteSizeWindowController : public QDialog {
    Q_OBJECT
public:
    explicit SpriteSizeWindowController(swapSheetHost& host, QWidget* parent = nullptr);

    // Shows the dialog and returns once it is closed.
    void runModal();

    QLineEdit* startText = nullptr;
    QLineEdit* endText = nullptr;
    QCheckBox* relSizeCheck = nullptr;
    QComboBox* axisCombo = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void okClick();
    void cancelClick();

private:
    void initUI();

    swapSheetHost& host;
    bool ui_ready = false;
};
