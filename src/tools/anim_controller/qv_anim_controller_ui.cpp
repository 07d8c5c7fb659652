// The animation controller tool's windows, their visibility per mode, the mode tabs and the
// drawing of the selected controller's shape, poses and driving point.

#include "tools/anim_controller/qv_anim_controller_module.h"

#include "document/engine_values.h"
#include "motors/scene/mesh_controller_motor.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/tabwidget.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <cmath>

namespace engine_state = tvk::engine_state;

namespace animControllerUI {

namespace {

// Indexed by mode, so the order has to match modeCreate, modeCapture and modeAnimate, which are 0,
// 1 and 2.
const char* const kModeTabCaptions[] = {" Create", " Capture", " Animate"};

// Windows start hidden, and updatePanelVisibility or the matching open method shows them. The
// parent widget owns the window, so the module's raw pointers must not be deleted.
nanogui::Window* toolWindow(nanogui::Widget* parent, nanogui::Layout* layout)
{
    auto* window = new nanogui::Window(parent, "");
    window->setDraggable(false);
    window->setLayout(layout);
    window->setVisible(false);
    return window;
}

// A vertical grid of resolution 5, margin 2, spacing 2.
nanogui::Layout* verticalGrid()
{
    // Five cells fill one column and a sixth would start a second one. The pose tools and the
    // animation controls use all five.
    auto* grid = new nanogui::GridLayout(nanogui::Orientation::Vertical, 5, nanogui::Alignment::Minimum, 2, 2);
    return grid;
}

// Puts up to five widgets side by side before wrapping. The fullest row made here, the knot
// buttons, has four.
nanogui::Widget* gridRow(nanogui::Widget* parent, int margin, int spacing)
{
    auto* row = new nanogui::Widget(parent);
    row->setLayout(new nanogui::GridLayout(nanogui::Orientation::Horizontal, 5, nanogui::Alignment::Middle, margin,
                                           spacing));
    return row;
}

nanogui::Button* iconButton(nanogui::Widget* parent, int icon, const std::string& tooltip, int fontSize,
                            std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, "", icon);
    button->setTooltip(tooltip);
    button->setFontSize(fontSize);
    button->setCallback(std::move(action));
    return button;
}

nanogui::Button* captionButton(nanogui::Widget* parent, const std::string& caption, int fontSize, int width,
                               std::function<void()> action)
{
    auto* button = new nanogui::Button(parent, caption);
    button->setFontSize(fontSize);
    button->setFixedWidth(width);
    button->setCallback(std::move(action));
    return button;
}

// Makes a list with a single titled column. Multiple selection is on for the motor lists only,
// which add or remove several at once, while the controller and type lists act on the first
// selected row.
nanogui::ListboxPanel* namedList(nanogui::Widget* parent, const std::string& column, int width,
                                 const nanogui::Vector2i& area, bool multiSelect)
{
    auto* list = new nanogui::ListboxPanel(parent, 1, 15);
    list->setClasses({{column, width}});
    list->mListBox->setFixedSize(area);
    list->mListBox->mMultiSelect = multiSelect;
    return list;
}

} // namespace

// ---- Type rows ----

motorTypeBtn::motorTypeBtn(nanogui::Widget* parent, int type) : nanogui::Button(parent, ""), motorType(type)
{
    // The row paints its own grey backing in draw, so the button's standard background is turned
    // off.
    setDrawBackground(false);
    setFixedSize(nanogui::Vector2i(450, 150));
}

void motorTypeBtn::draw(NVGcontext* ctx)
{
    // Calls the Widget version and not the Button one, so the standard button look is left out and
    // everything visible is drawn below.
    nanogui::Widget::draw(ctx);
    const float s = engine_state::getUIScale(2.0f);
    const float x = float(mPos.x()), y = float(mPos.y());
    const float bw = float(mSize.x()), bh = float(mSize.y());
    // Side of the square on the left that holds the picture, cut to a whole number. At s = 1 it is
    // 150, so the text starts at x + 150 and, with f / 4 as integer division, at y + 37.
    const int f = int(std::trunc(150.0f * s));
    nvgBeginPath(ctx);
    nvgRect(ctx, x + 1.0f, y + 1.0f, bw - 2.0f, bh - 2.0f);
    nvgFillColor(ctx, nvgRGBA(80, 80, 80, 80));
    nvgFill(ctx);

    // A type other than 0 or 1 gets null texts and no picture, which leaves just the backing.
    const char* title = motorType == 0 ? "Polygon" : motorType == 1 ? "Line" : nullptr;
    const char* description = motorType == 0   ? "Blend animation pose values within a polygon shape"
                              : motorType == 1 ? "Blend animation pose values along a straight line"
                                               : nullptr;
    nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFillColor(ctx, nvgRGBA(255, 255, 255, 255));
    if (title) {
        nvgFontFace(ctx, "sans-bold");
        nvgFontSize(ctx, 35.0f * s);
        nvgText(ctx, x + float(f), y + float(f / 4), title, nullptr);
    }
    if (description) {
        nvgFontFace(ctx, "sans");
        nvgFontSize(ctx, 30.0f * s);
        // Wrapped to the row, which is narrower than the longest description.
        nvgTextBox(ctx, x + float(f), y + float(f / 4) + 35.0f * s, bw - float(f) - 10.0f, description, nullptr);
    }

    // Saved so that the colours set for the picture do not carry over into whatever is drawn next.
    nvgSave(ctx);
    // Each dot begins a path of its own, so filling it does not fill earlier shapes again. It sets
    // only the fill colour and leaves the white stroke as it was.
    const auto dot = [&](float cx, float cy, float r) {
        nvgBeginPath(ctx);
        nvgCircle(ctx, cx, cy, r);
        nvgFillColor(ctx, nvgRGBA(255, 0, 0, 255));
        nvgFill(ctx);
    };
    nvgStrokeColor(ctx, nvgRGBA(255, 255, 255, 255));
    const float fh = float(f) / 2.0f;
    if (motorType == 1) {
        nvgBeginPath(ctx);
        nvgMoveTo(ctx, x + 15.0f, y + fh);
        nvgLineTo(ctx, x + float(f) - 15.0f, y + fh);
        nvgStroke(ctx);
        // At s = 1 the step is 150 / 5 = 30, so the five dots sit at 15, 45, 75, 105 and 135 from
        // x, the last one on the end of the line.
        for (int k = 0; k <= 4; ++k)
            dot(x + 15.0f + float(k * (f / 5)), y + fh, 3.0f * s);
    } else if (motorType == 0) {
        // Half the side of the drawn square. At s = 1 it is 30 around a centre of 75, so the
        // corners lie at 45 and 105.
        const float e = float(f / 5);
        const glm::vec2 c(x + fh, y + fh);
        const glm::vec2 corners[] = {c + glm::vec2(-e, -e), c + glm::vec2(e, -e), c + glm::vec2(e, e),
                                     c + glm::vec2(-e, e)};
        for (int i = 0; i < 4; ++i) {
            nvgBeginPath(ctx);
            nvgMoveTo(ctx, corners[i].x, corners[i].y);
            // The remainder brings the fourth edge from corner 3 back to corner 0.
            nvgLineTo(ctx, corners[(i + 1) % 4].x, corners[(i + 1) % 4].y);
            nvgStroke(ctx);
        }
        // Drawn after the edges so that the dots cover the line ends.
        for (const glm::vec2& corner : corners)
            dot(corner.x, corner.y, 5.0f * s);
    }
    nvgRestore(ctx);
}

// ---- Windows ----

void QVAnimControllerModule::initUI()
{
    // The screen has to exist first, because the windows made in createUI are its children.
    // updatePanelVisibility then dereferences those windows, so it follows, and uiBuilt is set
    // only when all is in place.
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, uiScale());
    createUI();
    updatePanelVisibility();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
    uiBuilt = true;
}

// Builds the widgets and connects them to the module's methods. The callbacks capture this and
// read the member pointers when they run, so they may name widgets that are created further down.
// Only calls made directly in this method depend on the order of construction.
void QVAnimControllerModule::createUI()
{
    using nanogui::Orientation;
    const float s = uiScale();

    controllerListWindow = toolWindow(screen.get(), new nanogui::BoxLayout(Orientation::Vertical));
    controllerListWindow->setFixedSize(nanogui::Vector2i(320, 600));
    // Placed 10 pixels below the mode tabs, which are 42 * s high. At s = 1 the list starts at y =
    // 52.
    controllerListWindow->setPosition(nanogui::Vector2i(10, int(std::trunc(42.0f * s + 10.0f))));
    controllerList = namedList(controllerListWindow, "Controllers", 310, nanogui::Vector2i(310, 550), false);
    // Picking a row gives Remove and Rename something to act on, and then makes that controller
    // the engine's selected one.
    controllerList->mListBox->mSelectionCallback = [this] {
        removeControllerButton->setEnabled(true);
        renameControllerButton->setEnabled(true);
        applyControllerSelection();
    };

    controllerButtonsWindow = toolWindow(screen.get(), new nanogui::GroupLayout(15, 6, 14, 20));
    nanogui::Widget* controllerRow = new nanogui::Widget(controllerButtonsWindow);
    auto* rowGrid = new nanogui::GridLayout(Orientation::Horizontal, 5, nanogui::Alignment::Middle, 5, 10);
    rowGrid->setSpacing(1, 5);
    controllerRow->setLayout(rowGrid);
    newControllerButton = iconButton(controllerRow, 8853, "New Controller", 35, [this] { openNewController(); });
    removeControllerButton =
        iconButton(controllerRow, 8854, "Remove Controller", 35, [this] { removeSelectedController(); });
    renameControllerButton =
        iconButton(controllerRow, 10078, "Rename Controller", 35, [this] { renameSelectedMotor(); });
    removeControllerButton->setEnabled(false);
    renameControllerButton->setEnabled(false);
    // Sits 10 pixels under the list and is computed from its position and fixed height, so the
    // list must be placed first. At s = 1 this gives 52 + 600 + 10 = 662.
    controllerButtonsWindow->setPosition(
        nanogui::Vector2i(10, controllerListWindow->position().y() + controllerListWindow->fixedSize().y() + 10));

    newControllerWindow = toolWindow(screen.get(), verticalGrid());
    newControllerWindow->setFixedSize(nanogui::Vector2i(800, 700));
    new nanogui::Label(newControllerWindow, "Add New Animation Controller", "sans", 45);
    typeList = namedList(newControllerWindow, "Controller Types", 790, nanogui::Vector2i(790, 450), false);
    // OK stays disabled until a type has been picked. openNewController disables it again each
    // time the window opens.
    typeList->mListBox->mSelectionCallback = [this] { okButton->setEnabled(true); };
    nanogui::Widget* nameRow = gridRow(newControllerWindow, 10, 10);
    new nanogui::Label(nameRow, "Name:", "sans", 25);
    nameBox = new nanogui::TextBox(nameRow, "NewMeshAnimController");
    nameBox->setEditable(true);
    nameBox->setFontSize(25);
    nameBox->setFixedWidth(400);
    nanogui::Widget* okRow = gridRow(newControllerWindow, 10, 10);
    // Both buttons end in commitNewController. Cancel passes false, which creates nothing but
    // still closes the window and restores the tabs.
    okButton = captionButton(okRow, "OK", 25, 150, [this] { commitNewController(true); });
    okButton->setEnabled(false);
    cancelButton = captionButton(okRow, "Cancel", 25, 150, [this] { commitNewController(false); });

    motorSettingsWindow = toolWindow(screen.get(), verticalGrid());
    motorTabs = new nanogui::TabWidget(motorSettingsWindow);
    motorTabs->setHeaderFontSize(20);
    // The order fixes the tab numbers, Bone 0 and Mesh 1, which the add and remove methods test
    // through activeTab.
    for (const char* label : {"Bone", "Mesh"}) {
        nanogui::Widget* page = motorTabs->createTab(label);
        page->setLayout(new nanogui::GroupLayout(10, 3, 3, 5));
        nanogui::ListboxPanel* list = namedList(page, "Motors", 220, nanogui::Vector2i(230, 380), true);
        (std::string(label) == "Bone" ? boneMotorList : meshMotorList) = list;
    }
    motorTabs->setActiveTab(0);
    motorTabs->setCallback([this](int) { screen->performLayout(); });
    nanogui::Widget* motorRow = gridRow(motorSettingsWindow, 2, 2);
    addMotorsButton = iconButton(motorRow, 8862, "Add selected motors", 20, [this] { runAddSelectedMotors(); });
    removeMotorsButton =
        iconButton(motorRow, 8863, "Remove selected motors", 20, [this] { runRemoveSelectedMotors(); });
    nanogui::Widget* countRow = gridRow(motorSettingsWindow, 2, 2);
    new nanogui::Label(countRow, "Point Num:", "sans", 20);
    pointCountBox = new nanogui::TextBox(countRow, "5");
    pointCountBox->setEditable(true);
    pointCountBox->setFontSize(20);
    pointCountBox->setFixedWidth(60);
    // Returning true makes the box keep the typed text. The count the controller settled on is
    // written over it at the next frame.
    pointCountBox->setCallback([this](const std::string& text) {
        commitPointCount(text);
        return true;
    });
    restPoseBox = new nanogui::CheckBox(motorSettingsWindow, "Rest Pose", [this](bool flag) { commitRestPoint(flag); });
    restPoseBox->setFontSize(20);

    poseToolsWindow = toolWindow(screen.get(), verticalGrid());
    // Takes the local scope by reference, which is fine because it is called only while this
    // method runs. The action is moved on into the button.
    const auto poseButton = [&](int icon, const char* tooltip, std::function<void()> action) {
        nanogui::Button* button = iconButton(poseToolsWindow, icon, tooltip, 30, std::move(action));
        button->setFixedSize(nanogui::Vector2i(70, 70));
        return button;
    };
    captureButton = poseButton(128247, "Capture", [this] { runCaptureNewPose(); });
    eraseButton = poseButton(9003, "Erase", [this] { removeSelectedPose(); });
    renamePoseButton = poseButton(10078, "Rename", [this] { runRenamePose(); });
    // Up passes +1 and Down passes -1 to the same method.
    moveUpButton = poseButton(58543, "Move Up", [this] { moveSelectedPose(1); });
    moveDownButton = poseButton(58544, "Move Down", [this] { moveSelectedPose(-1); });

    textInputWindow = toolWindow(screen.get(), verticalGrid());
    inputTitle = new nanogui::Label(textInputWindow, "Input:", "sans-bold", 25);
    nanogui::Widget* inputRow = gridRow(textInputWindow, 2, 2);
    inputLabel = new nanogui::Label(inputRow, "Value:", "sans", 20);
    inputBox = new nanogui::TextBox(inputRow, "Text Value");
    inputBox->setEditable(true);
    inputBox->setFontSize(20);
    inputBox->setFixedWidth(260);
    inputBox->setCallback([this](const std::string&) {
        // Enter in the box confirms; a commit by losing focus while closed does nothing.
        if (mode == modeTextInput) screen->addDelayedCall([this] { if (mode == modeTextInput) closeTextInput(true); }, 0);
        return true;
    });
    nanogui::Widget* inputButtons = gridRow(textInputWindow, 2, 2);
    captionButton(inputButtons, "Ok", 20, 100, [this] { closeTextInput(true); });
    captionButton(inputButtons, "Cancel", 20, 100, [this] { closeTextInput(false); });

    confirmWindow = toolWindow(screen.get(), verticalGrid());
    // The captions here are placeholders that openConfirm replaces before showing the window.
    confirmTitle = new nanogui::Label(confirmWindow, "Input:", "sans-bold", 25);
    confirmMessage = new nanogui::Label(confirmWindow, "Value:", "sans", 20);
    nanogui::Widget* confirmButtons = gridRow(confirmWindow, 2, 2);
    captionButton(confirmButtons, "Ok", 20, 100, [this] { closeConfirm(true); });
    captionButton(confirmButtons, "Cancel", 20, 100, [this] { closeConfirm(false); });

    // Holds five cells, which fills the single column of its grid.
    animationControlsWindow = toolWindow(screen.get(), verticalGrid());
    new nanogui::Label(animationControlsWindow, "Animation Controls", "sans-bold", 25);
    nanogui::Widget* jumpRow = gridRow(animationControlsWindow, 2, 2);
    prevKeyButton =
        iconButton(jumpRow, 11013, "Previous Keyframe - ALT+<", 30, [this] { jumpToNeighbourKey(false); });
    nextKeyButton = iconButton(jumpRow, 10145, "Next Keyframe - ALT+>", 30, [this] { jumpToNeighbourKey(true); });
    nanogui::Widget* knotRow = gridRow(animationControlsWindow, 2, 2);
    removeKnotsButton = iconButton(knotRow, 9003, "Remove knots - DEL", 20, [this] { removeKeysAtCurrentFrame(); });
    copyKnotsButton = iconButton(knotRow, 59190, "Copy knots - CTRL+C", 20, [this] { copyKeyValues(); });
    pasteKnotsButton = iconButton(knotRow, 128203, "Paste knots - CTRL+V", 20, [this] { pasteKeyValues(); });
    keyButton = iconButton(knotRow, 58544, "Breaksdown knots - CTRL+B", 20, [this] { keyCurrentValues(); });
    keyEditorsButton = new nanogui::Button(animationControlsWindow, "Knots & Splines", 128200);
    keyEditorsButton->setTooltip("Add to Anim Knots/Spline Timeline");
    keyEditorsButton->setFontSize(20);
    keyEditorsButton->setCallback([this] { showInKeyEditors(); });
    activeBox = new nanogui::CheckBox(animationControlsWindow, "Active", [this](bool flag) { commitActive(flag); });
    activeBox->setFontSize(20);
    activeBox->setTooltip("Enable/Disable Controller");

    // Needs the controller list and the Remove and Rename buttons, so it comes after they are
    // built.
    refreshControllerList();
    // The value -1 matches no point index, so no vertex is highlighted and the pose buttons start
    // disabled.
    selectedVertex = -1;
    setPoseButtonsEnabled(false);
}

// Shows the windows that belong to the current mode, so mode must be set before the call. It
// leaves the New Controller, text input and confirm windows alone, since their own methods show
// and hide them.
void QVAnimControllerModule::updatePanelVisibility()
{
    controllerListWindow->setVisible(true);
    controllerButtonsWindow->setVisible(mode == modeCreate);
    motorSettingsWindow->setVisible(mode == modeCreate);
    poseToolsWindow->setVisible(mode == modeCapture);
    animationControlsWindow->setVisible(mode == modeAnimate);
    if (mode == modeAnimate) refreshAnimateControls();
    // Has to come after the line that shows the motor settings, because it hides them again when
    // no controller is selected.
    if (mode == modeCreate) refreshShapeSettings();
}

// ---- Frames ----

void QVAnimControllerModule::renderFrame(int width, int height, float dt)
{
    // Kept at 1 or more, since screenToVertex divides by a scale taken from the width.
    viewWidth = std::max(1, width);
    viewHeight = std::max(1, height);
    // Carries out the refresh that commitPointCount and commitRestPoint put off, now outside the
    // widgets' own callbacks. The flag is cleared first, so a request made during the refresh is
    // kept for the next frame.
    if (refreshPending) {
        refreshPending = false;
        refreshShapeSettings();
    }
    // Keeps these windows against the right edge when the view is resized: a window 250 wide in a
    // view of 1280 goes to x = 1030. They can share the place because each belongs to a different
    // mode.
    for (nanogui::Window* window : {motorSettingsWindow, poseToolsWindow, animationControlsWindow})
        window->setPosition(nanogui::Vector2i(width - window->width(), controllerListWindow->position().y()));
    render(width, height, false, dt);
    // Updates the key buttons only when the frame has changed. Other modes do not touch
    // lastFrameSeen, so a frame change made there is noticed on the return to Animate.
    if (mode == modeAnimate && engine_state::getCurrentTime() != lastFrameSeen) {
        lastFrameSeen = engine_state::getCurrentTime();
        updateKeyButtons();
    }
    // The text input and confirm modes have higher values, so no tabs are drawn while either is
    // open.
    if (mode <= modeAnimate) drawModeTabs(width, height);
    drawOverlay(width, height);
    // The widgets come last and so lie over the tabs and the shape.
    drawUI(width, height, dt);
}

void QVAnimControllerModule::drawModeTabs(int w, int h)
{
    if (!modeTabsShown) return;
    const float s = uiScale();
    // Each tab takes 300 * s across and 42 * s down. clickModeTabs repeats these numbers, so both
    // have to change together.
    const float t = 300.0f * s, th = 42.0f * s;
    nvgBeginFrame(nvgContext, float(w), float(h), 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float x = float(i) * t;
        const unsigned char grey = i == mode ? 100 : 10;
        nvgBeginPath(nvgContext);
        // A rectangle over nine tenths of the width plus a triangle for the slanted right edge. At
        // s = 1 the first tab is 270 wide at the top and 300 at the bottom.
        nvgRect(nvgContext, x, 0.0f, 0.9f * t, th);
        nvgMoveTo(nvgContext, x + 0.9f * t, 0.0f);
        nvgLineTo(nvgContext, x + 0.9f * t, th);
        nvgLineTo(nvgContext, x + t, th);
        nvgClosePath(nvgContext);
        nvgFillColor(nvgContext, nvgRGBA(grey, grey, grey, 255));
        nvgFill(nvgContext);
        nvgTextAlign(nvgContext, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
        nvgFontFace(nvgContext, "sans-bold");
        nvgFontSize(nvgContext, 35.0f * s);
        nvgFillColor(nvgContext, i == mode ? nvgRGBA(255, 255, 120, 255) : nvgRGBA(180, 180, 180, 255));
        nvgText(nvgContext, x, 0.0f, kModeTabCaptions[i], nullptr);
    }
    nvgEndFrame(nvgContext);
}

bool QVAnimControllerModule::clickModeTabs(const glm::vec2& point)
{
    const float s = uiScale();
    const float t = 300.0f * s;
    for (int i = 0; i < 3; ++i) {
        // The hit area is the full rectangle, including the empty corner above the slant. Both
        // ends count, so at s = 1 a click at x = 300 goes to the first tab, which is tested first.
        if (point.x >= float(i) * t && point.x <= float(i) * t + t && point.y >= 0.0f && point.y <= 42.0f * s) {
            // The tab index is itself the mode value.
            switchMode(i);
            return true;
        }
    }
    return false;
}

glm::vec2 QVAnimControllerModule::vertexToScreen(int w, int h, const glm::vec2& vertex) const
{
    // The width sets the scale on both axes, so the shape keeps its proportions in any view. For w
    // = 1000 and h = 600, k is 20 and the vertex (5, -3) lands on (600, 240).
    const float k = 0.02f * float(w);
    return glm::vec2(vertex.x * k + float(w / 2), vertex.y * k + float(h / 2));
}

glm::vec2 QVAnimControllerModule::screenToVertex(int w, int h, const glm::vec2& point) const
{
    // Exact reverse of vertexToScreen, with the same whole-number halves of the view, so (600,
    // 240) gives (5, -3) again. The width must not be zero.
    const float k = 0.02f * float(w);
    return glm::vec2((point.x - float(w / 2)) / k, (point.y - float(h / 2)) / k);
}

void QVAnimControllerModule::drawOverlay(int w, int h)
{
    meshControllerMotor* controller = selectedController();
    // Returns before the frame is begun, so the begin and end calls below stay paired.
    if (!controller) return;
    const float s = uiScale();
    const float r = 10.0f * s;
    nvgBeginFrame(nvgContext, float(w), float(h), 1.0f);
    nvgSave(nvgContext);
    nvgBeginPath(nvgContext);
    // The outline runs over getVertexCount, while the markers and poses below use
    // getShapePointCount. A point counted only by the second gets a marker but is no corner of the
    // outline.
    for (int i = 0; i < controller->getVertexCount(); ++i) {
        const glm::vec2 p = vertexToScreen(w, h, controller->getShapePoint(i));
        if (i == 0)
            nvgMoveTo(nvgContext, p.x, p.y);
        else
            nvgLineTo(nvgContext, p.x, p.y);
    }
    nvgClosePath(nvgContext);
    nvgFillColor(nvgContext, nvgRGBA(155, 155, 155, 255));
    nvgStrokeColor(nvgContext, nvgRGBA(155, 155, 155, 255));
    nvgStrokeWidth(nvgContext, 2.0f);
    // A line encloses no area, so it is stroked, while a polygon is filled.
    if (controller->getShapeType() == meshControllerMotor::shapeLine)
        nvgStroke(nvgContext);
    else
        nvgFill(nvgContext);

    for (int i = 0; i < controller->getShapePointCount(); ++i) {
        const glm::vec2 p = vertexToScreen(w, h, controller->getShapePoint(i));
        nvgBeginPath(nvgContext);
        nvgCircle(nvgContext, p.x, p.y, r);
        // Bright yellow marks the selected vertex. With selectedVertex at -1 no point matches and
        // they are all dark.
        nvgFillColor(nvgContext, i == selectedVertex ? nvgRGBA(255, 255, 0, 255) : nvgRGBA(125, 125, 0, 255));
        nvgFill(nvgContext);
    }

    nvgTextAlign(nvgContext, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFontSize(nvgContext, 25.0f * s);
    for (const auto& [vertex, pose] : controller->getPoses()) {
        // A pose whose index lies outside the present points is skipped, so getShapePoint is not
        // asked for a point that does not exist.
        if (vertex < 0 || vertex >= controller->getShapePointCount()) continue;
        const glm::vec2 p = vertexToScreen(w, h, controller->getShapePoint(vertex));
        // The name is drawn in black one pixel down and right, then in white on top, which keeps
        // it legible over light and dark areas.
        nvgFillColor(nvgContext, nvgRGBA(0, 0, 0, 255));
        nvgText(nvgContext, p.x + 1.0f, p.y + r + 1.0f, pose.name.c_str(), nullptr);
        nvgFillColor(nvgContext, nvgRGBA(255, 255, 255, 255));
        nvgText(nvgContext, p.x, p.y + r, pose.name.c_str(), nullptr);
    }

    if (mode == modeAnimate) {
        const int frame = engine_state::getCurrentTime();
        const glm::vec2 m = blendPointToScreen(w, h, frame);
        // keyedFrames is a stored set, so the marker shows a key only after rebuildKeyedFrames has
        // recorded it.
        const bool keyed = keyedFrames.count(frame) > 0;
        nvgBeginPath(nvgContext);
        // The larger disc goes first and the one of radius r then covers its middle, leaving a
        // ring. At s = 1 the ring is 5 pixels wide and green on a keyed frame, and 3.5 pixels and
        // red on others.
        nvgCircle(nvgContext, m.x, m.y, keyed ? 1.5f * r : 1.35f * r);
        nvgFillColor(nvgContext, keyed ? nvgRGBA(0, 255, 0, 255) : nvgRGBA(255, 0, 0, 255));
        nvgFill(nvgContext);
        nvgBeginPath(nvgContext);
        nvgCircle(nvgContext, m.x, m.y, r);
        // The middle turns red while the marker is dragged and is yellow otherwise.
        nvgFillColor(nvgContext,
                     interaction == interactionDragMarker ? nvgRGBA(255, 0, 0, 255) : nvgRGBA(255, 255, 0, 255));
        nvgFill(nvgContext);
        const std::string label = "Frame: " + std::to_string(frame);
        nvgFontSize(nvgContext, 45.0f * s);
        nvgFillColor(nvgContext, keyed ? nvgRGBA(255, 255, 0, 255) : nvgRGBA(255, 255, 255, 255));
        // Still uses the centred, top-aligned setting made for the pose names, so the text is
        // centred on w / 2 and starts one font height above the bottom edge.
        nvgText(nvgContext, float(w / 2), float(h) - 45.0f * s, label.c_str(), nullptr);
    }
    nvgRestore(nvgContext);
    nvgEndFrame(nvgContext);
}

} // namespace animControllerUI
