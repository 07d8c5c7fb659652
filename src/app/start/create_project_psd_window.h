#pragma once

// Starts a new project from a layered PSD file: asks where the project goes and which PSD it
// comes from, the side of the square atlas and the padding between its pictures; on Create
// every layer with pixels becomes a picture, the pictures are packed into one atlas, and the
// project is made from the atlas with the PSD's layout stored beside it. Opened from the start
// screen, attached to it. Main thread only.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class startHost;

class CreateProjectPSDWindowController : public QDialog {
    Q_OBJECT
public:
    explicit CreateProjectPSDWindowController(startHost& host, QWidget* parent = nullptr);

    // Nothing chosen: both paths show "<EMPTY>" and Create is disabled.
    void initUI();
    // Create is enabled exactly when a project path and a PSD file are chosen.
    void updateUI();

    QPushButton* projectBtn = nullptr;
    QPushButton* psdBtn = nullptr;
    QLineEdit* paddingText = nullptr;
    QLineEdit* resolutionText = nullptr;
    QPushButton* createBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void projectBtnClick();
    void psdBtnClick();
    // A PSD that cannot be read or has no layer with pixels, or layers that do not fit the
    // atlas, get an alert and leave the window open with its settings; nothing is made.
    void createBtnClick();
    void cancelBtnClick();

private:
    startHost& host;
    // The chosen paths, kept apart from the buttons, whose titles only show them.
    std::string project_path, psd_path;
    bool psd_set = false;
    bool folder_set = false;
};
