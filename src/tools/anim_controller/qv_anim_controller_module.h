#pragma once

// The animation controller tool: the editor of the active clip's pose-space controllers. Three
// modes, chosen with tabs drawn at the top of the view: Create (add, rename and remove
// controllers, set their shape and the motors they drive), Capture (capture, rename, erase and
// move the poses on the shape's points) and Animate (drag the driving point to key it at the
// current frame, move between, remove, copy, paste and add keys, switch the controller on).
//
// The controllers live in the clip's controller manager and the selected one in the engine
// state; the module holds no copy of them. Every edit takes an animation undo snapshot first.
// The host creates the module once its GL context exists, calls renderFrame every tick and
// feeds it events, all on the main thread under the host view's draw lock.

#include "widgets/button.h"
#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class interpolatorManager;
class meshControllerMotor;
class meshControllerMotorManager;

namespace nanogui {
class CheckBox;
class Label;
class ListboxPanel;
class TabWidget;
class TextBox;
class Window;
} // namespace nanogui

namespace animControllerUI {

enum ControllerToolMode { modeCreate = 0, modeCapture = 1, modeAnimate = 2, modeTextInput = 3, modeConfirm = 4 };
enum ControllerToolInteraction { interactionIdle = 0, interactionNewController = 1, interactionDragMarker = 2 };

// One row of the controller type list: its title, description and a small picture of the shape.
class motorTypeBtn : public nanogui::Button {
public:
    motorTypeBtn(nanogui::Widget* parent, int type);
    void draw(NVGcontext* ctx) override;

    // 0 Polygon, 1 Line.
    int motorType;
};

// What the tool asks of the application.
struct controllerToolHost {
    // The rig canvas bakes its caches again.
    std::function<void()> requestRecompute;
    // The current frame moves through the playback bar.
    std::function<void(int)> setPlaybackFrame;
    // The controller shown and highlighted in the timeline's key editors.
    std::function<void(interpolatorManager*)> showInKeyEditors;
};

class QVAnimControllerModule : public QVBaseProcessModule {
public:
    QVAnimControllerModule();
    ~QVAnimControllerModule() override;

    void initUI() override;
    void createUI();
    virtual void renderFrame(int width, int height, float dt);

    // Pointer entry points, in view pixels with y down.
    void mouseDownEvent(const glm::vec2& point, bool rightButton);
    void mouseDragEvent(const glm::vec2& point);
    void mouseUpEvent();
    void scrollEvent(int delta) {}

    // The lists read again from the active clip (another clip or project may be live since),
    // the engine's selected controller selected in the list.
    void reloadFromProject();

    // Create mode.
    void refreshControllerList();
    void applyControllerSelection();
    void fillControllerTypes();
    void openNewController();
    void commitNewController(bool confirmed);
    void removeSelectedController();
    void renameSelectedMotor();
    void refreshShapeSettings();
    void commitPointCount(const std::string& text);
    void commitRestPoint(bool flag);
    // snapshotTaken: the caller has taken this edit's undo snapshot already.
    void addSelectedMotors(bool snapshotTaken = false);
    void removeSelectedMotors(bool snapshotTaken = false);
    void refreshBoneMotorList();
    void refreshMeshMotorList();
    // The two buttons: ask first when the controller has poses.
    void runAddSelectedMotors();
    void runRemoveSelectedMotors();

    // Capture mode.
    void pickVertex(const glm::vec2& point);
    void selectVertex(int vertex);
    void runCaptureNewPose();
    void removeSelectedPose();
    void runRenamePose();
    void moveSelectedPose(int step);

    // Animate mode.
    bool grabBlendMarker(const glm::vec2& point);
    void dragBlendMarker(const glm::vec2& point);
    void rebuildKeyedFrames();
    void updateKeyButtons();
    void refreshAnimateControls();
    void jumpToNeighbourKey(bool forward);
    void removeKeysAtCurrentFrame();
    void copyKeyValues();
    void pasteKeyValues();
    void keyCurrentValues();
    void showInKeyEditors();
    void commitActive(bool flag);

    // The small windows that take the place of the others while open.
    void openTextInput(const std::string& title, const std::string& label, const std::string& text,
                       std::function<void(const std::string&, bool)> callback);
    void closeTextInput(bool confirmed);
    void openConfirm(const std::string& title, const std::string& message, std::function<void(bool)> callback);
    void closeConfirm(bool confirmed);

    void switchMode(int newMode);
    void updatePanelVisibility();
    void drawModeTabs(int w, int h);
    bool clickModeTabs(const glm::vec2& point);
    void drawOverlay(int w, int h);
    // Shape space to view pixels and back: k = 0.02 w per unit, the origin at the view's centre.
    glm::vec2 vertexToScreen(int w, int h, const glm::vec2& vertex) const;
    glm::vec2 screenToVertex(int w, int h, const glm::vec2& point) const;
    // The driving point at the frame, clamped into the shape, in view pixels.
    glm::vec2 blendPointToScreen(int w, int h, int frame) const;

    // The engine state's selected controller, when it is one.
    static meshControllerMotor* selectedController();
    static std::shared_ptr<meshControllerMotorManager> controllerManager();

    controllerToolHost host;
    int mode = modeCreate;
    int savedMode = -1;
    int spareIndex = -1;
    int interaction = interactionIdle;
    bool modeTabsShown = true;
    bool refreshPending = false;
    bool uiBuilt = false;
    std::function<void(const std::string&, bool)> textInputCallback;
    std::function<void(bool)> confirmCallback;
    int selectedVertex = -1;
    std::set<int> keyedFrames;
    std::map<std::string, float> keyClipboard;
    int lastFrameSeen = -5000;

    std::vector<nanogui::Button*> spareButtons;
    nanogui::Window* controllerListWindow = nullptr;
    nanogui::Window* controllerButtonsWindow = nullptr;
    nanogui::Window* newControllerWindow = nullptr;
    nanogui::Window* motorSettingsWindow = nullptr;
    nanogui::Window* poseToolsWindow = nullptr;
    nanogui::Window* animationControlsWindow = nullptr;
    nanogui::Window* textInputWindow = nullptr;
    nanogui::Window* confirmWindow = nullptr;
    nanogui::ListboxPanel* controllerList = nullptr;
    nanogui::ListboxPanel* typeList = nullptr;
    nanogui::ListboxPanel* boneMotorList = nullptr;
    nanogui::ListboxPanel* meshMotorList = nullptr;
    nanogui::Button* okButton = nullptr;
    nanogui::Button* cancelButton = nullptr;
    nanogui::Button* newControllerButton = nullptr;
    nanogui::Button* renameControllerButton = nullptr;
    nanogui::Button* removeControllerButton = nullptr;
    nanogui::Button* addMotorsButton = nullptr;
    nanogui::Button* removeMotorsButton = nullptr;
    nanogui::Button* captureButton = nullptr;
    nanogui::Button* eraseButton = nullptr;
    nanogui::Button* renamePoseButton = nullptr;
    nanogui::Button* moveUpButton = nullptr;
    nanogui::Button* moveDownButton = nullptr;
    nanogui::Button* nextKeyButton = nullptr;
    nanogui::Button* prevKeyButton = nullptr;
    nanogui::Button* removeKnotsButton = nullptr;
    nanogui::Button* copyKnotsButton = nullptr;
    nanogui::Button* pasteKnotsButton = nullptr;
    nanogui::Button* keyButton = nullptr;
    nanogui::Button* keyEditorsButton = nullptr;
    nanogui::TextBox* nameBox = nullptr;
    nanogui::TextBox* pointCountBox = nullptr;
    nanogui::TextBox* inputBox = nullptr;
    nanogui::Label* inputTitle = nullptr;
    nanogui::Label* inputLabel = nullptr;
    nanogui::Label* confirmTitle = nullptr;
    nanogui::Label* confirmMessage = nullptr;
    nanogui::CheckBox* restPoseBox = nullptr;
    nanogui::CheckBox* activeBox = nullptr;
    nanogui::TabWidget* motorTabs = nullptr;

private:
    void setPoseButtonsEnabled(bool enabled);
    void hideToolWindows();
    void recompute();
    // The full names behind the selected rows of a list (captions may be shortened).
    static std::vector<std::string> selectedNames(nanogui::ListboxPanel* list, const std::vector<std::string>& names);
    static void addNameRow(nanogui::ListboxPanel* list, const std::string& name, int icon, int fontSize);
    float uiScale() const;

    // The names of the rows of the controller and motor lists, in row order.
    std::vector<std::string> controllerNames, boneMotorNames, meshMotorNames;
    int viewWidth = 1, viewHeight = 1;
};

} // namespace animControllerUI
