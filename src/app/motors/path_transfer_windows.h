#pragma once

// The windows that tie a bone motor to a path. The path transfer window keys the selected bone
// motor from a path of the scene: an FK motor follows it ("Path": its bones move, and turn
// when "Orientation" is on, along the path), an IK or pin-rope motor targets it ("Target"),
// with time, distance and angle offsets, as one undo step; a picked path is shown alone on the
// canvas until the window closes. The path picker chooses a path by name for a path bone
// motor's "Path" setting; a cancelled pick keeps the last confirmed one. Both run
// application-modally from the bone motor panel; main thread only.

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class canvasPathDialogs;

class PartsTransferWindowController : public QDialog {
    Q_OBJECT
public:
    explicit PartsTransferWindowController(canvasPathDialogs& canvas, QWidget* parent = nullptr);

    // The paths listed again, none picked.
    void reloadData();
    // The modes the selected motor allows, and its name.
    void updateModes();
    // Shown over every window of the application, returning at once.
    void runModal();
    const std::string& getSelectedName() const { return selected_name; }

    QListWidget* pathTableView = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QCheckBox* orientationBtn = nullptr;
    QCheckBox* positionBtn = nullptr;
    QLabel* descripLabel = nullptr;
    QLabel* targetMotorLabel = nullptr;
    QLineEdit* timeOffsetText = nullptr;
    QLineEdit* distanceOffsetTextX = nullptr;
    QLineEdit* distanceOffsetTextY = nullptr;
    QLineEdit* angleOffsetText = nullptr;
    QComboBox* modeBtn = nullptr;

public slots:
    void modeClick();
    void okClick();
    void cancelClick();
    // Escape or the close box end it as "Cancel" does.
    void reject() override;

private:
    void tableViewSelectionDidChange();
    void closeOutWindow();

    canvasPathDialogs& canvas;
    std::string selected_name;
};

class PathBonesListWindowController : public QDialog {
    Q_OBJECT
public:
    explicit PathBonesListWindowController(QWidget* parent = nullptr);

    void reloadData();
    // The last confirmed path name; empty until the first confirmation.
    std::string getSelectedPathName() const { return selected_path_name; }

    QListWidget* pathList = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void okClick();
    void cancelClick();

private:
    std::string selected_path_name;
};
