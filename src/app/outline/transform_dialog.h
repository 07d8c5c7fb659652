#pragma once

// The numeric transform of the region targeted on the rig-building canvas: position, angle in
// degrees and scale. Shown attached to the main window by the regions list; OK (or Return in
// any field) applies the values as one undo step, Cancel closes. Text that is not a number is
// refused with a message and the dialog stays open. Main thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;
class rigBuildEdits;
class rigBuildSelection;

class TransformDialog : public QDialog {
    Q_OBJECT
public:
    TransformDialog(rigBuildSelection& selection, rigBuildEdits& canvas, QWidget* parent = nullptr);

    // Fills the fields from the targeted region; without one they keep their values.
    void refreshUI();
    void okClick();
    void cancelClick();

    QLineEdit* posX_Text = nullptr;
    QLineEdit* posY_Text = nullptr;
    QLineEdit* angle_Text = nullptr;
    QLineEdit* scaleX_Text = nullptr;
    QLineEdit* scaleY_Text = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    rigBuildSelection& selection;
    rigBuildEdits& canvas;
};
