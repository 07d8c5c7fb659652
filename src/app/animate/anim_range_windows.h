#pragma once

// Three small dialogs of the animation side. AnimFrameRangeWindowController: a modal table of
// every clip with the start and end frame the game-engine exports use for it, kept inside the
// clip's own range on opening. AnimLoopWindowController: makes the active clip's bone animation
// loop, with a blend frame count and a conversion detail; a loop it cannot make is reported
// and the window stays open, nothing changed. RangeInputWindowController: a modal
// entry of a start and an end frame whose result the caller reads back. Main thread.

#include <QDialog>

#include <cstdint>

class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class animatePageHost;
class rigMotorEdits;

class AnimFrameRangeWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimFrameRangeWindowController(QWidget* parent = nullptr);

    // Completes the export map with every clip, each range clamped into its clip, and fills
    // the table from it.
    void reloadData();
    // Marks the project changed and closes.
    void closeOutWindow();

    QTableWidget* animList = nullptr;
    QPushButton* closeBtn = nullptr;

protected:
    void reject() override;

private:
    // A typed start (column 1) or end (column 2), stored as its integer (0 for no number).
    void storeEditedCell(int row, int column);
    bool filling = false;
};

class AnimLoopWindowController : public QDialog {
    Q_OBJECT
public:
    AnimLoopWindowController(rigMotorEdits& rig, animatePageHost& host, QWidget* parent = nullptr);

    void okClick();
    void cancelClick();

    QLineEdit* blendTextField = nullptr;
    QSlider* convertDetailSlider = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    rigMotorEdits& rig;
    animatePageHost& host;
};

class RangeInputWindowController : public QDialog {
    Q_OBJECT
public:
    explicit RangeInputWindowController(QWidget* parent = nullptr);

    void prepareWithRange(int32_t start, int32_t end);
    // 1 after OK, 0 after Cancel or a close.
    int32_t getDoneVal() const { return done_val; }
    // The fields' integers (0 for no number).
    int32_t getStart() const;
    int32_t getEnd() const;
    void okClick();
    void cancelClick();

    QLineEdit* startText = nullptr;
    QLineEdit* endText = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    void reject() override;

private:
    int32_t done_val = 0;
};
