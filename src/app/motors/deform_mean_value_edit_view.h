#pragma once

// The panel beside the main canvas while the user edits a region's cage: "Clear Animation"
// puts every cage point back at rest with a single key (undoable) and has the canvas bake the
// clip again; "Finished Editing" leaves cage editing.

#include <QWidget>

class QPushButton;
class editBarHost;

class DeformMeanValueEditView : public QWidget {
    Q_OBJECT

public:
    explicit DeformMeanValueEditView(editBarHost& host, QWidget* parent = nullptr);

    QPushButton* clearBtn = nullptr;
    QPushButton* doneBtn = nullptr;

signals:
    // The selected region's cage lost its animation.
    void animationCleared();
    // The user is done with the cage: whoever shows the panel takes it down.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    // Both buttons centred across the top, "Clear Animation" above "Finished Editing".
    void placeUI();
    void clearBtnClick();
    void doneBtnClick();

    editBarHost& host;
};
