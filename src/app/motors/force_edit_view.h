#pragma once

// The force-field panel, the sixth page of the motor edit holder: the field selected in the
// force-field outline (name, type and its curves in the inspector, keyed there), installing a
// field through the install sheet, removing the selected one, and assigning it to the motors
// that feel it. Every change is one undo step. It holds no field: it reads the selection when
// it refreshes. Main thread only.

#include "app/motors/motor_panel_hosts.h"

#include <QWidget>

class PropertyInspectorView;
class QLineEdit;
class QPushButton;

class ForceEditView : public QWidget {
    Q_OBJECT
public:
    ForceEditView(canvasForceFields& canvas, const motorPanelHosts& hosts, QWidget* parent = nullptr);
    ~ForceEditView() override;

    // The selected field's texts and curves; "Assign Field" shown exactly with one.
    void updateViewData();
    // "Remove Motor" enabled exactly with a selected field.
    void motorSelectionNotify();
    void updatePropertiesView();
    PropertyInspectorView* getPropertyView() const { return properties_inspector_view; }
    Q_INVOKABLE void placeUI();

    QLineEdit* nameLabel = nullptr;
    QLineEdit* nameValueLabel = nullptr;
    QLineEdit* typeLabel = nullptr;
    QLineEdit* typeValueLabel = nullptr;
    QPushButton* installMotorBtn = nullptr;
    QPushButton* removeMotorBtn = nullptr;
    QPushButton* assignBtn = nullptr;

public slots:
    void installMotorBtnClick();
    void removeMotorBtnClick();
    void assignClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();

    canvasForceFields& canvas;
    const motorPanelHosts hosts;

    PropertyInspectorView* properties_inspector_view = nullptr;
};
