// The deform motor panel and its install sheet through the main window: a region picked on the
// canvas, a deform motor installed from the sheet, one of its properties keyed in the panel's
// inspector (the canvas bakes the region anew), the region's switches, removal, undo.
#include "app/canvas/rig_modes.h"
#include "app/motors/deform_motor_edit_view.h"
#include "app/motors/deform_motor_window.h"
#include "app/motors/property_inspector_view.h"
#include "model/mesh_render_region.h"
#include "motor_panel_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/framework/motor_property_help.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/notification_names.h"
#include "support/event_wait.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace engine_state = tvk::engine_state;

namespace {

// startOnRegions() sets the two shared members: region, the region under the click, and
// clickPoint, where pickRegion() clicks. The helpers read region without a null check, so it must
// run first. After an undo the character is a new one and region no longer belongs to it; look the
// region up by name instead.
class DeformMotorPanel : public tvk::test::motorPanelProject {
protected:
    DeformMotorEditView* panel() const { return window->getDeformMotorEditView(); }
    DeformMotorWindowController* sheet() const { return delegate.getDeformMotorInstallWindowController(); }

    // The regions mode and the deform page, as the regions outline shows them, framed on the
    // first region.
    void startOnRegions()
    {
        start();
        ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
        holder()->setTab(1);
        // The first region is only a start: regionBounds() reads this member, so it has to be set
        // before the bounds are asked for. Another region may lie on top at the centre, and then
        // that one replaces it below.
        region = character()->getRenderCompositions().front()->getRegions().front();
        const auto [low, high] = regionBounds();
        canvas->frameCameraOn(b2Vec2(low.x - 1.0f, low.y - 1.0f), b2Vec2(high.x + 1.0f, high.y + 1.0f));
        drawFrame();
        // The region on top where the user clicks.
        clickPoint = 0.5f * (low + high);
        region = character()->pickRegion(clickPoint);
        ASSERT_NE(region, nullptr);
    }
    // The region's posed points' bounds.
    std::pair<glm::vec2, glm::vec2> regionBounds() const
    {
        // The limits start inverted and far out, so the first point sets both corners. A region
        // without points would return them as they are.
        glm::vec2 low(1e9f), high(-1e9f);
        const float* points = character()->getPosedPoints();
        // The character's points lie in one array of three floats each, and a region owns a run of
        // them without gaps. Only x and y are read.
        for (int p = region->getStartPtIndex(); p < region->getStartPtIndex() + region->getNumPts(); ++p) {
            const glm::vec2 point(points[3 * p], points[3 * p + 1]);
            low = glm::min(low, point);
            high = glm::max(high, point);
        }
        return {low, high};
    }
    void pickRegion()
    {
        // Clicks the same spot each time, and the check makes sure that exactly this region is
        // selected and no neighbour with it.
        clickCanvas(clickPoint);
        ASSERT_EQ(engine_state::getSelectedRegions(), std::vector<meshRenderRegion*>{region});
    }
    // The determinant of the covariance of the region's posed points: a linear map of the
    // points multiplies it by its own determinant squared, whatever the turn of the bones.
    double spread() const
    {
        const float* points = character()->getPosedPoints();
        const int first = region->getStartPtIndex(), count = region->getNumPts();
        // Subtracting the mean takes out where the region lies, so moving it doesn't change the
        // result. The sums use double, which keeps the small differences between float positions.
        glm::dvec2 mean(0.0);
        for (int p = first; p < first + count; ++p) mean += glm::dvec2(points[3 * p], points[3 * p + 1]);
        mean /= double(count);
        double xx = 0, yy = 0, xy = 0;
        for (int p = first; p < first + count; ++p) {
            const glm::dvec2 d = glm::dvec2(points[3 * p], points[3 * p + 1]) - mean;
            xx += d.x * d.x;
            yy += d.y * d.y;
            xy += d.x * d.y;
        }
        // Each covariance entry is its sum divided by count, and the determinant multiplies two
        // entries, hence the division by count squared. Doubling the width multiplies xx by 4 and
        // xy by 2, so the result grows fourfold, while a pure turn leaves it alone.
        return (xx * yy - xy * xy) / (double(count) * count);
    }
    int rowOf(const std::string& property) const
    {
        const std::vector<propertyViews>& rows = panel()->getPropertyView()->getPropertyViews();
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[std::size_t(i)].name == property) return i;
        // No row carries this property name; real rows count from 0.
        return -1;
    }

    meshRenderRegion* region = nullptr;
    glm::vec2 clickPoint{0.0f};
};

TEST_F(DeformMotorPanel, TheSheetListsTheEightDeformTypesAndNeedsARegion)
{
    startOnRegions();
    ASSERT_EQ(holder()->getTabSubview(1), panel());
    EXPECT_EQ(panel()->installMotorBtn->geometry(), QRect(5, 60, 156, 45)) << "laid out as its page showed";
    EXPECT_FALSE(panel()->installMotorBtn->isEnabled());
    // isHidden() asks about the button itself, whereas isVisible() would also be false just
    // because a parent isn't shown.
    EXPECT_TRUE(panel()->editMotorBtn->isHidden());
    EXPECT_TRUE(panel()->disableDqSwitchBtn->isHidden());

    // The order matters beyond this test: the tests below click rows by number, such as 7 for the
    // transform motor, so a new type in between shifts their rows too.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"meshDeformBlinkMotor", "Blink Motor"},         {"meshDeformCageMotor", "Cage Motor"},
        {"meshDeformControlPtsMotor", "Control Points Motor"}, {"meshDeformFlapMotor", "Flap Motor"},
        {"meshDeformGridMotor", "Grid Motor"},           {"meshDeformPhysicsMotor", "Physics Motor"},
        {"meshDeformPolyMotor", "Poly Motor"},           {"meshDeformXformMotor", "Simple Transform Motor"},
    };
    ASSERT_EQ(sheet()->motorListView->count(), int(expected.size()));
    ImageTextCell cell;
    for (int i = 0; i < int(expected.size()); ++i) {
        const QVariant data = sheet()->motorListView->item(i)->text();
        EXPECT_EQ(data.toString().toStdString(), expected[std::size_t(i)].first);
        EXPECT_EQ(sheet()->primaryTextForCell(cell, data).toStdString(), expected[std::size_t(i)].second);
        EXPECT_FALSE(sheet()->iconForCell(cell, data).isNull());
    }

    // Without a selected region a row changes nothing and the sheet stays.
    const size_t undos = animationUndoCount();
    const size_t deformCount = engine_state::getGlobalDeformMotorManager()->getMotors().size();
    // Opened directly, because the panel's install button is disabled while no region is selected.
    // The wait that follows makes sure the window is on screen before a row is clicked.
    sheet()->showSheet(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet(), tvk::test::kWaitDeadlineMs));
    clickRow(sheet()->motorListView, 0);
    EXPECT_TRUE(sheet()->isVisible());
    // Active, its list holds the keyboard focus, drawn round the current row.
    EXPECT_TRUE(tvk::test::looksAsExpected("deform_motor_window", sheet()));
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->getMotors().size(), deformCount);
    clickWidget(sheet()->cancelBtn);
    EXPECT_FALSE(sheet()->isVisible());
}

TEST_F(DeformMotorPanel, ATransformMotorIsInstalledKeyedInTheInspectorAndRemoved)
{
    startOnRegions();
    // The name is kept for the end of the test, when the undo has replaced the region object and
    // the name is the way to find its successor.
    const std::string regionName = region->getName();
    pickRegion();
    EXPECT_TRUE(panel()->installMotorBtn->isEnabled());
    // The clip's flutter motor is on it; the new motor replaces it.
    meshDeformMotor* flutter = engine_state::getGlobalDeformMotorManager()->findMotorForRegion(region);
    ASSERT_NE(flutter, nullptr);
    EXPECT_TRUE(panel()->removeMotorBtn->isEnabled());
    const size_t deformCount = engine_state::getGlobalDeformMotorManager()->getMotors().size();
    EXPECT_TRUE(panel()->disableDqSwitchBtn->isVisible());
    // The button says "disable", so it is checked exactly when the region doesn't use dual
    // quaternions.
    EXPECT_EQ(panel()->disableDqSwitchBtn->isChecked(), !region->getUseDq());

    std::vector<std::string> posts;
    // One observer collects all three notifications into a single list, so their order relative to
    // each other can be checked afterwards.
    for (const char* name : {MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE, MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                             MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE})
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [&posts](const tvk::Notification& note) { posts.push_back(note.name); }, name);
    size_t undos = animationUndoCount();
    clickWidget(panel()->installMotorBtn);
    ASSERT_TRUE(sheet()->isVisible());
    // Row 7 is the transform motor, the last in the list.
    clickRow(sheet()->motorListView, 7);
    // Observing stops right after the install, so the notifications of later clicks don't get into
    // the list.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_FALSE(sheet()->isVisible());
    EXPECT_EQ(animationUndoCount(), undos + 1);
    meshDeformMotorManager& deforms = *engine_state::getGlobalDeformMotorManager();
    meshDeformMotor* motor = deforms.findMotorForRegion(region);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getTypeName(), "meshDeformXformMotor");
    // The same count as before shows that the flutter motor was replaced: a second motor on the
    // region would make it one more.
    EXPECT_EQ(deforms.getMotors().size(), deformCount);
    EXPECT_TRUE(engine_state::getSelectedRegions().empty());
    EXPECT_EQ(engine_state::getSelectedBoneMotor(), nullptr);
    // More notifications may follow, but the first three are fixed in order: region motor, then
    // region, then bone motor. The size is asserted first because the slice below needs three
    // entries.
    ASSERT_GE(posts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(posts.begin(), posts.begin() + 3),
              (std::vector<std::string>{MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE,
                                        MAIN_NOTIFY_REGION_USER_SELECTION_CHANGE,
                                        MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE}));
    drawUntilBaked();
    showFrame(engine_state::getCurrentTime());
    // Measured on the baked pose while the new motor still has its scale of 1, and at the frame
    // keyed below, so the later ratio shows the effect of the scale alone.
    const double before = spread();

    // The region picked again shows its motor, the edit button and one inspector row per
    // curve, each with its help text.
    pickRegion();
    EXPECT_EQ(panel()->typeValueLabel->text(), "Simple Transform Motor");
    EXPECT_EQ(panel()->nameValueLabel->text().toStdString(), motor->getName());
    EXPECT_TRUE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->editMotorBtn->isVisible());
    EXPECT_TRUE(panel()->editMotorBtn->isEnabled());
    const std::vector<propertyViews>& rows = panel()->getPropertyView()->getPropertyViews();
    std::vector<std::string> names;
    for (const propertyViews& row : rows) {
        names.push_back(row.name);
        const std::string help = getMotorPropertyHelpText("meshDeformXformMotor", row.name);
        EXPECT_FALSE(help.empty()) << row.name;
        EXPECT_EQ(row.valueField->toolTip().toStdString(), help);
        EXPECT_EQ(row.label->toolTip().toStdString(), help);
        EXPECT_TRUE(row.valueField->isVisible());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"originX", "originY", "scaleX", "scaleY", "translateX", "translateY"}));
    // The row is found by name, and its field is then kept for the edits that follow.
    const int scaleRow = rowOf("scaleX");
    QLineEdit* field = rows[std::size_t(scaleRow)].valueField;
    EXPECT_EQ(field->text(), "1.000") << "the key the install made at this frame";
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("deform_motor_panel.png", {window->grab().toImage()}, false));

    // Text that is no number keys nothing.
    undos = animationUndoCount();
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, "wide");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // The refused text leaves no undo step behind, and the field goes back to the value in force
    // instead of showing "wide".
    EXPECT_EQ(animationUndoCount(), undos);
    EXPECT_EQ(field->text(), "1.000");

    // A number keys the property at this frame in one undo step; the canvas bakes it.
    field->selectAll();
    QTest::keyClicks(field, "2");
    EXPECT_TRUE(asksForBake([&] {
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }));
    EXPECT_EQ(animationUndoCount(), undos + 1);
    // The curve is read from the motor itself, so this shows that the number reached the data and
    // not just the text field.
    auto* scaleX = dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator("scaleX"));
    ASSERT_NE(scaleX, nullptr);
    EXPECT_FLOAT_EQ(scaleX->valueAt(float(engine_state::getCurrentTime())), 2.0f);
    drawUntilBaked();
    showFrame(engine_state::getCurrentTime());
    // A scale of 2 along one axis has determinant 2, and spread() grows by its square, 4. The
    // margin of 0.2 is 5 percent of that.
    EXPECT_NEAR(spread() / before, 4.0, 0.2) << "twice as wide along the motor's x";

    // The region's switches: dual quaternions off, image swapping on twice gives one motor.
    undos = animationUndoCount();
    clickWidget(panel()->disableDqSwitchBtn);
    EXPECT_TRUE(deforms.getDisableDqMap().at(region->getTagId()));
    meshUVMotorManager& uvs = *engine_state::getGlobalUVMotorManager();
    // Each click flips the switch: the first creates the region's image motor, the second removes
    // it, and the third creates one again.
    clickWidget(panel()->enableImageSwitchBtn);
    EXPECT_TRUE(region->getUseUvWarp());
    EXPECT_TRUE(panel()->configureImageSwitchBtn->isEnabled());
    ASSERT_NE(uvs.getMotorForRegion(region), nullptr);
    clickWidget(panel()->enableImageSwitchBtn);
    EXPECT_FALSE(region->getUseUvWarp());
    EXPECT_EQ(uvs.getMotorForRegion(region), nullptr);
    clickWidget(panel()->enableImageSwitchBtn);
    // Counts the list entries that are the region's motor, so an entry added twice by switching on
    // again would show up as 2.
    EXPECT_EQ(std::count_if(uvs.getMotors().begin(), uvs.getMotors().end(),
                            [&](meshUVSwapMotor* uv) { return uv == uvs.getMotorForRegion(region); }),
              1);
    // Four clicks, four steps: one for the dual quaternions and three for the image switch.
    EXPECT_EQ(animationUndoCount(), undos + 4);

    // Removing takes the motor away and unbinds the inspector.
    clickWidget(panel()->removeMotorBtn);
    // Removing leaves the region without a deform motor; the flutter motor that was replaced
    // earlier doesn't come back.
    EXPECT_EQ(deforms.findMotorForRegion(region), nullptr);
    EXPECT_FALSE(panel()->removeMotorBtn->isEnabled());
    EXPECT_TRUE(panel()->getPropertyView()->getPropertyViews().empty());
    EXPECT_EQ(animationUndoCount(), undos + 5);
    drawUntilBaked();

    // Undo brings the motor back.
    window->myUndo();
    ASSERT_TRUE(
        tvk::test::processEventsUntil([&] { return animationUndoCount() == undos + 4 && character(); }));
    // The wait above ends once the new character is there. Its region is fetched by name, because
    // the region member still points at the old character's.
    meshRenderRegion* restored = character()->getRenderCompositions().front()->getRegionsMap().at(regionName);
    meshDeformMotor* back = engine_state::getGlobalDeformMotorManager()->findMotorForRegion(restored);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTypeName(), "meshDeformXformMotor");
}

TEST_F(DeformMotorPanel, EachEditableMotorIsEditedOnItsOwnBarAndFinishedEditingReturnsToThePanel)
{
    startOnRegions();
    // The row numbers follow the sheet's list as checked in the first test; rows 0 and 3, blink
    // and flap, are left out. Each entry names the class of the bar expected for that type.
    const struct {
        int row;
        const char* type;
        const char* bar;
    } cases[] = {{1, "meshDeformCageMotor", "DeformMeanValueEditView"},
                 {2, "meshDeformControlPtsMotor", "DeformControlPtsEditView"},
                 {4, "meshDeformGridMotor", "DeformGridEditView"},
                 {5, "meshDeformPhysicsMotor", "DeformPBDEditView"},
                 {6, "meshDeformPolyMotor", "DeformPolyEditView"},
                 {7, "meshDeformXformMotor", "DeformXformEditView"}};
    for (const auto& c : cases) {
        // The region is picked twice in each round: once so that the motor has a region to go on,
        // and again after the install, which clears the selection. The new motor replaces the one
        // from the round before.
        pickRegion();
        clickWidget(panel()->installMotorBtn);
        clickRow(sheet()->motorListView, c.row);
        ASSERT_EQ(engine_state::getGlobalDeformMotorManager()->findMotorForRegion(region)->getTypeName(), c.type);
        drawUntilBaked();
        pickRegion();
        SCOPED_TRACE(c.type);
        // Taken before the edit starts, so it is also the index of the page about to be added:
        // with 2 pages, at 0 and 1, the bar arrives at 2.
        const int pages = holder()->getTabCount();

        // Counted after the install, so the one step expected below belongs to entering the edit
        // mode.
        const size_t undos = animationUndoCount();
        // The one type with extra edit options offers them beside the default edit.
        if (std::string(c.type) == "meshDeformXformMotor")
            ASSERT_TRUE(tvk::test::chooseFromMenu([&] { clickWidget(panel()->editMotorBtn); }, "Default Edit Motor"));
        else
            clickWidget(panel()->editMotorBtn);
        EXPECT_EQ(canvas->getRigMode(), rigModes::kDeformEdit);
        EXPECT_EQ(animationUndoCount(), undos + 1);
        ASSERT_EQ(holder()->getTabCount(), pages + 1) << c.type;
        QWidget* bar = holder()->getTopTabSubview();
        // The class name comes from Qt's meta object, so the bar's type can be checked without a
        // cast to each view class.
        EXPECT_STREQ(bar->metaObject()->className(), c.bar);
        EXPECT_EQ(holder()->getTabType(pages), "MOTOR_EDIT_MODE");
        EXPECT_EQ(holder()->getTabView()->currentWidget(), bar);

        // The button is found by its object name, which therefore has to be "doneBtn" on each of
        // these bars.
        clickWidget(bar->findChild<QPushButton*>("doneBtn"));
        EXPECT_EQ(holder()->getTabCount(), pages);
        // Tab 1 is the deform page. The next round needs it and the regions mode back, since it
        // begins by picking the region on the canvas and pressing that page's install button.
        EXPECT_EQ(holder()->getSelectedTab(), 1);
        EXPECT_EQ(canvas->getRigMode(), rigModes::kRegions);
    }
}

} // namespace
