#pragma once

// The bar beside the main canvas while a region's soft-body motor is edited. On the canvas a
// brush paints which points of the region are glued (held on the animation); the bar sets the
// brush's radius, whether it glues or frees, and the motor's flexibility (its deformable
// resolution). The radius and the mode belong to the canvas's overlay, the resolution and the
// glued points to the motor: the bar holds neither. The canvas does not bake after each stroke
// in this mode, so "Finished Editing" always asks for a bake. Main thread only.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QSlider;
class segmentedControl;
class editBarHost;

class DeformPBDEditView : public QWidget {
    Q_OBJECT

public:
    explicit DeformPBDEditView(editBarHost& host, QWidget* parent = nullptr);

    Q_INVOKABLE void placeUI();

    QLineEdit* glueRadiusLabel = nullptr;
    // In hundredths of the brush radius: 0.1 to 2.5.
    QSlider* glueRadiusSlider = nullptr;
    QLineEdit* flexibilityLabel = nullptr;
    QSlider* flexibilitySlider = nullptr;
    segmentedControl* glueModeControl = nullptr;
    QPushButton* doneBtn = nullptr;

signals:
    // The user is done: whoever shows the bar takes it down.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void radiusValueChanged(int hundredths);
    void flexibilityValueChanged(int resolution);
    void glueModeClick(int segment);
    void doneBtnClick();

    editBarHost& host;
};
