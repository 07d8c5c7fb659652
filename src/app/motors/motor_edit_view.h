#pragma once

// The bone motor panel, the first page of the motor edit holder: the selected bone motor's
// name and type, installing a bone motor on the selected bones, converting and clearing
// motors, and the motor type's settings as rows of controls (a choice as a combo box, a text
// picked through a button), and below them the inspector of the motor's curves. It holds no motor: every
// refresh (updateViewData) reads the selection anew. Main thread only.

#include "app/motors/motor_panel_hosts.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class PropertyInspectorView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class dataExchangeWorker;

// One settings row: its name, and the control of its kind (a combo box for a choice, a button
// for a picked text; neither for other kinds).
struct motorConstantsUI {
    QLineEdit* label = nullptr;
    QComboBox* comboBox = nullptr;
    QPushButton* button = nullptr;
};

class MotorEditView : public QWidget {
    Q_OBJECT
public:
    explicit MotorEditView(const motorPanelHosts& hosts, QWidget* parent = nullptr);
    ~MotorEditView() override;

    // Refreshes everything from the selected bone motor.
    void updateViewData();
    // Lays the fixed controls and the inspector out from the panel's top edge.
    Q_INVOKABLE void placeUI();

    // The settings rows.
    void createConstantsUIList();
    void placeConstantsUIList();
    void updateConstantsUIList();
    // Writes the rows back into the motor: one undo step and a bake when any value changed.
    void setConstantsFromUIList();
    const std::vector<motorConstantsUI>& getConstantsUIList() const { return constants_ui_list; }

    QPushButton* getConvertFKBtn() const { return convertFKMotorsBtn; }
    PropertyInspectorView* getPropertyView() const { return properties_inspector_view; }
    void updatePropertiesView();

    // The conversion detail typed by the user held to 1..100; nothing for text that is no number.
    static std::optional<float> parseConversionDetail(const QString& text);
    // Every motor of the active clip that is no FK motor (with free FK, every motor) becomes a
    // keyed FK or free FK motor, as one undo step.
    void convertAllToFK(float detail, bool useFreeFK);

    QLineEdit* nameLabel = nullptr;
    QLineEdit* nameValueLabel = nullptr;
    QLineEdit* typeLabel = nullptr;
    QLineEdit* typeValueLabel = nullptr;
    QPushButton* installMotorBtn = nullptr;
    QPushButton* convertFKMotorsBtn = nullptr;
    QPushButton* pathTransferMotorBtn = nullptr;
    QPushButton* removeMotorBtn = nullptr;
    QCheckBox* showBonesPlaybackCheckbox = nullptr;

public slots:
    void installMotorBtnClick();
    void convertFKBtnClick();
    // The path transfer window for the selected motor.
    void pathTransferMotorBtnClick();
    // The picker of the first picked-text setting: a path for a path bone motor.
    void textBtnClick(int row);
    void runRegularConvertFK();
    void runAllConvertFK();
    void runAllConvertFreeFK();
    void removeMotorBtnClick();
    void removeSelectedMotorBtn();
    void removeAllMotorsBtn();
    void showBonesCheckClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    // The descriptor of the selected motor, bound to it; null without either.
    dataExchangeWorker* selectedWorker() const;
    // Asks for the conversion detail; nothing when cancelled or refused.
    std::optional<float> askConversionDetail(const std::string& message);
    // After a clear: the panel and the canvas hear of the new motors once the menu has closed.
    void announceMotorChange();

    PropertyInspectorView* properties_inspector_view = nullptr;
    std::vector<motorConstantsUI> constants_ui_list;
    const motorPanelHosts hosts;
};
