#pragma once

// The deform motor panel, the second page of the motor edit holder: the deform motor of the
// first selected region (name and type), installing one through the install sheet, removing
// it, entering its edit mode on the canvas, and the region's dual-quaternion and image-swap
// switches, with the inspector of the motor's curves below. Every change to the character is one undo step followed by a bake. It holds no
// motor: each action reads the selection when it runs. Main thread only.

#include "app/motors/motor_panel_hosts.h"

#include <QWidget>

#include <string>
#include <vector>

class PropertyInspectorView;
class QCheckBox;
class QLineEdit;
class QPushButton;

class DeformMotorEditView : public QWidget {
    Q_OBJECT
public:
    explicit DeformMotorEditView(const motorPanelHosts& hosts, QWidget* parent = nullptr);
    ~DeformMotorEditView() override;

    // Refreshes the switches, then the motor's texts when the region has a motor.
    void updateViewData();
    // Install and Remove follow whether a region, and its motor, are selected.
    void motorSelectionNotify();
    Q_INVOKABLE void placeUI();
    void updatePropertiesView();
    PropertyInspectorView* getPropertyView() const { return properties_inspector_view; }
    // The extra edit options of the selected motor's type, as the Edit Motor menu listed them.
    static const std::vector<std::string>& getEditOptionList();

    QLineEdit* nameLabel = nullptr;
    QLineEdit* nameValueLabel = nullptr;
    QLineEdit* typeLabel = nullptr;
    QLineEdit* typeValueLabel = nullptr;
    QPushButton* installMotorBtn = nullptr;
    QPushButton* removeMotorBtn = nullptr;
    QPushButton* editMotorBtn = nullptr;
    QCheckBox* disableDqSwitchBtn = nullptr;
    QCheckBox* enableImageSwitchBtn = nullptr;
    QPushButton* configureImageSwitchBtn = nullptr;

public slots:
    void installMotorBtnClick();
    void removeMotorBtnClick();
    void editMotorBtnClick();
    void runRegionsEditOption(int index);
    void onRunRegionsEditMotor();
    void disableDqSwitchBtnClick();
    void enableImageSwitchBtnClick();
    void configureImageSwitchBtnClick();
    // The two image swap methods: sprite frames from the project's atlas, or another part
    // of the character's own picture.
    void spriteManagerImageSwapClick();
    void localImageSwapClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();

    PropertyInspectorView* properties_inspector_view = nullptr;
    const motorPanelHosts hosts;
};
