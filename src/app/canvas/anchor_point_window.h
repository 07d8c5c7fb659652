#pragma once

// The small floating window that stays open while the clip's anchor point is placed on the
// rig canvas: while it shows, the editing controls are locked; OK (or closing the window)
// unlocks them and switches the canvas's anchor tool off. Main thread only.

#include <QDialog>

class QPushButton;
class rigCanvasTools;

class AnchorPointWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnchorPointWindowController(rigCanvasTools& tools, QWidget* parent = nullptr);

    // Locks the main window's editing controls while the anchor is placed.
    void initState();
    void okClick();

    QPushButton* okBtn = nullptr;

    // Escape and the title bar's close button: as OK, so the controls are not left locked.
    void reject() override;

private:
    // Undoes what initState did; nothing when it did not run.
    void finish();

    rigCanvasTools& tools;
    bool placing = false;
};
