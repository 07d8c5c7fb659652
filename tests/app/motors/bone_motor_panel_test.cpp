// The bone motor panel and its install sheet through the main window: bones picked on the
// canvas, a motor type chosen in the sheet, its settings changed in the panel, cleared through
// the remove menu, with every change one undo step.
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/motors/convert_fk_window.h"
#include "app/motors/motor_edit_view.h"
#include "app/motors/motor_install_window.h"
#include "app/motors/property_inspector_view.h"
#include "document/item_visibility.h"
#include "motor_panel_fixture.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/motor_property_help.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QListWidget>
#include <QSlider>

#include <optional>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace engine_state = tvk::engine_state;

namespace {

using motorEntry = std::pair<std::string, std::vector<std::string>>;
// The motors a test finds right after startOnBones(), in the manager's order. Each of the two
// bones has a motor of its own, so picking both bones spans two motors. Tests compare motorList()
// with this list to show that a cancel, a refusal or an undo left the motors as they were.
const std::vector<motorEntry> fixtureMotors = {{"meshFKMotor", {"root"}}, {"meshRotateCycleMotor", {"arm_bone"}}};

// Tests act through clicks and keys on the real widgets, then read the outcome from engine_state,
// the motor manager and the undo count. A change only asks for a bake, so drawUntilBaked() has to
// run before a pose is read. An undo brings a new character and new motors: pointers to bones and
// motors taken before it must be looked up again.
class BoneMotorPanel : public tvk::test::motorPanelProject {
protected:
    MotorEditView* panel() const { return window->getMotorEditView(); }
    MotorInstallWindowController* sheet() const { return delegate.getMotorInstallWindowController(); }
    static meshBonesMotorManager& motors() { return *engine_state::getGlobalBonesMotorManager(); }

    // (type, bone names) of every motor, in the manager's order.
    static std::vector<motorEntry> motorList()
    {
        // Names are copied instead of pointers, so a list taken before a change can still be
        // compared once the motors themselves have been replaced.
        std::vector<motorEntry> list;
        for (meshBonesMotor* motor : motors().getMotors()) {
            std::vector<std::string> bones;
            for (meshBone* bone : motor->getBones()) bones.push_back(bone->getName());
            list.emplace_back(motor->getTypeName(), bones);
        }
        return list;
    }
    // Goes the user's way: the panel's button opens the sheet and one click on a row installs.
    // Bones must be selected beforehand, since the motor goes on the selection. A failed ASSERT
    // leaves only this helper, so the calling test runs on to its own checks.
    void installFromSheet(const std::string& type)
    {
        clickWidget(panel()->installMotorBtn);
        ASSERT_TRUE(sheet()->isVisible());
        const std::vector<std::string> types = sheet()->getTypeNames();
        // The row is looked up by type name, which relies on getTypeNames() having the same order
        // as the rows of the list. An unknown type stops here, before a click on a row past the
        // end.
        const auto row = std::find(types.begin(), types.end(), type);
        ASSERT_NE(row, types.end()) << type;
        clickRow(sheet()->motorListView, int(row - types.begin()));
    }
    // The arm's tip at each frame as the baked clip poses it.
    std::vector<glm::vec2> armTips(const std::vector<int>& frames)
    {
        // showFrame() moves the current time, so it is remembered here and restored after the
        // loop; later steps such as keying a property work at the current frame.
        const int current = engine_state::getCurrentTime();
        std::vector<glm::vec2> tips;
        for (int frame : frames) {
            showFrame(frame);
            tips.emplace_back(bone("arm_bone")->getWorldEndPt());
        }
        // The bone handles take the pose a frame later.
        showFrame(current);
        drawFrame();
        return tips;
    }
    // From the clip's second frame: a conversion reads its first frame one frame on.
    static std::vector<int> framesAcrossTheClip()
    {
        // Six frames, evenly spread from start + 1 to end, both included. Multiplying before
        // dividing keeps the integer steps even: a range of 0 to 31 gives 1, 7, 13, 19, 25 and 31.
        const auto [start, end] = engine_state::getGlobalTimeRange();
        std::vector<int> frames;
        for (int i = 0; i <= 5; ++i) frames.push_back(start + 1 + (end - start - 1) * i / 5);
        return frames;
    }
    // As close as the fitted keys follow the motion: 2% of the arm's length.
    void expectSameTips(const std::vector<glm::vec2>& tips, const std::vector<glm::vec2>& want,
                        const std::vector<int>& frames)
    {
        // The tolerance scales with the arm as it is posed now: an arm 10 units long allows a
        // distance below 0.2 at each frame.
        const float tolerance =
            0.02f * glm::distance(glm::vec2(bone("arm_bone")->getWorldStartPt()), glm::vec2(bone("arm_bone")->getWorldEndPt()));
        // Both lists need one tip per frame in the order of frames, as armTips() returns them; the
        // loop indexes them without checking their sizes.
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_LT(glm::distance(tips[i], want[i]), tolerance) << "frame " << frames[i];
    }
    // The key count of the motor's "angle" curve; 0 without one.
    static int angleKeys(meshBonesMotor* motor)
    {
        // The cast gives null for a missing curve as well as for an interpolator of another kind,
        // so both count as 0 keys.
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("angle"));
        return curve ? curve->getKeyCount() : 0;
    }
    // The item of the conversion menu, with the arm's motor selected.
    void chooseConversion(const QString& item)
    {
        // The arm is clicked even for the items that convert all motors, because the convert
        // button is disabled while no single motor is selected.
        clickCanvas(middle("arm_bone"));
        ASSERT_TRUE(panel()->convertFKMotorsBtn->isEnabled()) << panel()->typeValueLabel->text().toStdString();
        // The click that opens the menu is handed over as a function, and the item is matched by
        // its text, so the text must be the menu's exact wording.
        ASSERT_TRUE(tvk::test::chooseFromMenu([this] { clickWidget(panel()->convertFKMotorsBtn); }, item));
    }
    void undoOnce()
    {
        // There must be at least one undo step: the count is unsigned, and undos - 1 would wrap
        // round at 0. The wait below also asks for a character, because the bones can't be drawn
        // or clicked until the new one is there.
        const size_t undos = animationUndoCount();
        window->myUndo();
        ASSERT_TRUE(
            tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 1 && character(); }));
        drawUntilBaked();
        // The new character was framed whole: framed on the bones again.
        canvas->frameCameraOn(b2Vec2(-14.0f, -6.0f), b2Vec2(16.0f, 6.0f));
        drawFrame();
    }
    // Picks the entry of the row's combo box from its list, as the user does.
    void pickEntry(QComboBox* combo, const QString& label)
    {
        // The popup is a view of its own, so the click goes to its viewport, in whose coordinates
        // visualRect() answers. The label has to be one of the entries: findText() returns -1
        // otherwise, and the index made from it has no rectangle to click.
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return list->isVisible(); }));
        const QModelIndex item = list->model()->index(combo->findText(label), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(item).center());
        settle();
    }
};

TEST_F(BoneMotorPanel, TheSheetListsEveryBoneMotorTypeWithItsPictureNameAndDescription)
{
    startOnBones();
    ASSERT_EQ(holder()->getSelectedTab(), 0);
    ASSERT_EQ(holder()->getTabSubview(0), panel());
    // Laid out from its top edge.
    EXPECT_EQ(panel()->nameLabel->pos(), QPoint(5, 10));
    EXPECT_EQ(panel()->installMotorBtn->geometry(), QRect(5, 60, 156, 45));

    struct row {
        const char* type;
        const char* display;
    };
    // The rows are compared by position, in alphabetical order of the type names. A new motor type
    // needs its entry at the right place, or the rows after it no longer match.
    const std::vector<row> expected = {
        {"meshBendPhysicsMotor", "Bend Physics Motor"},   {"meshCustomCycleMotor", "Custom Cycle Motor"},
        {"meshFKMotor", "FK Motor"},                       {"meshFreeFKMotor", "Free FK Motor"},
        {"meshIKMotor", "IK Motor"},                       {"meshIKRotateMotor", "IK Rotate Motor"},
        {"meshLegMotor", "Leg Motor"},                     {"meshMoveBounceMotor", "Move Bounce Motor"},
        {"meshPathBoneMotor", "Path Bone Motor"},          {"meshPinRopePhysicsMotor", "Pin Rope Motor"},
        {"meshRotateCycleMotor", "Rotate Cycle Motor"},    {"meshSmoothBendPhysicsMotor", "Smooth Bend Physics Motor"},
        {"meshSmoothIKMotor", "Smooth IK Motor"},          {"meshSmoothIKRotateMotor", "Smooth IK Rotate Motor"},
    };
    MotorInstallWindowController& list = *sheet();
    // An ASSERT, because the loop below takes an item for each expected row and uses it without a
    // null check.
    ASSERT_EQ(list.motorListView->count(), int(expected.size()));
    ImageTextCell cell;
    for (int i = 0; i < int(expected.size()); ++i) {
        // The item's own text is the type name. The display name, description and picture are
        // derived from it by the cell functions, so they can be asked for without the sheet being
        // drawn.
        const QVariant data = list.motorListView->item(i)->text();
        EXPECT_EQ(data.toString().toStdString(), expected[i].type);
        EXPECT_EQ(list.primaryTextForCell(cell, data).toStdString(), expected[i].display);
        EXPECT_FALSE(list.secondaryTextForCell(cell, data).isEmpty()) << expected[i].type;
        EXPECT_FALSE(list.iconForCell(cell, data).isNull()) << expected[i].type;
    }
    EXPECT_EQ(list.secondaryTextForCell(cell, QString("meshIKMotor")), "Poses bones to a target point using IK.");

    // Cancel installs nothing and takes no undo step.
    const size_t undos = animationUndoCount();
    const auto before = motorList();
    clickWidget(panel()->installMotorBtn);
    ASSERT_TRUE(list.isVisible());
    // The picture comparison needs a fixed size. The resize may take effect only after events are
    // processed, hence the wait and the queued work run before the picture is taken.
    list.resize(620, 700);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return list.size() == QSize(620, 700); }));
    tvk::test::runQueued();
    // Active, its list holds the keyboard focus, drawn round the current row.
    EXPECT_TRUE(tvk::test::looksAsExpected("motor_install_window", &list));
    clickWidget(list.cancelBtn);
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_EQ(motorList(), before);
}

TEST_F(BoneMotorPanel, AnIKMotorInstalledFromTheSheetIsTunedInThePanelAndUndone)
{
    startOnBones();
    clickCanvas(middle("root"));
    // Control adds the arm to the selection; a plain click would replace the root, and the IK
    // motor needs two bones.
    clickCanvas(middle("arm_bone"), Qt::ControlModifier);
    ASSERT_EQ(engine_state::getSelectedBones().size(), 2u);
    // Two motors hold the selection: none is the selected motor.
    EXPECT_EQ(panel()->typeValueLabel->text(), "<EMPTY>");
    EXPECT_EQ(panel()->nameValueLabel->text(), "<EMPTY>");
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_FALSE(panel()->convertFKMotorsBtn->isEnabled());

    size_t undos = animationUndoCount();
    // The install runs inside asksForBake(), so the request for a new bake is looked for around
    // this one action.
    EXPECT_TRUE(asksForBake([&] { installFromSheet("meshIKMotor"); }));
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);
        // One motor now holds both bones: the root's FK motor and the arm's cycle are gone from
        // the manager instead of sharing their bones with the new motor.
        EXPECT_EQ(motorList(), (std::vector<motorEntry>{{"meshIKMotor", {"root", "arm_bone"}}}));
    EXPECT_EQ(engine_state::getSelectedBones(), std::vector<meshBone*>{bone("root")}) << "the new motor's first bone";
    // The bones outline follows the new selection and picks the motor holding it.
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), motors().getMotors().front());
    EXPECT_EQ(sheet()->getSelectedRow(), -1);
    drawUntilBaked();

    // Picking the bone selects its motor: the panel shows it with its one setting.
    clickCanvas(middle("root"));
    // The IK motor is the only one left, so front() finds it. The pointer serves until the first
    // undo below, after which the motor is looked up again.
    auto* ik = dynamic_cast<meshIKMotor*>(motors().getMotors().front());
    ASSERT_NE(ik, nullptr);
    ASSERT_EQ(engine_state::getSelectedBoneMotor(), ik);
    EXPECT_EQ(panel()->typeValueLabel->text(), "IK Motor");
    EXPECT_EQ(panel()->nameValueLabel->text().toStdString(), ik->getName());
    EXPECT_TRUE(panel()->removeMotorBtn->isEnabled());
    ASSERT_EQ(panel()->getConstantsUIList().size(), 1u);
    // This reference is used for the picks further down as well, so it counts on the panel keeping
    // its row of settings while an entry is chosen.
    const motorConstantsUI& row = panel()->getConstantsUIList().front();
    EXPECT_EQ(row.label->text(), "Valid IK Angles");
    ASSERT_NE(row.comboBox, nullptr);
    EXPECT_EQ(row.button, nullptr);
    ASSERT_EQ(row.comboBox->count(), 3);
    EXPECT_EQ(row.comboBox->itemText(0), "All");
    EXPECT_EQ(row.comboBox->itemText(1), "Positive");
    EXPECT_EQ(row.comboBox->itemText(2), "Negative");
    // The starting mode is kept for two later uses: to choose an entry that really differs, and to
    // check that undo restores it. The entries carry the mode as item data, which is compared here
    // instead of the position in the list.
    const int flip = ik->getIkFlip();
    EXPECT_EQ(row.comboBox->currentData().toInt(), flip);
    // Below, the inspector lists the motor's curves, each with its help text.
    const std::vector<propertyViews>& curves = panel()->getPropertyView()->getPropertyViews();
    EXPECT_FALSE(curves.empty());
    for (const propertyViews& curve : curves) {
        const std::string help = getMotorPropertyHelpText("meshIKMotor", curve.name);
        EXPECT_FALSE(help.empty()) << curve.name;
        EXPECT_EQ(curve.label->toolTip().toStdString(), help);
    }
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("bone_motor_panel.png", {window->grab().toImage()}, false));

    // The playback switch is kept where the canvas reads it.
    const bool shown = panel()->showBonesPlaybackCheckbox->isChecked();
    // The state was read before the click, so the check below holds whether the box started
    // checked or not.
    clickWidget(panel()->showBonesPlaybackCheckbox);
    EXPECT_EQ(engine_state::isItemVisible("main_animation", "show_playback_bones"), !shown);

    // The current entry again changes nothing and bakes nothing.
    undos = animationUndoCount();
    pickEntry(row.comboBox, row.comboBox->currentText());
    // Neither the undo count nor the recompute flag may move. Without this, merely opening the
    // list and choosing the same entry would cost the user an undo step and a bake.
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_FALSE(canvas->getRecomputeCache());

    // Another entry changes the motor in one undo step and the canvas bakes again.
    const QString other = flip == 2 ? "Positive" : "Negative";
    EXPECT_TRUE(asksForBake([&] { pickEntry(row.comboBox, other); }));
    // If the motor started at 2, "Positive" was picked and the mode becomes 1; from 0 or 1,
    // "Negative" was picked and it becomes 2. The chosen entry thus differs from the start in each
    // case.
    EXPECT_EQ(ik->getIkFlip(), flip == 2 ? 1 : 2);
    EXPECT_EQ(animationUndoCount(), undos + 1);
    drawUntilBaked();

    // A key typed into the inspector moves the IK target: the canvas bakes the arm towards it.
    const std::vector<propertyViews>& keyed = panel()->getPropertyView()->getPropertyViews();
    // The row is searched by property name, so this step doesn't depend on the order of the curves
    // in the inspector.
    const auto targetY = std::find_if(keyed.begin(), keyed.end(), [](const propertyViews& r) { return r.name == "targetY"; });
    ASSERT_NE(targetY, keyed.end());
    // The frame is shown both here and after the bake, so that the two arm ends compared below are
    // read from the clip's pose at the same frame.
    showFrame(engine_state::getCurrentTime());
    const glm::vec2 armEnd(bone("arm_bone")->getWorldEndPt());
    undos = animationUndoCount();
    QTest::mouseClick(targetY->valueField, Qt::LeftButton);
    // Selecting the old text lets the typed 8 replace it; without that, the digit would be
    // inserted into the number already there.
    targetY->valueField->selectAll();
    QTest::keyClicks(targetY->valueField, "8");
    // Only Return commits the typed text, so just that key press and the events it causes are
    // watched for the bake request.
    EXPECT_TRUE(asksForBake([&] {
        QTest::keyClick(targetY->valueField, Qt::Key_Return);
        settle();
    }));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    drawUntilBaked();
    showFrame(engine_state::getCurrentTime());
    EXPECT_GT(bone("arm_bone")->getWorldEndPt().y - armEnd.y, 1.0f) << "the arm reaches up for the target";
    EXPECT_EQ(targetY->valueField->text(), "8.000");
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("bone_motor_panel_keyed.png", {window->grab().toImage()}, false));

    // Undo brings the old mode back.
    window->myUndo();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return animationUndoCount() == undos && character(); }));
    // The first undo takes back the typed key, this one the changed mode. If the mode change left
    // 5 steps, undos was read as 5 and the key made it 6; the first undo must reach 5 and the
    // second 4.
    window->myUndo();
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return animationUndoCount() == undos - 1 && character(); }));
    auto* restored = dynamic_cast<meshIKMotor*>(motors().getMotors().front());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getIkFlip(), flip);
}

TEST_F(BoneMotorPanel, RefusedInstallsSayWhyAndChangeNoMotor)
{
    startOnBones();
    const auto before = motorList();
    clickCanvas(middle("root"));
    // Counted after the click on the root, so that only the install attempt is measured.
    const size_t undos = animationUndoCount();
    // The answer is prepared before the install, because the alert comes up as a result of the
    // click on the row. One selected bone is too few for an IK motor, which brings the alert.
    auto alert = tvk::test::answerNextAlert("OK");
    installFromSheet("meshIKMotor");
    // The alert may open only after the click has returned, so its text is read once it is known
    // to have been shown.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return alert->shown; }));
    EXPECT_EQ(alert->message, "Error installing motor");
    EXPECT_EQ(alert->informativeText, "You need at least 2 bones to install this motor!");
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(motorList(), before);
    EXPECT_EQ(animationUndoCount(), undos + 1) << "the step taken before the attempt stays";
}

TEST_F(BoneMotorPanel, TheRemoveMenuPutsFreshFKMotorsOnTheSameBones)
{
    startOnBones();
    ASSERT_EQ(motorList(), fixtureMotors);
    // Looks through the Bezier curves of each motor and passes over interpolators of other kinds.
    // A single key is allowed, since a curve with one key holds a constant value and doesn't
    // animate.
    const auto keysAtMostOne = [] {
        for (meshBonesMotor* motor : motors().getMotors())
            for (const std::string& name : motor->getInterpolatorNames())
                if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name)))
                    if (curve->getKeyCount() > 1) return false;
        return true;
    };
    // Without this check the same test at the end could pass on motors that had no animation to
    // clear.
    ASSERT_FALSE(keysAtMostOne()) << "the fixture's motors are animated";

    // The arm's cycle alone first.
    clickCanvas(middle("arm_bone"));
    ASSERT_EQ(panel()->typeValueLabel->text(), "Rotate Cycle Motor");
    size_t undos = animationUndoCount();
    ASSERT_TRUE(tvk::test::chooseFromMenu([this] { clickWidget(panel()->removeMotorBtn); },
                               "Remove/Clear Animation from Selected Motor"));
    // A cleared motor is replaced, not just removed: the arm gets an FK motor in the cycle's
    // place, and the list keeps its length and order.
    EXPECT_EQ(motorList(), (std::vector<motorEntry>{{"meshFKMotor", {"root"}}, {"meshFKMotor", {"arm_bone"}}}));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(panel()->typeValueLabel->text(), "<EMPTY>") << "the selected motor was cleared";

    // Then every motor.
    clickCanvas(middle("root"));
    // The click on the root gives the panel a selected motor again. The first clearing left none,
    // and the remove button is disabled then, also for the entry that clears all motors.
    undos = animationUndoCount();
    EXPECT_TRUE(asksForBake([this] {
        ASSERT_TRUE(tvk::test::chooseFromMenu([this] { clickWidget(panel()->removeMotorBtn); },
                                              "Remove/Clear Animation from ALL Motors"));
    }));
    EXPECT_EQ(motorList(), (std::vector<motorEntry>{{"meshFKMotor", {"root"}}, {"meshFKMotor", {"arm_bone"}}}));
    // The list of types was already the same before this step, so the key counts are what show
    // that the root's motor was cleared too.
    EXPECT_TRUE(keysAtMostOne());
    EXPECT_EQ(animationUndoCount(), undos + 1);
}

} // namespace

namespace {

TEST_F(BoneMotorPanel, ConvertingAllMotorsKeysFKMotorsThatPlayTheSameMotionInOneUndoStep)
{
    startOnBones();
    const std::vector<int> frames = framesAcrossTheClip();
    const std::vector<glm::vec2> cycled = armTips(frames);
    // A still arm would make the comparison after the conversion pass whatever the keys were. The
    // first of the six frames is compared with the fourth, near the middle of the clip.
    ASSERT_GT(glm::distance(cycled.front(), cycled[frames.size() / 2]), 0.5f) << "the arm is animated";

    // The timeline shows the cycle's curves until the conversion replaces it.
    KnotEditorHolderView* keys = window->getTimelineView()->getKnotHolderView();
    // In the fixture's order the last motor is the arm's cycle, so it is this motor's curves that
    // the timeline now holds.
    ASSERT_TRUE(keys->addInterpolateManager(motors().getMotors().back()));
    keys->createEditorViews();

    size_t undos = animationUndoCount();
    // No detail is given with this answer; the later conversion to Free FK passes one.
    auto prompt = tvk::test::answerNextAlert("Ok");
    EXPECT_TRUE(asksForBake([this] { chooseConversion("Convert ALL Motors to FK"); }));
    ASSERT_TRUE(prompt->shown);
    EXPECT_EQ(prompt->message, "Enter FK Conversion Detail ( 50 is the default, range is 1 to 100)");
    EXPECT_EQ(prompt->buttons, (std::vector<std::string>{"Ok", "Cancel"}));
    EXPECT_EQ(motorList(), (std::vector<motorEntry>{{"meshFKMotor", {"root"}}, {"meshFKMotor", {"arm_bone"}}}));
    // More than two keys means that the motion between the ends was keyed as well. A missing curve
    // would count as 0 and fail here too.
    EXPECT_GT(angleKeys(motors().getMotors().back()), 2) << "the cycle is keyed into the arm's curve";
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
    EXPECT_EQ(panel()->typeValueLabel->text(), "<EMPTY>");
    // The cycle is no longer one of the manager's motors, so the timeline must not go on holding
    // its curves.
    EXPECT_TRUE(keys->getInterpolateManagers().empty());
    drawUntilBaked();
    const std::vector<glm::vec2> keyed = armTips(frames);
    expectSameTips(keyed, cycled, frames);
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("bone_motor_panel_converted.png", {window->grab().toImage()}, false));

    // One undo brings the cycle back.
    undoOnce();
    EXPECT_EQ(motorList(), fixtureMotors);

    // Free FK converts the FK motor too; a detail past 100 converts at 100.
    undos = animationUndoCount();
    prompt = tvk::test::answerNextAlert("Ok", "250");
    chooseConversion("Convert ALL Motors to Free FK");
    ASSERT_TRUE(prompt->shown);
    EXPECT_EQ(prompt->message, "Enter Free FK Conversion Detail ( 50 is the default, range is 1 to 100)");
    // The root's motor changes type here, which the conversion to FK could not show, as it was an
    // FK motor to begin with.
    EXPECT_EQ(motorList(),
              (std::vector<motorEntry>{{"meshFreeFKMotor", {"root"}}, {"meshFreeFKMotor", {"arm_bone"}}}));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    drawUntilBaked();
    const std::vector<glm::vec2> free = armTips(frames);
    // Compared with the original cycle, not with the earlier FK result, so that the errors of two
    // conversions don't add up.
    expectSameTips(free, cycled, frames);
}

TEST_F(BoneMotorPanel, ADetailThatIsNoNumberIsRefusedAndCancelConvertsNothing)
{
    struct detailCase {
        const char* typed;
        std::optional<float> detail;
    };
    // Spaces round the number are accepted, and numbers outside the range move to its nearest end:
    // 0 and -20 give 1, 250 gives 100. Text that is only partly a number gives no value, and
    // neither do "nan" and "inf", so infinity isn't taken as 100.
    for (const detailCase& c : std::vector<detailCase>{{"50", 50.0f},
                                                       {" 7.5 ", 7.5f},
                                                       {"0", 1.0f},
                                                       {"-20", 1.0f},
                                                       {"250", 100.0f},
                                                       {"", std::nullopt},
                                                       {"fifty", std::nullopt},
                                                       {"12abc", std::nullopt},
                                                       {"nan", std::nullopt},
                                                       {"inf", std::nullopt}})
        EXPECT_EQ(MotorEditView::parseConversionDetail(c.typed), c.detail) << '"' << c.typed << '"';

    startOnBones();
    const size_t undos = animationUndoCount();
    const auto prompt = "Enter FK Conversion Detail ( 50 is the default, range is 1 to 100)";
    // Two alerts follow each other here, so both answers are prepared up front and each is tied to
    // its message: the first types "fifty" into the prompt, the second confirms the refusal.
    auto typed = tvk::test::answerNextAlert("Ok", "fifty", prompt);
    auto refusal = tvk::test::answerNextAlert("OK", QString(), "Invalid Conversion Detail");
    chooseConversion("Convert ALL Motors to FK");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return refusal->shown; }));
    EXPECT_TRUE(typed->shown);
    EXPECT_EQ(refusal->informativeText, "The detail must be a number from 1 to 100. No motor was converted.");
    EXPECT_EQ(motorList(), fixtureMotors);
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_FALSE(canvas->getRecomputeCache());

    // The typed 80 is a valid detail, so the Cancel button alone is what stops this conversion.
    auto cancelled = tvk::test::answerNextAlert("Cancel", "80", prompt);
    chooseConversion("Convert ALL Motors to FK");
    EXPECT_TRUE(cancelled->shown);
    EXPECT_EQ(motorList(), fixtureMotors);
    EXPECT_EQ(animationUndoCount(), undos);
}

TEST_F(BoneMotorPanel, TheSelectedMotorConvertsFromItsSheet)
{
    startOnBones();
    const std::vector<int> frames = framesAcrossTheClip();
    const std::vector<glm::vec2> cycled = armTips(frames);
    // The delegate hands out one sheet, which is opened twice in this test. The local name hides
    // the fixture's sheet(), the install sheet, for the rest of the test.
    ConvertFKViewController& sheet = *delegate.getConvertFKWindowController();

    // The sheet lists the motor's bones and takes no pick; Cancel changes nothing.
    size_t undos = animationUndoCount();
    chooseConversion("Convert Selected Motor to FK/Free FK");
    ASSERT_TRUE(sheet.isVisible());
    ASSERT_EQ(sheet.boneListView->count(), 1);
    EXPECT_EQ(sheet.boneListView->item(0)->text(), "arm_bone");
    // The list is there to be read: the click must leave no row selected, as the sheet converts
    // the whole motor and not chosen bones.
    clickRow(sheet.boneListView, 0);
    EXPECT_TRUE(sheet.boneListView->selectedItems().isEmpty());
    EXPECT_EQ(sheet.detailSlider->value(), 50);
    tvk::test::runQueued();
    EXPECT_TRUE(tvk::test::looksAsExpected("convert_fk_window", &sheet));
    clickWidget(sheet.cancelBtn);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(motorList(), fixtureMotors);
    EXPECT_EQ(animationUndoCount(), undos);

    // Converted to free FK at a finer detail: the root's motor stays, the arm plays as before.
    chooseConversion("Convert Selected Motor to FK/Free FK");
    ASSERT_TRUE(sheet.isVisible());
    // The click aims at the box near the left edge. A check box can be wider than its text, and a
    // click in the middle could then miss the part that reacts.
    QTest::mouseClick(sheet.freeFKCheck, Qt::LeftButton, Qt::NoModifier, QPoint(8, sheet.freeFKCheck->height() / 2));
    EXPECT_TRUE(sheet.freeFKCheck->isChecked());
    sheet.detailSlider->setFocus();
    // Page Up raises the slider by its page step. The size of that step isn't assumed, only that
    // the detail ends up above the 50 it started from.
    QTest::keyClick(sheet.detailSlider, Qt::Key_PageUp);
    EXPECT_GT(sheet.detailSlider->value(), 50);
    clickWidget(sheet.convertBtn);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(motorList(), (std::vector<motorEntry>{{"meshFKMotor", {"root"}}, {"meshFreeFKMotor", {"arm_bone"}}}));
    // The count was taken before the cancelled round, so one step more covers both rounds: the
    // cancel added nothing and the conversion added one.
    EXPECT_EQ(animationUndoCount(), undos + 1);
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
    drawUntilBaked();
    const std::vector<glm::vec2> keyed = armTips(frames);
    expectSameTips(keyed, cycled, frames);
    undoOnce();
    EXPECT_EQ(motorList(), fixtureMotors);
}

} // namespace
