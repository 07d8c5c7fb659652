// The retarget tool's windows and their actions: the main bar (import, camera, tracking, yaw
// joint, clip and pose), the playback button, the frame-range dialog with its loop search, the
// "Target Binding" window and the "Failed to Transfer Data" window.

#include "tools/mocap/qv_mocap_module.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "capture/anim_player.h"
#include "capture/fbx_player.h"
#include "capture/mocap_bind.h"
#include "capture/mocap_transfer_bridge.h"
#include "document/undo_snapshots.h"
#include "foundation/file_util.h"
#include "foundation/string_util.h"
#include "foundation/vector_util.h"
#include "model/mesh_bone.h"
#include "render/preview/simple3d.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kMocapFont = 22;
// Colour for captions that show a current choice: the yaw joint, the project clip to key and the
// target bone.
const nanogui::Color kYellow(255, 255, 0, 255);

// The children fall into rows of the given column count in the order they are created, so the
// creation order in createUI is the layout. Only the first column takes the alignment passed as
// first; the others are centred. Spacing comes before margin here, while GridLayout takes the
// margin first. As with the other widgets made with new here, the parent owns the result.
nanogui::Widget* gridPanel(nanogui::Widget* parent, int columns, int spacing, int margin,
                           nanogui::Alignment first = nanogui::Alignment::Maximum)
{
    auto* panel = new nanogui::Widget(parent);
    auto* layout = new nanogui::GridLayout(nanogui::Orientation::Horizontal, columns, nanogui::Alignment::Middle,
                                           margin, spacing);
    layout->setColAlignment({first, nanogui::Alignment::Middle});
    panel->setLayout(layout);
    return panel;
}

nanogui::Label* mocapLabel(nanogui::Widget* parent, const std::string& caption, const std::string& font = "sans")
{
    return new nanogui::Label(parent, caption, font, kMocapFont);
}

// A null action leaves the button without a callback, which the disabled clear button in the
// binding window uses. Icon 0 means a text-only button.
nanogui::Button* mocapButton(nanogui::Widget* parent, const std::string& caption, int icon,
                             std::function<void()> action, const std::string& tooltip = "")
{
    auto* button = new nanogui::Button(parent, caption, icon);
    button->setFontSize(kMocapFont);
    if (!tooltip.empty()) button->setTooltip(tooltip);
    if (action) button->setCallback(std::move(action));
    return button;
}

nanogui::Window* mocapWindow(nanogui::Widget* screen, const std::string& title)
{
    auto* window = new nanogui::Window(screen, title);
    window->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));
    window->setDraggable(false);
    return window;
}

// The text is not checked while it is typed; applyPlaybackRanges converts and clamps it when Ok is
// pressed.
nanogui::TextBox* rangeBox(nanogui::Widget* parent)
{
    auto* box = new nanogui::TextBox(parent, "");
    box->setEditable(true);
    box->setFontSize(kMocapFont);
    box->setFixedWidth(100);
    return box;
}

// The slider keeps nanogui's default range of 0 to 1, so code that needs another scale converts
// the value itself. With a null action the value is simply read when it is needed.
nanogui::Slider* settingSlider(nanogui::Widget* parent, float value, std::function<void(float)> action)
{
    auto* slider = new nanogui::Slider(parent);
    slider->setFixedSize(nanogui::Vector2i(120, 22));
    slider->setValue(value);
    if (action) slider->setCallback(std::move(action));
    return slider;
}

} // namespace

// Builds the windows and keeps the widgets that the later methods read or change. It has to run
// before them, because they use these pointers mostly without a null check. The callbacks capture
// this, so the module must outlive the widgets.
void QVMocapModule::createUI()
{
    nanogui::Widget* root = screen.get();

    mainBarWindow = mocapWindow(root, "");
    auto* column = new nanogui::Widget(mainBarWindow);
    column->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Vertical, nanogui::Alignment::Minimum, 5, 5));
    // The inner grid's ten columns match its ten children: import, camera, three track boxes, a
    // spacer, the yaw caption, the joint name and its set and clear buttons. One more child would
    // wrap onto a second row unless the count is raised too.
    nanogui::Widget* toolbar = gridPanel(gridPanel(column, 3, 5, 10), 10, 0, 0);
    importButton = mocapButton(
        toolbar, "", 0x1F4C1, [this] { if (callbacks) callbacks->openMotionFileDialog(); },
        "Import ( Switch Pose -> Bone after import for Tarvick FBXs )");
    mocapButton(toolbar, "", 0x1F4F7, [this] { resetCamera(); }, "Reset Camera");
    // Each entry pairs a caption and a start state with a pointer to the character's flag, so one
    // callback body serves all three axes. The start state sets the box only; the flag is written
    // on a click.
    for (auto [caption, on, flag] : {std::tuple("Track X", true, &MocapCharacter::trackX),
                                     std::tuple("Track Y", false, &MocapCharacter::trackY),
                                     std::tuple("Track Z", true, &MocapCharacter::trackZ)}) {
        auto* box = new nanogui::CheckBox(toolbar, caption);
        box->setFontSize(kMocapFont);
        box->setChecked(on);
        // The init-capture copies the member pointer, since C++17 does not let a lambda capture a
        // structured binding by its plain name.
        box->setCallback([this, flag = flag](bool value) {
            if (!character) return;
            character.get()->*flag = value;
            saveBindSettings();
        });
    }
    (new nanogui::Widget(toolbar))->setFixedWidth(20);
    new nanogui::Label(toolbar, "Yaw Track: ", "sans");
    yawLabel = mocapLabel(toolbar, "<NONE>", "sans-bold");
    yawLabel->setColor(kYellow);
    yawLabel->setFixedWidth(150);
    mocapButton(toolbar, "", 0x2713, [this] { setYawJoint(); });
    mocapButton(toolbar, "", 0x274C, [this] { clearYawJoint(); });
    auto* clipRow = new nanogui::Widget(column);
    clipRow->setLayout(new nanogui::BoxLayout(nanogui::Orientation::Horizontal, nanogui::Alignment::Middle, 5, 5));
    mocapLabel(clipRow, "Clip:");
    // Starts empty and disabled; reloadClipData fills it and installs its callback once there is a
    // motion.
    clipCombo = new nanogui::ComboBox(clipRow, {});
    clipCombo->setFontSize(kMocapFont);
    clipCombo->setFixedWidth(150);
    clipCombo->setEnabled(false);
    clipCombo->setTooltip("The motion clips of the imported file");
    // The bar sits at the view's right edge: the lists open towards the view.
    clipCombo->setSide(nanogui::Popup::Side::Left);
    mocapLabel(clipRow, "Pose:");
    poseCombo = new nanogui::ComboBox(clipRow, {"Default", "Bone"});
    poseCombo->setTooltip("Pose mode, use Bone for Tarvick FBXs");
    poseCombo->setFontSize(kMocapFont);
    poseCombo->setFixedWidth(150);
    poseCombo->setSide(nanogui::Popup::Side::Left);
    poseCombo->setCallback([this](int index) {
        if (!character || !bind) return;
        // The character and the bind must hold the same pose mode, so both are set in one step.
        // loadBindSettings copies the mode the other way, from the bind to the character.
        character->poseMode = bind->poseMode = index == 1 ? 1 : 0;
    });
    mocapLabel(clipRow, "Into:");
    targetClipLabel = mocapLabel(clipRow, "", "sans-bold");
    targetClipLabel->setColor(kYellow);
    targetClipLabel->setTooltip("The project's clip the transfer keys: the one open on the animating page");

    playbackButtonWindow = mocapWindow(root, "");
    mocapButton(gridPanel(playbackButtonWindow, 3, 5, 10), "Playback Params", 0x2692, [this] {
        showPlaybackDialog();
        // showPlaybackDialog leaves the binding window as it is, so it is hidden here to keep it
        // from standing beside the dialog.
        if (bindingWindow) bindingWindow->setVisible(false);
    });

    frameRangeDialog = mocapWindow(root, "");
    frameRangeDialog->setVisible(false);
    mocapLabel(gridPanel(frameRangeDialog, 1, 0, 5, nanogui::Alignment::Middle), "Playback Frame Ranges",
               "sans-bold");
    // Five columns give one row per range: start caption and box, end caption and box, Reset.
    nanogui::Widget* ranges = gridPanel(frameRangeDialog, 5, 0, 5);
    auto rangeLabel = [&](const std::string& caption) { mocapLabel(ranges, caption)->setFixedWidth(100); };
    rangeLabel("Char Start:");
    charStartBox = rangeBox(ranges);
    rangeLabel("Char End:");
    charEndBox = rangeBox(ranges);
    // Reset rewrites the text only; charStart and charEnd change when Ok is pressed. The values
    // come from the same global time range that Ok clamps against.
    mocapButton(ranges, "Reset", 0x25B4, [this] {
        const auto [start, end] = engine_state::getGlobalTimeRange();
        charStartBox->setValue(std::to_string(start));
        charEndBox->setValue(std::to_string(end));
    });
    rangeLabel("Mocap Start:");
    mocapStartBox = rangeBox(ranges);
    rangeLabel("Mocap End:");
    mocapEndBox = rangeBox(ranges);
    mocapButton(ranges, "Reset", 0x25B4, [this] {
        if (!character) return;
        // For a motion of 120 frames the boxes then read 1 and 120, the same span that findLoop
        // searches.
        mocapStartBox->setValue("1");
        mocapEndBox->setValue(std::to_string(character->player->getFrameCount()));
    });
    findLoopButton = mocapButton(gridPanel(frameRangeDialog, 2, 0, 1, nanogui::Alignment::Minimum), "Find Loop",
                                 0x1F501, [this] { findLoop(); });
    // The empty 290 pixel cell in the first column pushes Ok and Cancel to the right.
    nanogui::Widget* answer = gridPanel(frameRangeDialog, 3, 0, 1);
    (new nanogui::Widget(answer))->setFixedWidth(290);
    okButton = mocapButton(answer, "Ok", 0, [this] { applyPlaybackRanges(true); });
    okButton->setFixedWidth(100);
    cancelButton = mocapButton(answer, "Cancel", 0, [this] { applyPlaybackRanges(false); });
    cancelButton->setFixedWidth(100);

    bindingWindow = new nanogui::Window(root, "Target Binding");
    bindingWindow->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));
    bindingWindow->setPosition(nanogui::Vector2i(20, 250));
    bindingWindow->setVisible(false);
    nanogui::Widget* targetRow = gridPanel(bindingWindow, 4, 5, 5, nanogui::Alignment::Fill);
    mocapLabel(targetRow, "Target:");
    targetLabel = mocapLabel(targetRow, "---", "sans-bold");
    targetLabel->setFixedWidth(150);
    targetLabel->setColor(kYellow);
    mocapButton(targetRow, "<", 0, [this] { cycleBinding(false); })->setFixedWidth(30);
    mocapButton(targetRow, ">", 0, [this] { cycleBinding(true); })->setFixedWidth(30);
    nanogui::Widget* sourceRow = gridPanel(bindingWindow, 2, 2, 1, nanogui::Alignment::Fill);
    mocapLabel(sourceRow, "Source:");
    sourceLabel = mocapLabel(sourceRow, "<NONE>", "sans-bold");
    sourceLabel->setFixedWidth(150);
    nanogui::Widget* settings = gridPanel(bindingWindow, 2, 5, 1, nanogui::Alignment::Fill);
    mocapLabel(settings, "Displacement Scale:");
    displacementSlider = settingSlider(settings, 0.35f, [this](float) { saveBindSettings(); });
    mocapLabel(settings, "Rotate Scale:");
    // The bind receives twice this value, so the middle position 0.5 stands for a factor of 1.
    rotateSlider = settingSlider(settings, 0.5f, [this](float) { saveBindSettings(); });
    mocapLabel(settings, "Transfer Detail:");
    // Has no callback because the detail is not among the settings handed to the bind: runTransfer
    // reads it at the start of a run and multiplies it by 100, so a full slider passes 100.
    detailSlider = settingSlider(settings, 1.0f, nullptr);
    justRootCheckBox = new nanogui::CheckBox(settings, "Just Root Displacement");
    justRootCheckBox->setFontSize(kMocapFont);
    justRootCheckBox->setCallback([this](bool) { saveBindSettings(); });
    nanogui::Widget* edits = gridPanel(bindingWindow, 2, 5, 1, nanogui::Alignment::Fill);
    removeButton = mocapButton(edits, "Remove", 0x232B, [this] { removeBinding(); }, "Remove this binding");
    mocapButton(edits, "Remove ALL", 0xE729, [this] { removeAllBindings(); }, "Remove ALL Bindings");
    autoBindButton = mocapButton(edits, "Auto Bind", 0x1F56A, [this] { autoBind(); }, "Auto Bind with Bone Names");
    (new nanogui::Widget(edits))->setFixedWidth(80);
    nanogui::Widget* runs = gridPanel(bindingWindow, 3, 5, 1, nanogui::Alignment::Fill);
    runButton = mocapButton(
        runs, "Run", 0x25B6,
        [this] {
            // runTransfer takes a null bone as a request for all bones. Without this check, a
            // press with no target bone selected would run the whole set.
            if (meshBone* bone = getSelectedTargetBone()) runTransfer(bone);
        },
        "Run Transfer for current bone");
    runButton->setFixedWidth(100);
    runAllButton = mocapButton(
        runs, "Run ALL", 0xE715,
        [this] {
            if (bind && !bind->bindings.empty()) runTransfer(nullptr);
        },
        "Run Transfer for ALL bones");
    runAllButton->setFixedWidth(100);
    // Which animation "Clear ALL Animation" would clear is not settled; it stays without action.
    mocapButton(runs, "", 0x232B, nullptr, "Clear ALL Animation")->setEnabled(false);

    errorWindow = new nanogui::Window(root, "Failed to Transfer Data");
    errorWindow->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));
    errorWindow->setDraggable(false);
    errorWindow->setPosition(nanogui::Vector2i(20, 250));
    errorWindow->setVisible(false);
    nanogui::Widget* errors = gridPanel(errorWindow, 1, 5, 10);
    mocapLabel(errors, "The following bones do not have FK or IK Motors:");
    errorList = new nanogui::ListBox(errors, "Error Bones", "sans");
    errorList->setFixedSize(nanogui::Vector2i(300, 420));
    errorList->setFontSize(kMocapFont);
    dismissButton = mocapButton(errors, "Dismiss", 0, [this] {
        // The order matters: the first call refills the range boxes and opens the dialog, the
        // second closes it again and returns to normal mode. Swapped, the user would end up in the
        // frame-range dialog.
        showPlaybackDialog();
        showErrorWindow(false);
    });
}

// ---- Modes ----

void QVMocapModule::showMainWindows(bool show)
{
    // Covers only the bar and the playback button. The binding window is not included, so code
    // that enters another mode has to hide it separately.
    mainBarWindow->setVisible(show);
    playbackButtonWindow->setVisible(show);
}

// Enters the frame-range mode. The boxes are refilled from the ranges in force, so text left over
// from a cancelled edit is dropped.
void QVMocapModule::showPlaybackDialog()
{
    uiMode = kModeFrameRanges;
    showMainWindows(false);
    frameRangeDialog->setVisible(true);
    // Centring needs the window's size, which the layout works out, so the dialog is made visible
    // and laid out first.
    screen->performLayout();
    frameRangeDialog->center();
    errorWindow->setVisible(false);
    charStartBox->setValue(std::to_string(int(charStart)));
    charEndBox->setValue(std::to_string(int(charEnd)));
    mocapStartBox->setValue(std::to_string(int(mocapStart)));
    mocapEndBox->setValue(std::to_string(int(mocapEnd)));
}

// Ok and Cancel both return to normal mode; the ranges are touched only for Ok with a character
// loaded, as the frame count comes from its player.
void QVMocapModule::applyPlaybackRanges(bool apply)
{
    uiMode = kModeNormal;
    showMainWindows(true);
    frameRangeDialog->setVisible(false);
    errorWindow->setVisible(false);
    if (!apply || !character) return;
    const auto [first, last] = engine_state::getGlobalTimeRange();
    const int frames = character->player->getFrameCount();
    // Clamping comes before the order check. With a time range of 0 to 100, entries 40 and 250
    // become 40 and 100 and are accepted; 120 and 250 both become 100 and are refused.
    const int newCharStart = VectorUtil::clampInt(stringToInt(charStartBox->value()), first, last);
    const int newCharEnd = VectorUtil::clampInt(stringToInt(charEndBox->value()), first, last);
    const int newMocapStart = VectorUtil::clampInt(stringToInt(mocapStartBox->value()), 0, frames);
    const int newMocapEnd = VectorUtil::clampInt(stringToInt(mocapEndBox->value()), 0, frames);
    // The two ranges are judged separately, and a refused pair leaves its old range in force. This
    // keeps start below end for whatever is stored here, even if the other pair was entered
    // wrongly.
    if (newCharStart < newCharEnd) {
        charStart = float(newCharStart);
        charEnd = float(newCharEnd);
    }
    if (newMocapStart < newMocapEnd) {
        mocapStart = float(newMocapStart);
        mocapEnd = float(newMocapEnd);
    }
    // Playback restarts from the beginning, also when both pairs were refused.
    setCharacterFrame(0.0f);
}

// Switches between the error mode and normal mode. Closing leads back to the main windows, not to
// the frame-range dialog. Before it is opened, errorBones must already hold the bones to list, as
// the names are copied from it here.
void QVMocapModule::showErrorWindow(bool show)
{
    screen->performLayout();
    errorWindow->center();
    if (!show) {
        uiMode = kModeNormal;
        showMainWindows(true);
        frameRangeDialog->setVisible(false);
        errorWindow->setVisible(false);
        return;
    }
    uiMode = kModeErrors;
    showMainWindows(false);
    frameRangeDialog->setVisible(false);
    errorWindow->setVisible(true);
    bindingWindow->setVisible(false);
    // Without this, the names from the previous failed run would stay above the new ones.
    errorList->clearItems();
    for (const meshBone* bone : errorBones) errorList->addItem(bone->getName());
}

void QVMocapModule::findLoop()
{
    if (!character || !target || !bind) return;
    if (callbacks) callbacks->setBusy(true);
    const float angles[3] = {character->rotation.x, character->rotation.y, character->rotation.z};
    // The search works on the placed motion, so the character's current tracking, rotation, size
    // and yaw joint are handed to the bind first. The scales are not passed and nothing is saved
    // to the store.
    bind->setPlacementSettings(character->trackX, character->trackY, character->trackZ, angles,
                               character->yawJoint != nullptr, character->displaySize,
                               character->yawJoint ? character->yawJoint->joint : nullptr);
    const MocapUtil::loopingRange found =
        bind->computeBestLoopingFrameRange(1, character->player->getFrameCount(), 60, 5.0f);
    // The result goes into the boxes only. It becomes the playback range when the user presses Ok,
    // and Cancel discards it.
    mocapStartBox->setValue(std::to_string(found.first));
    mocapEndBox->setValue(std::to_string(found.last));
    if (callbacks) callbacks->setBusy(false);
}

// ---- Bindings ----

void QVMocapModule::refreshBindingPanel()
{
    if (!character || !target) return;
    meshBone* bone = getSelectedTargetBone();
    targetLabel->setCaption(bone ? bone->getName() : "<EMPTY>");
    removeButton->setEnabled(bone != nullptr);
    runButton->setEnabled(bone != nullptr);
    runAllButton->setEnabled(true);
    if (MocapJointEntry* joint = getSelectedJoint()) {
        // The label is filled from the joint's name on first use and kept from then on.
        // setYawJoint does the same, so it does not matter which of the two meets the joint first.
        if (joint->label.empty()) joint->label = joint->joint->name;
        sourceLabel->setCaption(joint->label);
    }
    // Each refresh that gets past the check above also writes the bind to the store, which is why
    // the methods that remove bindings make no save call of their own.
    saveBindSettings();
}

// Steps from the selected joint's entry in the binding list to the next or previous one, wrapping
// at both ends. If the selected joint has no binding, the index stays 0 and the first binding is
// chosen.
void QVMocapModule::cycleBinding(bool forward)
{
    MocapJointEntry* selected = getSelectedJoint();
    if (!selected || !bind || bind->bindings.empty()) return;
    const int count = int(bind->bindings.size());
    int index = 0;
    for (int k = 0; k < count; ++k) {
        if (bind->bindings[size_t(k)].joint != selected->joint) continue;
        // With three bindings, going forward from index 2 gives 3, which wraps to 0; going back
        // from index 0 gives -1, which wraps to 2.
        index = forward ? k + 1 : k - 1;
        if (index < 0) index = count - 1;
        if (index > count - 1) index = 0;
        break;
    }
    // The selection changes first, because getSelectedJoint on the next line must return the new
    // joint. The bones are marked before the panel asks for the selected target bone.
    selectJoint(bind->bindings[size_t(index)].joint);
    markBoundTargetBones(getSelectedJoint());
    refreshBindingPanel();
}

void QVMocapModule::removeBinding()
{
    MocapJointEntry* selected = getSelectedJoint();
    if (!selected || !bind) return;
    // Bindings are looked up by joint, so every one that uses this joint goes. The joint itself
    // stays selected, and its marks are then redone from the shortened list.
    bind->removeBindingsOfJoint(selected->joint);
    markBoundTargetBones(selected);
    refreshBindingPanel();
}

void QVMocapModule::removeAllBindings()
{
    MocapJointEntry* selected = getSelectedJoint();
    if (!selected || !bind) return;
    bind->clearBindings();
    markBoundTargetBones(selected);
    refreshBindingPanel();
}

void QVMocapModule::autoBind()
{
    if (!bind || !character || !target) return;
    for (AnimFramework::JOINT* joint : character->player->joints) {
        for (const MocapTargetBone& bone : target->bones) {
            // Names must match exactly, including case. The first target bone with the name wins
            // and ends the inner loop, so one pass binds a joint to at most one bone; joints
            // without a match are skipped.
            if (bone.bone->getName() != joint->name) continue;
            bind->addBinding(joint, bone.bone);
            break;
        }
    }
}

void QVMocapModule::setYawJoint()
{
    if (!character) return;
    // With no joint selected, the present yaw joint stays as it is.
    if (MocapJointEntry* joint = getSelectedJoint()) {
        if (joint->label.empty()) joint->label = joint->joint->name;
        yawLabel->setCaption(joint->label);
        // The character keeps a pointer to the entry, not a copy, so the entry must stay in place
        // for as long as it is the yaw joint.
        character->yawJoint = joint;
    }
    saveBindSettings();
}

void QVMocapModule::clearYawJoint()
{
    if (!character) return;
    yawLabel->setCaption("<NONE>");
    // A null yaw joint is what tells the bind that yaw tracking is off: syncBindSettings derives
    // both the flag and the joint from this pointer.
    character->yawJoint = nullptr;
    saveBindSettings();
}

// ---- Settings shared with the bind ----

void QVMocapModule::syncBindSettings()
{
    if (!bind || !character) return;
    // Copies the character's placement and the widgets' values into the bind, without writing to
    // the store. It is the counterpart of loadBindSettings, so a setting added to one usually
    // belongs in the other.
    const float angles[3] = {character->rotation.x, character->rotation.y, character->rotation.z};
    bind->setPlacementSettings(character->trackX, character->trackY, character->trackZ, angles,
                               character->yawJoint != nullptr, character->displaySize,
                               character->yawJoint ? character->yawJoint->joint : nullptr);
    bind->displacementScale = displacementSlider->value();
    // Doubles the slider's 0 to 1 into a factor of 0 to 2, and loadBindSettings halves it again.
    // Both must change together, or the value would drift with each load and save.
    bind->velScale = 2.0f * rotateSlider->value();
    bind->justRootDisplacement = justRootCheckBox->checked();
}

void QVMocapModule::saveBindSettings()
{
    if (!bind) return;
    // Without a character the sync does nothing, and the bind is stored with the values it already
    // holds.
    syncBindSettings();
    bind->saveBindToStore();
}

void QVMocapModule::loadBindSettings()
{
    if (!bind || !character) return;
    meshBone* root = bind->rootBone;
    // The restore comes first because all lines below read the bind. A saveBindSettings call
    // placed before it would put the widgets' present values into the bind and the store.
    bind->restoreBindFromStore(root, character->player.get());
    character->rotation = glm::vec3(bind->angles[0], bind->angles[1], bind->angles[2]);
    poseCombo->setSelectedIndex(bind->poseMode == 1 ? 1 : 0);
    character->poseMode = bind->poseMode;
    displacementSlider->setValue(bind->displacementScale);
    rotateSlider->setValue(bind->velScale * 0.5f);
    justRootCheckBox->setChecked(bind->justRootDisplacement);
}

void QVMocapModule::reloadClipData()
{
    targetClipLabel->setCaption(engine_state::getActiveClipName());
    // A choice of clips comes with FBX motions only; a BVH file holds one motion, named by it.
    clipCombo->setItems(character && bind ? std::vector<std::string>{removeFileExtension(getFileNameFromPath(bind->getName()))}
                                          : std::vector<std::string>{});
    clipCombo->setEnabled(false);
    // Drops the callback of the previous motion together with the clip names it holds, so a motion
    // without a choice of clips cannot trigger it.
    clipCombo->setCallback(nullptr);
    auto* fbxPlayer = character ? dynamic_cast<FBXUtils::FbxPlayer*>(character->player.get()) : nullptr;
    if (fbxPlayer && fbxPlayer->getSkeleton() && fbxPlayer->getSkeleton()->hasScene()) {
        const std::vector<std::string> names = fbxPlayer->getSkeleton()->getAnimStackNames();
        clipCombo->setItems(names);
        clipCombo->setEnabled(!names.empty());
        // The names are copied because the local list ends with this method. The player is looked
        // up again on each choice, since the character may have been replaced or removed by then.
        clipCombo->setCallback([this, names](int index) {
            auto* player = character ? dynamic_cast<FBXUtils::FbxPlayer*>(character->player.get()) : nullptr;
            if (!player || index < 0 || size_t(index) >= names.size()) return;
            // The clip has to be set first: the frame count and the pose read below are meant to
            // be those of the new clip.
            player->setAnimStack(names[size_t(index)]);
            // The frame range follows the clip chosen.
            mocapEnd = float(player->getFrameCount());
            character->frame = 0.0f;
            player->evaluateAtFrame(0.0f);
            character->updateJointSpheres();
        });
    }
    screen->performLayout();
}

// ---- Transfer ----

void QVMocapModule::runTransfer(meshBone* bone)
{
    // Transfers the motion to one target bone, or to all bound ones when bone is null. The busy
    // state ends whether or not the transfer ran.
    if (!bind || !target) return;
    if (callbacks) callbacks->setBusy(true);
    // The list decides at the end whether the error window opens, so bones from an earlier run
    // must not remain in it.
    errorBones.clear();
    // The snapshot has to be taken before the transfer changes the animation. If the transfer does
    // not run, it is discarded below so that undo gains no empty step.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    // Takes the values straight from the character and the widgets, so the run does not depend on
    // an earlier save.
    syncBindSettings();
    // The bind reads the placement with the module's display size.
    bind->placementSize = character ? character->displaySize : bind->placementSize;
    const float scale[2] = {target->scale, target->scale};
    const bool ran =
        tvk::ui_bridge::runMotionTransferLocked(*bind, int(charStart), int(charEnd), int(mocapStart),
                                                 int(mocapEnd), scale, detailSlider->value() * 100.0f, errorBones, bone);
    // A transfer that could not take the canvas changed nothing to undo.
    if (!ran)
        engine_state::discardLastUndoState(engine_state::UNDO_ANIMATION);
    else
        ++transfersRun;
    if (callbacks) callbacks->setBusy(false);
    // Depends on the list and not on whether the transfer ran, so a run that counts as done can
    // still report bones. It comes after the busy state has ended, as the window waits for the
    // user.
    if (!errorBones.empty()) showErrorWindow(true);
}
