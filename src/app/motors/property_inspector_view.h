#pragma once

// The inspector of one motor's animatable properties (its bezier curves), below the motor
// panels: a row per property with its name (the property's help text as the tip), the value
// of the key at the current frame or "NO KEY", and buttons to go to the previous, next or
// closest key, to key the property at this frame and to remove that key. Each key change is
// one undo step followed by a bake. A motor driven by an active animation controller shows a
// note instead. Mode 0 follows the selected bone motor, mode 1 the deform motor of the first
// selected region. Main thread only.

#include "app/motors/motor_panel_hosts.h"

#include <QLineEdit>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class bezierPathSplineInterpolator;
class interpolatorManager;

class PropertyInspectorView;

// A row's value field: it shows the key's value (or "NO KEY") and takes typed values. A click
// places no cursor: the field takes the keyboard with its whole text selected, so what is typed
// replaces the value shown rather than being added to it.
class customPropertyClickTextField : public QLineEdit {
public:
    customPropertyClickTextField(PropertyInspectorView* baseView, QPushButton* keyBtn, QWidget* parent)
        : QLineEdit(parent), base_view(baseView), key_btn(keyBtn)
    {
    }

    PropertyInspectorView* base_view;
    QPushButton* key_btn;

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        selectAll();
    }
};

// One row of the inspector.
struct propertyViews {
    std::string name;
    QLineEdit* label = nullptr;
    customPropertyClickTextField* valueField = nullptr;
    QPushButton* addKeyBtn = nullptr;
    QPushButton* removeKeyBtn = nullptr;
    QPushButton* nextKeyBtn = nullptr;
    QPushButton* prevKeyBtn = nullptr;
    QPushButton* jumpKeyBtn = nullptr;
};

class PropertyInspectorView : public QWidget {
    Q_OBJECT
public:
    explicit PropertyInspectorView(const motorPanelHosts& hosts, QWidget* parent = nullptr);
    ~PropertyInspectorView() override;

    // 0 bone motors, 1 region motors, 2 force fields: the notifications the inspector follows.
    void setMode(int mode);
    int getMode() const { return mode; }
    // The motor shown (null: none); nothing is rebuilt.
    void setInterpolateManager(interpolatorManager* manager);
    // Rebuilds the rows, or the controller note.
    void resyncUI();
    void removeUI();
    // Lays the rows out again and refreshes their values.
    void updateUI();
    void updateValues();
    const std::vector<propertyViews>& getPropertyViews() const { return property_views; }
    QLabel* getAnimControllerLabel() const { return anim_controller_label; }
    QPushButton* getAnimControllerButton() const { return anim_controller_btn; }

    // The key of the row's curve closest to the current frame: (point index, value); index
    // -1 without one.
    std::pair<int, float> getClosestKnot(int row) const;
    // The plain help text of the shown motor's property.
    std::string getShortDescrip(const std::string& name) const;
    // Keys the pending curve at the pending frame (one undo step and a bake); the status bar
    // says so.
    void setActualValue(float value);

    void nextKeyBtnClick(int row);
    void prevKeyBtnClick(int row);
    void addKeyBtnClick(int row);
    void jumpKeyBtnClick(int row);
    void removeKeyBtnClick(int row);
    void controlTextDidEndEditing(int row);
    // "Edit" of the controller note: the animation controller's window.
    void animControllerBtnClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createUI();
    void createAnimControllerUI();
    void removeAnimControllerUI();
    // The shown motor or force field while it is still one of the active clip's: one taken away
    // since it was handed in is never touched.
    interpolatorManager* liveManager() const;
    bezierPathSplineInterpolator* curveOfRow(int row) const;
    // Goes to the frame as the playback bar does.
    void goToFrame(float frame);
    // The queued motor change of the mode's notifications.
    void dataChangeNotify();

    QScrollArea* scroll_view = nullptr;
    QWidget* document_view = nullptr;
    std::vector<propertyViews> property_views;
    interpolatorManager* interpolate_manager = nullptr;
    QPushButton* anim_controller_btn = nullptr;
    QLabel* anim_controller_label = nullptr;
    int mode = 0;
    const motorPanelHosts hosts;
};
