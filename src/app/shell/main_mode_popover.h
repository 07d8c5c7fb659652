#pragma once

// The popover under the main window's mode button and the three choices it offers: meshing
// (texture), rig building (body part) and animation (full body). A choice is handled on the
// next turn of the event loop, as a click's handler would be, and switches the window's page.
// Main thread only.

#include <QFrame>

class MainWindowController;
class QPushButton;

// A small window that floats next to a view and closes when the user clicks elsewhere.
class popover : public QFrame {
    Q_OBJECT
public:
    explicit popover(QWidget* content, QWidget* parent = nullptr);
    // Shown below the anchor's bottom edge, its left edges aligned, at the size of its content
    // once the style sheets apply. The content is not sized before: its layout would keep the
    // size of the unstyled buttons, and the first showing would come up larger than the later
    // ones, its choices off where they show later.
    void showRelativeTo(QWidget* anchor);
    QWidget* getContentViewController() const { return content; }

private:
    QWidget* content = nullptr;
};

class MainModePopOverViewController : public QWidget {
    Q_OBJECT
public:
    explicit MainModePopOverViewController(MainWindowController* window, QWidget* parent = nullptr);

    QPushButton* getTextureBtn() const { return textureBtn; }
    QPushButton* getBodyPartBtn() const { return bodyPartBtn; }
    QPushButton* getFullBodyBtn() const { return fullBodyBtn; }

public slots:
    void textureClick();
    void bodyPartClick();
    void fullBodyClick();

private:
    // Closes the popover; when the mode is another, sets it (the time back to the range's
    // start when leaving the animation mode) and switches the window's page.
    void chooseMode(int32_t mode);

    MainWindowController* window = nullptr;
    QPushButton* textureBtn = nullptr;
    QPushButton* bodyPartBtn = nullptr;
    QPushButton* fullBodyBtn = nullptr;
};
