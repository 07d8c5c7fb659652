#pragma once

// The two application-modal windows of animation captures, named recordings of the selected
// bones' baked motion kept in the project. AnimCaptureWindowController makes and removes them;
// AnimCaptureListWindowController lets a motor's settings pick one by name. Main thread.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QTableWidget;

class AnimCaptureWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimCaptureWindowController(QWidget* parent = nullptr);

    // The range fields take the animation range on the first opening only; the name field
    // proposes a free "anim_" name every time.
    void initData();
    // "Capture Animation": the window, made ready, modal.
    void openModal();
    void addClick();
    void removeClick();
    void cancelClick();
    void closeOutWindow();

    QTableWidget* captureList = nullptr;
    QLineEdit* captureText = nullptr;
    QLineEdit* startText = nullptr;
    QLineEdit* endText = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* addBtn = nullptr;
    QPushButton* removeBtn = nullptr;
};

class AnimCaptureListWindowController : public QDialog {
    Q_OBJECT
public:
    explicit AnimCaptureListWindowController(QWidget* parent = nullptr);

    void reloadData();
    // The name picked by the last OK, empty after Cancel.
    std::string getSelectedAnimName() const { return selected_anim_name; }
    // Runs the window modally; the name picked, or empty for none.
    std::string pickName();
    void okClick();
    void cancelClick();
    void closeOutWindow();

    QTableWidget* animList = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    void reject() override;

private:
    std::string selected_anim_name;
};
