#pragma once

// Asks where a new project folder goes and which image it starts from (or none, for a blank
// project), then has the main window create it; when it cannot be made, the dialog comes back
// with both choices kept. Shown attached to the main window. Main thread only.

#include <QDialog>

#include <string>

class QCheckBox;
class QPushButton;

class CreateProjectWindowController : public QDialog {
    Q_OBJECT
public:
    explicit CreateProjectWindowController(QWidget* parent = nullptr);

    // Nothing chosen: both paths show "<EMPTY>" and Create is disabled.
    void initUI();
    // Create is enabled once a folder is chosen and an image is too or the project is blank.
    void updateUI();
    void showAsSheetOn(QWidget* window);

    QPushButton* projDirBtn = nullptr;
    QPushButton* projImgBtn = nullptr;
    QPushButton* createBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QCheckBox* blankProjCheckbox = nullptr;

public slots:
    void projDirClick();
    void projImgClick();
    void blankProjCheck();
    void createClick();
    void cancelClick();

private:
    // The chosen paths, kept apart from the buttons, whose titles only show them.
    std::string project_path, image_path;
    bool folder_set = false;
    bool img_set = false;
};
