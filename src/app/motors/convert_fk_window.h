#pragma once

// The sheet converting the selected bone motor into a keyed FK (or free FK) motor: it lists
// the motor's bones, and the detail decides how closely the keys follow the baked motion.
// "Convert" converts as one undo step; either button ends the sheet. Main thread only.

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class rigMotorEdits;

class ConvertFKViewController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultDetail = 50;

    explicit ConvertFKViewController(rigMotorEdits& rig, QWidget* parent = nullptr);

    // Lists the selected motor's bones in its order; none without a selected motor.
    void reloadInfo();
    // Attached to the window, returning at once; shown on its own without one.
    void showSheet(QWidget* window);

    QListWidget* boneListView = nullptr;
    QSlider* detailSlider = nullptr;
    QLabel* detailValueLabel = nullptr;
    QCheckBox* freeFKCheck = nullptr;
    QPushButton* convertBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void convertClick();
    void cancelClick();

private:
    rigMotorEdits& rig;
};
