#pragma once

// The bars beside the main canvas while a region's grid or poly motor is edited. The nodes
// are dragged on the canvas; the bar adds what works on whole poses at the shown frame: the
// editor's own undo, copy and paste of a pose, a breakdown key and clearing the keys there,
// stepping between the motor's key frames, the size of the node handles, and for the grid a
// new lattice at a chosen resolution. The undo history and the clipboard are the canvas
// overlay's and go with it; the bars hold no editing state.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QSlider;
class deformPointsEditComponent;
class deformRenderComponent;
class editBarHost;

// What the two bars share; the grid bar adds the resolution row.
class DeformKeyEditView : public QWidget {
    Q_OBJECT

public:
    // The left edge of a centred row of count controls each width wide.
    int getButtonsWidth(int count, int btnWidth) const;
    // The frames where any curve of the selected region's deform motor has a key, sorted.
    std::vector<int32_t> getSelectedMotorKeyFrames() const;
    // The key rows reload the motor's curves and the canvas bakes the clip before its next frame.
    void syncAndRecompute();
    Q_INVOKABLE void placeUI();

    QLineEdit* descripLabel = nullptr;
    QLineEdit* nodesizeLabel = nullptr;
    QSlider* nodesizeSlider = nullptr;
    // Grid bar only; null on the poly bar.
    QLineEdit* gridLabel = nullptr;
    QLineEdit* gridText = nullptr;
    QPushButton* createGridBtn = nullptr;
    QPushButton* undoBtn = nullptr;
    QPushButton* copyBtn = nullptr;
    QPushButton* pasteBtn = nullptr;
    QPushButton* prevKeyBtn = nullptr;
    QPushButton* nextKeyBtn = nullptr;
    QPushButton* breakDownBtn = nullptr;
    QPushButton* clearAnimationBtn = nullptr;
    QPushButton* doneBtn = nullptr;

signals:
    // The user is done: whoever shows the bar takes it down.
    void editingFinished();

protected:
    DeformKeyEditView(editBarHost& host, bool withGridRow, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;
    // The canvas's overlay when it is this bar's kind. Call under the draw lock.
    deformPointsEditComponent* overlay() const;
    virtual bool isOwnOverlay(deformRenderComponent* overlay) const = 0;
    // The work on the overlay under the canvas's draw lock, when there is one of this bar's kind.
    void withOverlay(const std::function<void(deformPointsEditComponent&)>& work);

private:
    void initUI(bool withGridRow);
    void nodeSizeValueChanged(int value);
    void createGridClick();
    void undoClick();
    void copyClick();
    void pasteClick();
    void breakDownClick();
    void clearAnimationClick();
    void prevClick();
    void nextClick();
    void doneBtnClick();
    // Moves the timeline to the key frame nearest before (or after) the current one.
    void stepToKey(bool forward);

    editBarHost& host;
};

class DeformGridEditView : public DeformKeyEditView {
    Q_OBJECT
public:
    explicit DeformGridEditView(editBarHost& host, QWidget* parent = nullptr);

protected:
    bool isOwnOverlay(deformRenderComponent* overlay) const override;
};

class DeformPolyEditView : public DeformKeyEditView {
    Q_OBJECT
public:
    explicit DeformPolyEditView(editBarHost& host, QWidget* parent = nullptr);

protected:
    bool isOwnOverlay(deformRenderComponent* overlay) const override;
};
