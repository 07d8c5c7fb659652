// The edit bars of the control-points, grid, poly, transform and soft-body deform motors
// beside the rig canvas:
// they come with their motor's editor, their controls drive the overlay and the motor, and
// finishing takes them down. Driven through the window with synthetic events.
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/timeline_view.h"
#include "app/app_test_support.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/segmented_control.h"
#include "app/motors/deform_control_pts_edit_view.h"
#include "app/motors/deform_key_edit_views.h"
#include "app/motors/deform_pbd_edit_view.h"
#include "app/motors/deform_xform_edit_view.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_install.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/deform_control_pts_render_component.h"
#include "render/components/deform_pbd_component.h"
#include "render/components/deform_points_edit_component.h"
#include "render/components/deform_xform_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "support/event_wait.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace engine_state = tvk::engine_state;

namespace {

// Checks each deform motor's edit bar by using it as a user would and reading the result from the
// motor, the overlay and the drawn picture. A test installs a motor on the arm, enters its editor,
// clicks and drags, and leaves through finish. The canvas's recompute flag ties the steps
// together: a test clears it, acts, and reads it to learn whether that action asked for a bake.
// The page count in pagesBefore has to be taken before the editor is entered, because finish
// compares the holder with it.
class CanvasDeformBars : public tvk::test::rigCanvasScaledProject {
protected:
    void TearDown() override
    {
        // The observer added by countResyncs captures this fixture, while the notification center
        // outlives it. Left registered, a resync posted during a later test would count into a
        // destroyed object.
        tvk::NotificationCenter::defaultCenter().removeObserver(this);
        rigCanvasScaledProject::TearDown();
    }

    meshRenderRegion* arm() const { return character()->getRenderCompositions().front()->getRegionsMap().at("arm"); }

    // The grid motor on the arm, its bar entered and its lattice shown; members stay null
    // from the first step that failed.
    struct gridBar {
        meshDeformGridMotor* motor = nullptr;
        DeformGridEditView* bar = nullptr;
        deformGridRenderComponent* overlay = nullptr;
    };
    // Google Test's ASSERT macros only work in functions that return void, so a failed step here
    // shows as a null member instead. Callers assert on all three members before they use any of
    // them.
    gridBar enterGridBar()
    {
        gridBar grid;
        grid.motor = dynamic_cast<meshDeformGridMotor*>(installOnArm("meshDeformGridMotor"));
        if (!grid.motor) return grid;
        // Counted before enter adds the editor's page, so finish can tell that exactly that page
        // went away again.
        pagesBefore = holder()->getTabCount();
        grid.bar = enter<DeformGridEditView>("meshDeformGridMotor");
        // Asked for only once the bar is there: the canvas has an edit overlay only while an
        // editor is open, and finish checks that it is null again afterwards.
        if (grid.bar) grid.overlay = dynamic_cast<deformGridRenderComponent*>(canvas->getDeformEditRender());
        return grid;
    }
    // The arm picked in the regions mode, given a motor of the type; the clip baked with it.
    meshDeformMotor* installOnArm(const std::string& type)
    {
        // These are EXPECTs because the function returns a value. A failed step is reported and
        // the run goes on, so the caller's cast and assertion on the returned motor are what stop
        // the test.
        EXPECT_TRUE(canvas->setRigMode(rigModes::kRegions));
        click(glm::vec2(7.5f, 0.0f));
        EXPECT_EQ(engine_state::getSelectedRegions(), std::vector<meshRenderRegion*>{arm()});
        // The install changes the motors that drawing works from, so it runs under the canvas's
        // draw lock and not in the middle of a frame.
        canvas->runUnderDrawLock([&] {
            EXPECT_TRUE(meshBoneUtil::installDeformMotor(0.0f, engine_state::getGlobalDeformMotorManager(), arm(),
                                                         &character()->getRenderCompositions().front()->getBonesMap(),
                                                         type));
        });
        // Asks for the bake that the next line draws through. Without the request the baked clip
        // would still be the one from before the motor was installed.
        canvas->setRecomputeCache(true);
        drawUntilBaked();
        return engine_state::getGlobalDeformMotorManager()->findMotorForRegion(arm());
    }
    // The editor entered as the motor panel enters it; the bar on top of the holder, placed.
    template <class Bar>
    Bar* enter(const std::string& type)
    {
        // The bar does not have to be there when this call returns, so events are processed until
        // the holder's top page is a Bar. The cast gives null for a page of another class, so a
        // wait that runs out ends in a null result, which callers assert on.
        canvas->switchToDeformEditRender(true, type);
        EXPECT_TRUE(
            tvk::test::processEventsUntil([&] { return qobject_cast<Bar*>(holder()->getTopTabSubview()); }));
        settle();
        return qobject_cast<Bar*>(holder()->getTopTabSubview());
    }
    // The bake's end hands the editing panels back on the main queue.
    void bake()
    {
        // Unlike installOnArm this sets no recompute flag: the edit made just before has to have
        // asked for the bake.
        drawUntilBaked();
        QCoreApplication::sendPostedEvents();
        drawFrame();
    }
    // The frames the canvas draws as the bar comes in; the bar has placed its controls as it
    // was laid out, before it showed.
    void settle()
    {
        // Queued work and frames alternate because either can lead to more of the other. One round
        // could leave the bar half settled, and the geometry and pictures checked next would then
        // depend on timing.
        for (int i = 0; i < 3; ++i) {
            tvk::test::runQueued();
            drawFrame();
        }
        drawFrame();
    }
    // Frames drawn after it unless the test looks at what the click asked of the canvas first.
    void clickButton(QAbstractButton* button, bool draw = true)
    {
        // A failed ASSERT here leaves only this helper and not the test that called it, so the
        // test carries on without the click having been made.
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!draw) return;
        drawFrame();
        drawFrame();
    }
    // Clicks the segment's own button instead of setting the selection in code, so the control
    // reacts as it does for a user. Segments count from 0.
    void choose(segmentedControl* control, int segment) { clickButton(control->segmentButton(segment)); }
    void showFrameOnEditor(int frame)
    {
        showFrame(frame);
        drawFrame();
    }
    // Pixels that differ between the two pictures within r pixels of the world point.
    int changedAround(const QImage& a, const QImage& b, glm::vec2 world, int r) const
    {
        // Compares a square of 2r + 1 pixels a side around the point: with r = 6 that is 13 × 13 =
        // 169 pixels, of which the tests want more than 10 changed. Pixels outside either picture
        // are skipped, so a point far off the canvas gives 0 and not an error.
        const QPoint c = at(world).toPoint();
        int changed = 0;
        for (int y = c.y() - r; y <= c.y() + r; ++y)
            for (int x = c.x() - r; x <= c.x() + r; ++x)
                if (a.valid(x, y) && b.valid(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++changed;
        return changed;
    }
    // Counts "MAIN_NOTIFY_ANIM_RESYNC_INTERPS" from here on.
    int* countResyncs()
    {
        // The returned pointer leads to the fixture's own counter, so it keeps counting after this
        // call. Tests read it just before a click and compare afterwards, which keeps earlier
        // reloads out of the result.
        tvk::NotificationCenter::defaultCenter().addObserver(
            this, [this](const tvk::Notification&) { ++resyncs; }, MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
        return &resyncs;
    }
    MotorEditHolderView* holder() const { return window->getMotorEditHolderView(); }
    KnotEditorHolderView* keyRows() const { return window->getTimelineView()->getKnotHolderView(); }
    // bakes: whether the click itself asks the canvas for a bake; unchecked when not given.
    void finish(QPushButton* done, std::optional<bool> bakes = {})
    {
        if (bakes) {
            // The flag is cleared so that only this click can raise it, and read before any frame
            // is drawn, since drawing carries out the bake and with it the request.
            canvas->setRecomputeCache(false);
            clickButton(done, false);
            EXPECT_EQ(canvas->getRecomputeCache(), *bakes);
            drawFrame();
        } else {
            clickButton(done);
        }
        // Events posted by the click are delivered and a frame drawn before the pages are counted,
        // so that work put off by the click is done by then.
        QCoreApplication::sendPostedEvents();
        drawFrame();
        EXPECT_EQ(holder()->getTabCount(), pagesBefore);
        EXPECT_EQ(holder()->getSelectedTab(), 1) << "the deform motor panel shows again";
        EXPECT_EQ(canvas->getRigMode(), rigModes::kRegions);
        EXPECT_EQ(canvas->getDeformEditRender(), nullptr);
    }
    // Gives null when the curve is of another interpolator class, since only this class offers the
    // key functions the tests call.
    static bezierPathSplineInterpolator* keyed(basicInterpolator* curve)
    {
        return dynamic_cast<bezierPathSplineInterpolator*>(curve);
    }

    int resyncs = 0;
    // The number of holder pages without an editor. enterGridBar sets it; tests that call enter
    // themselves have to set it first, or finish compares with the initial 0 or an outdated count.
    int pagesBefore = 0;
};

// The overlay reports its mode as a number whose order differs from that of the segments: "Edit"
// is segment 0 but mode 1, "Add" is segment 1 but mode 0. The test first edits points in both
// author modes, then walks through the remaining modes from a table.
TEST_F(CanvasDeformBars, TheControlPointsBarAddsSelectsAndDeletesPointsAndSwitchesTheEditorsModes)
{
    start();
    auto* motor = dynamic_cast<meshDeformControlPtsMotor*>(installOnArm("meshDeformControlPtsMotor"));
    ASSERT_NE(motor, nullptr);
    pagesBefore = holder()->getTabCount();
    auto* bar = enter<DeformControlPtsEditView>("meshDeformControlPtsMotor");
    ASSERT_NE(bar, nullptr);
    auto* overlay = dynamic_cast<deformControlPtsRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "MOTOR_EDIT_MODE");
    EXPECT_EQ(overlay->getMode(), 1) << "Author and Edit";
    EXPECT_FALSE(bar->removeBtn->isEnabled());
    EXPECT_TRUE(bar->descripText->isVisible());
    EXPECT_FALSE(bar->transformModeControl->isVisible());

    // "Add": clicks place control points, which the canvas draws.
    choose(bar->authorModeControl, 1);
    EXPECT_EQ(overlay->getMode(), 0);
    const glm::vec2 first(7.5f, 0.0f), second(11.0f, 2.0f);
    // Taken after "Add" is chosen, so the switch itself is already in the picture and only the
    // placed points can make a difference.
    const QImage empty = drawFrame();
    click(first);
    click(second);
    ASSERT_EQ(motor->getControlPts().size(), 2u);
    const QImage placed = drawFrame();
    EXPECT_GT(changedAround(empty, placed, first, 6), 10) << "the first point's circle";
    EXPECT_GT(changedAround(empty, placed, second, 6), 10);

    // "Edit": a point picked enables Delete Node, a press on nothing disables it.
    choose(bar->authorModeControl, 0);
    EXPECT_EQ(overlay->getMode(), 1);
    click(second);
    // Points are numbered in the order they were placed, so the second click's point has index 1.
    EXPECT_EQ(overlay->getSelected(), 1);
    EXPECT_TRUE(bar->removeBtn->isEnabled());
    click(glm::vec2(7.5f, 6.5f));
    EXPECT_FALSE(bar->removeBtn->isEnabled());
    // The click on nothing dropped the selection, so the point has to be picked again before it
    // can be deleted.
    click(second);
    ASSERT_TRUE(bar->removeBtn->isEnabled());
    canvas->setRecomputeCache(false);
    ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_control_pts_bar.png"));
    clickButton(bar->removeBtn, false);
    EXPECT_TRUE(canvas->getRecomputeCache());
    ASSERT_EQ(motor->getControlPts().size(), 1u);
    // The size alone would also be right if the wrong point had been deleted, so the one left is
    // compared with the first click.
    EXPECT_EQ(motor->getControlPts().front().pt, first) << "the selected one went";
    EXPECT_FALSE(bar->removeBtn->isEnabled());
    bake();
    const QImage deleted = drawFrame();
    EXPECT_GT(changedAround(placed, deleted, second, 6), 10) << "its circle is gone";

    // "Animate" starts on Translate and hands the motor to the key rows; "Author" on Edit.
    struct Step {
        segmentedControl* control;
        int segment;
        int mode;
    };
    // Each row is a control, the segment clicked and the overlay mode expected. The transform
    // segments run against the mode numbers as well: segment 2 gives mode 3 and segment 1 gives
    // mode 4.
    const Step steps[] = {{bar->mainModeControl, 1, 2},      {bar->transformModeControl, 2, 3},
                          {bar->transformModeControl, 1, 4}, {bar->mainModeControl, 0, 1},
                          {bar->authorModeControl, 1, 0},    {bar->mainModeControl, 1, 2},
                          {bar->transformModeControl, 2, 3}, {bar->mainModeControl, 0, 1}};
    for (const Step& step : steps) {
        choose(step.control, step.segment);
        EXPECT_EQ(overlay->getMode(), step.mode) << step.control->objectName().toStdString() << " " << step.segment;
        // Read from the main control and not from the table, because clicks on the other two
        // controls leave it where it was and the visibility rules have to hold after those too.
        const bool animate = bar->mainModeControl->selectedSegment() == 1;
        EXPECT_EQ(bar->transformModeControl->isVisible(), animate);
        EXPECT_EQ(bar->clearBtn->isVisible(), animate);
        EXPECT_EQ(bar->removeBtn->isVisible(), !animate);
        EXPECT_EQ(bar->authorModeControl->isVisible(), !animate);
        EXPECT_EQ(bar->descripText->isVisible(), !animate);
        EXPECT_EQ(keyRows()->getInterpolateManagers(),
                  animate ? std::vector<interpolatorManager*>{motor} : std::vector<interpolatorManager*>{});
        // Switching the main control puts the control it reveals back on its first segment. The
        // third step leaves the transform control on segment 1, and the sixth, returning to
        // "Animate", finds it on 0 with mode 2. Likewise the last step shows "Edit", although
        // "Add" was chosen before.
        if (step.control == bar->mainModeControl) {
            EXPECT_EQ((animate ? bar->transformModeControl : bar->authorModeControl)->selectedSegment(), 0);
        }
        if (step.mode == 2) {
            ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_control_pts_animate.png"));
        }
    }
    finish(bar->doneBtn);
}

// While the editor is open the motor's own flag is off, so the box alone remembers the setting,
// and finishing writes the box back to the motor. The cases are on and left on, on and turned off,
// and off from the start.
TEST_F(CanvasDeformBars, TheMotorRunsWithoutPostBindingsWhileEditedAndTheBoxSaysWhetherTheyComeBack)
{
    start();
    auto* motor = dynamic_cast<meshDeformControlPtsMotor*>(installOnArm("meshDeformControlPtsMotor"));
    ASSERT_NE(motor, nullptr);
    pagesBefore = holder()->getTabCount();
    const struct {
        bool flagBefore;
        bool turnBoxOff;
        bool flagAfter;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        // Set before the editor is entered, because the box takes its state from the motor on
        // entering. The same motor serves all cases, so each one has to replace what the last one
        // left.
        motor->setUsePostBindings(c.flagBefore);
        auto* bar = enter<DeformControlPtsEditView>("meshDeformControlPtsMotor");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->projectionBtn->isChecked(), c.flagBefore);
        EXPECT_FALSE(motor->getUsePostBindings()) << "edited and previewed without them";
        // Laid out again, the bar keeps what the box says.
        bar->resize(bar->width(), bar->height() + 20);
        settle();
        // If the layout read the motor's flag again it would find it off, and the box would lose
        // its check in the first two cases.
        EXPECT_EQ(bar->projectionBtn->isChecked(), c.flagBefore);
        if (c.turnBoxOff) clickButton(bar->projectionBtn);
        finish(bar->doneBtn);
        EXPECT_EQ(motor->getUsePostBindings(), c.flagAfter);
    }
}

TEST_F(CanvasDeformBars, TheGridBarSizesNodesRebuildsTheLatticeAndUndoesIt)
{
    start();
    auto [motor, bar, overlay] = enterGridBar();
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(bar->gridText->text(), "8");
    EXPECT_EQ(bar->nodesizeSlider->value(), 50);

    // Rows from the top, 60 apart, each starting where the formula puts a centred row.
    const int w = bar->width(), h = bar->height();
    // Half of three 100-wide columns is 150, and two gaps of 10 add 20. In a bar 600 wide the row
    // starts at 300 − 170 = 130. A row of two starts at w / 2 − 100 − 10 by the same rule.
    EXPECT_EQ(bar->getButtonsWidth(3, 100), w / 2 - 150 - 20);
    EXPECT_EQ(bar->descripLabel->geometry().topLeft(), QPoint(w / 2 - 170, 100 - 45));
    EXPECT_GE(bar->descripLabel->width(), 300) << "wider where the font needs it";
    // The second column: one column of 100 and a gap of 10 to the right of the row's start. The
    // field's bottom is 5 above the row's line at 220.
    EXPECT_EQ(bar->gridText->geometry(), QRect(w / 2 - 170 + 110, 220 - 5 - 25, 100, 25));
    EXPECT_EQ(bar->undoBtn->geometry(), QRect(w / 2 - 170, 280 - 25, 100, 25));
    // In a row of two the second column is 110 to the right of the start at w / 2 − 110, so this
    // button begins exactly at the bar's middle.
    EXPECT_EQ(bar->nextKeyBtn->geometry(), QRect(w / 2 - 100 - 10 + 110, 340 - 25, 100, 25));
    EXPECT_EQ(bar->doneBtn->geometry(), QRect(w / 2 - 78, 460 - 45, 156, 45));
    EXPECT_GT(h, 460);

    // The handles keep the canvas's 0.3 until the slider moves; then slider / 100.
    const float start = overlay->getNodeSize();
    const glm::vec2 corner(overlay->nodes.front()->position.x, overlay->nodes.front()->position.y);
    const QImage small = drawFrame();
    bar->nodesizeSlider->setValue(150);
    const QImage large = drawFrame();
    // Compared as a ratio, so the check does not depend on how the overlay scales its node size. A
    // slider at 150 means 1.5, five times the starting 0.3; at 10 it means 0.1, a third of it.
    EXPECT_NEAR(overlay->getNodeSize() / start, 1.5f / 0.3f, 1e-3f);
    EXPECT_GT(changedAround(small, large, corner, 12), 50) << "larger handles are drawn";
    ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_grid_bar.png"));
    bar->nodesizeSlider->setValue(10);
    drawFrame();
    EXPECT_NEAR(overlay->getNodeSize() / start, 0.1f / 0.3f, 1e-3f);

    // A resolution that is no number, none or under 3 makes 3 rows; each Create is one undo.
    int* resyncCount = countResyncs();
    const int rowsAtStart = motor->getGridResY();
    const struct {
        const char* text;
        int rows;
    } cases[] = {{"5", 5}, {"", 3}, {"abc", 3}, {"2", 3}, {"-4", 3}, {"4", 4}};
    // Holds the row count before the first Create and after each one: the start, then 5, 3, 3, 3,
    // 3, 4. Entry i is therefore the state that undoing click i has to bring back.
    std::vector<int> history{rowsAtStart};
    for (const auto& c : cases) {
        bar->gridText->setText(c.text);
        // Cleared for each case, so that a request left by the previous Create cannot pass for
        // this one's.
        canvas->setRecomputeCache(false);
        const int before = *resyncCount;
        clickButton(bar->createGridBtn, false);
        EXPECT_TRUE(canvas->getRecomputeCache());
        drawFrame();
        EXPECT_EQ(motor->getGridResY(), c.rows) << "\"" << c.text << "\"";
        // Checked after a frame so the overlay has had the chance to rebuild its handles. Only the
        // rows are given by the text, so the column count is taken from the motor.
        EXPECT_EQ(overlay->nodes.size(), size_t(motor->getGridResX() * motor->getGridResY()));
        EXPECT_EQ(*resyncCount, before + 1);
        history.push_back(c.rows);
    }
    // A Create that leaves the row count at 3 adds an undo step too, so there is one step per
    // click and not one per change.
    EXPECT_EQ(overlay->getUndoCount(), std::size(cases));
    // Counts down from 5 to 0: the test compares i before lowering it, so the unsigned index does
    // not wrap while it is in use. The first undo goes from 4 rows back to history[5], which is 3,
    // and the last one back to the starting count.
    for (size_t i = std::size(cases); i-- > 0;) {
        clickButton(bar->undoBtn);
        EXPECT_EQ(motor->getGridResY(), history[i]);
    }
    // Nothing left to undo: the motor stays, the key rows still reload.
    const int before = *resyncCount;
    clickButton(bar->undoBtn);
    EXPECT_EQ(motor->getGridResY(), rowsAtStart);
    EXPECT_EQ(*resyncCount, before + 1);
    finish(bar->doneBtn);

    // A new editor starts with no history.
    bar = enter<DeformGridEditView>("meshDeformGridMotor");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(dynamic_cast<deformGridRenderComponent*>(canvas->getDeformEditRender())->getUndoCount(), 0u);
    finish(bar->doneBtn);
}

TEST_F(CanvasDeformBars, DraggingSeveralLatticePointsKeysEachOfTheirCurvesAndOneUndoRestoresEveryCurve)
{
    start();
    // Widens the time range so that it includes frame 10, where the drag is going to set its keys.
    engine_state::setGlobalTimeRange(0, 40);
    auto [motor, bar, overlay] = enterGridBar();
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(overlay, nullptr);
    // Copies the points of each bezier curve under the curve's name, so two snapshots can be
    // compared as values even after the motor's curves have changed. The motor is captured by a
    // copy of its own because it comes from a structured binding.
    const auto everyCurve = [motor = motor] {
        std::map<std::string, std::vector<glm::vec2>> points;
        for (const auto& [name, curve] : motor->interpolators)
            if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve))
                points[name] = keyed->getPoints();
        return points;
    };
    showFrameOnEditor(10);
    const auto before = everyCurve();

    // A band from beside the lattice's first corner over the nearest point along each axis and
    // the one between them: four points.
    const glm::vec2 corner(overlay->nodes.front()->position.x, overlay->nodes.front()->position.y);
    glm::vec2 step(1e9f), inward(0.0f);
    // Finds the smallest offset from the corner along each axis, skipping points in the corner's
    // own row or column, whose offset there is about 0. With columns at x = 0, 2 and 4 and the
    // corner at 0, step.x becomes 2. The sum of the offsets points towards the rest of the
    // lattice.
    for (const renderBasicTextureEntity* node : overlay->nodes) {
        const glm::vec2 d = glm::vec2(node->position.x, node->position.y) - corner;
        if (std::abs(d.x) > 1e-3f) step.x = std::min(step.x, std::abs(d.x));
        if (std::abs(d.y) > 1e-3f) step.y = std::min(step.y, std::abs(d.y));
        inward += d;
    }
    // Keeps only the direction, +1 or −1 per axis, so the band works whichever corner the first
    // node is.
    inward = glm::sign(inward);
    // Runs from half a step outside the corner to 1.3 steps inside. Points at 0 and 1 step fall
    // within it and those at 2 steps do not, which makes 2 × 2 = 4.
    press(corner - 0.5f * step * inward);
    dragTo(corner + 1.3f * step * inward);
    release(corner + 1.3f * step * inward);
    drawFrame();
    ASSERT_EQ(overlay->getSelection().size(), 4u);
    // The corner is one of the selected points, so dragging it carries the whole selection and not
    // just the one point.
    press(corner);
    dragTo(corner + glm::vec2(1.0f, 1.0f));
    dragTo(corner + glm::vec2(2.0f, 1.0f));
    release(corner + glm::vec2(2.0f, 1.0f));
    bake();
    int keyedAtTen = 0;
    for (const auto& [name, curve] : motor->interpolators)
        if (auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(curve))
            keyedAtTen += keyed->hasKeyAtTime(10.0f);
    EXPECT_EQ(keyedAtTen, 8) << "x and y of each of the four points";
    EXPECT_NE(everyCurve(), before);

    clickButton(bar->undoBtn);
    EXPECT_EQ(everyCurve(), before) << "one undo: every curve as it was, keys and handles";
    // The press, both moves and the release made a single undo step, and selecting with the band
    // made none.
    EXPECT_EQ(overlay->getUndoCount(), 0u);
    finish(bar->doneBtn);
}

TEST_F(CanvasDeformBars, TheGridBarKeysBreaksDownClearsAndStepsBetweenKeyFrames)
{
    start();
    engine_state::setGlobalTimeRange(0, 40);
    auto [motor, bar, overlay] = enterGridBar();
    ASSERT_NE(motor, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(bar->getSelectedMotorKeyFrames(), std::vector<int32_t>{0});

    // The first lattice point dragged at frame 0, the pose copied.
    const glm::vec2 node(overlay->nodes.front()->position.x, overlay->nodes.front()->position.y);
    // Picks the point with a click first, so the drag that follows moves this point alone.
    click(node);
    ASSERT_EQ(overlay->getSelection(), std::vector<int>{0});
    press(node);
    dragTo(node + glm::vec2(-1.0f, -1.0f));
    dragTo(node + glm::vec2(-2.0f, -2.0f));
    release(node + glm::vec2(-2.0f, -2.0f));
    bake();
    // The x curve of the first lattice point. It holds a position and not an offset, which is why
    // the drag by −2 is expected to give node.x − 2.
    bezierPathSplineInterpolator* x0 = motor->getPtCurve(0, 0, true);
    ASSERT_NE(x0, nullptr);
    const float moved = x0->valueAt(0.0f);
    ASSERT_NEAR(moved, node.x - 2.0f, 0.05f);
    clickButton(bar->copyBtn);

    // Frame 20: the copied pose keyed there; frame 10: a breakdown of what the curves hold.
    showFrameOnEditor(20);
    // Moves frame 0 back to the undragged position behind the bar's back. A paste that read the
    // curve now would give node.x, 2 away from the copied value. Set directly on the curve, this
    // key adds no step to the undo history checked at the end.
    x0->setKey(0.0f, node.x);
    clickButton(bar->pasteBtn);
    EXPECT_NEAR(x0->valueAt(20.0f), moved, 1e-4f) << "the pose as copied, not as the curve now is";
    showFrameOnEditor(10);
    // Read before the breakdown, which has to put a key on the curve without moving it at that
    // frame.
    const float between = x0->valueAt(10.0f);
    clickButton(bar->breakDownBtn);
    EXPECT_EQ(bar->getSelectedMotorKeyFrames(), (std::vector<int32_t>{0, 10, 20}));
    EXPECT_GE(x0->findKeyPointAtTime(10.0f), 0);
    EXPECT_NEAR(x0->valueAt(10.0f), between, 1e-4f);
    bake();
    const QImage keyed10 = drawFrame();
    ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_grid_bar_keys.png"));

    // Stepping: strictly before or after, nothing past either end.
    const struct {
        int from;
        bool forward;
        int to;
    } steps[] = {{10, true, 20}, {20, true, 20}, {20, false, 10}, {5, false, 0}, {0, false, 0}, {25, false, 20}};
    // Each step sets the current frame itself, so a row does not depend on where the one before
    // ended. From 20 forward and from 0 backward there is no further key, and the time stays.
    for (const auto& s : steps) {
        showFrameOnEditor(s.from);
        clickButton(s.forward ? bar->nextKeyBtn : bar->prevKeyBtn);
        tvk::test::runQueued();
        EXPECT_EQ(engine_state::getCurrentTime(), s.to) << s.from << (s.forward ? " next" : " prev");
    }

    // Clear removes the keys at the shown frame only; on a frame without keys it changes nothing.
    showFrameOnEditor(15);
    const size_t keysBefore = x0->getKeyPointIndices().size();
    clickButton(bar->clearAnimationBtn);
    EXPECT_EQ(x0->getKeyPointIndices().size(), keysBefore);
    showFrameOnEditor(10);
    clickButton(bar->clearAnimationBtn);
    EXPECT_EQ(bar->getSelectedMotorKeyFrames(), (std::vector<int32_t>{0, 20}));
    bake();
    const QImage cleared = drawFrame();
    EXPECT_NE(keyed10, cleared) << "frame 10 now blends frames 0 and 20";

    // Each change is undone in turn: both clears (the one that found no key too), the
    // breakdown, the paste.
    const std::vector<std::vector<int32_t>> undone = {{0, 10, 20}, {0, 10, 20}, {0, 20}, {0}};
    for (const std::vector<int32_t>& frames : undone) {
        clickButton(bar->undoBtn);
        EXPECT_EQ(bar->getSelectedMotorKeyFrames(), frames);
    }
    finish(bar->doneBtn);
}

TEST_F(CanvasDeformBars, ThePolyBarHasNoGridRowAndKeysWholePosesOfItsPoints)
{
    start();
    engine_state::setGlobalTimeRange(0, 40);
    auto* motor = dynamic_cast<meshDeformPolyMotor*>(installOnArm("meshDeformPolyMotor"));
    ASSERT_NE(motor, nullptr);
    pagesBefore = holder()->getTabCount();
    auto* bar = enter<DeformPolyEditView>("meshDeformPolyMotor");
    ASSERT_NE(bar, nullptr);
    auto* overlay = dynamic_cast<deformPolyRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(bar->gridText, nullptr);
    EXPECT_EQ(bar->createGridBtn, nullptr);
    const int w = bar->width();
    EXPECT_EQ(bar->undoBtn->geometry(), QRect(w / 2 - 170, 220 - 25, 100, 25)) << "no gap for the grid row";
    // Without the grid row the rows below it move up by one spacing of 60: this button's bottom is
    // at 400 here and at 460 in the grid bar.
    EXPECT_EQ(bar->doneBtn->geometry(), QRect(w / 2 - 78, 400 - 45, 156, 45));

    // A point dragged at frame 0 and the pose copied, pasted at 10 after the point moved back.
    ASSERT_FALSE(overlay->nodes.empty());
    const glm::vec2 node(overlay->nodes.front()->position.x, overlay->nodes.front()->position.y);
    click(node);
    ASSERT_EQ(overlay->getSelection(), std::vector<int>{0});
    press(node);
    dragTo(node + glm::vec2(1.0f, 1.5f));
    release(node + glm::vec2(1.0f, 1.5f));
    bake();
    auto [curveX, curveY] = motor->getPointCurves(0);
    ASSERT_NE(keyed(curveX), nullptr);
    // These curves hold how far the point has moved from its rest place, not where it is, so a
    // drag by (1.0, 1.5) reads as those same numbers.
    const glm::vec2 offset(curveX->valueAt(0.0f), curveY->valueAt(0.0f));
    EXPECT_NEAR(offset.x, 1.0f, 0.05f);
    EXPECT_NEAR(offset.y, 1.5f, 0.05f);
    clickButton(bar->copyBtn);
    showFrameOnEditor(10);
    // An offset of 0 puts the point back at rest at frame 0, so the paste can only get the dragged
    // pose from what was copied.
    keyed(curveX)->setKey(0.0f, 0.0f);
    keyed(curveY)->setKey(0.0f, 0.0f);
    clickButton(bar->pasteBtn);
    EXPECT_NEAR(curveX->valueAt(10.0f), offset.x, 1e-4f);
    EXPECT_NEAR(curveY->valueAt(10.0f), offset.y, 1e-4f);
    EXPECT_EQ(bar->getSelectedMotorKeyFrames(), (std::vector<int32_t>{0, 10}));
    bake();
    const QImage pasted = drawFrame();
    ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_poly_bar.png"));
    clickButton(bar->undoBtn);
    EXPECT_EQ(bar->getSelectedMotorKeyFrames(), std::vector<int32_t>{0});
    bake();
    // Looks where the pasted pose had drawn the point. With the key at 10 undone, frame 10 follows
    // frame 0, whose offset was set to 0, so the point leaves that spot.
    EXPECT_GT(changedAround(pasted, drawFrame(), node + offset, 10), 10) << "the point moved back";
    finish(bar->doneBtn);
}

TEST_F(CanvasDeformBars, TheTransformBarExplainsTheOriginDragWhichKeysTheOriginAtTheShownFrame)
{
    start();
    engine_state::setGlobalTimeRange(0, 40);
    auto* motor = dynamic_cast<meshDeformXformMotor*>(installOnArm("meshDeformXformMotor"));
    ASSERT_NE(motor, nullptr);
    pagesBefore = holder()->getTabCount();
    auto* bar = enter<DeformXformEditView>("meshDeformXformMotor");
    ASSERT_NE(bar, nullptr);
    auto* overlay = dynamic_cast<deformXformRenderComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "MOTOR_EDIT_MODE");
    EXPECT_EQ(bar->descripLabel->text(), "Click & Drag to Set Origin");
    EXPECT_TRUE(bar->descripLabel->isReadOnly());
    // Both centred, their bottoms 100 and 180 below the bar's top.
    const int w = bar->width(), labelWidth = bar->descripLabel->width();
    EXPECT_GE(labelWidth, 150);
    EXPECT_EQ(bar->descripLabel->geometry(), QRect(w / 2 - labelWidth / 2, 55, labelWidth, 45));
    EXPECT_EQ(bar->doneBtn->geometry(), QRect(w / 2 - 78, 135, 156, 45));

    const auto bounds = motor->getRestBounds();
    // The pair is split into plain variables because the lambda below captures them, which C++17
    // does not allow for structured bindings.
    const auto boxMin = bounds.first, boxMax = bounds.second;
    const auto originAt = [&](float frame) { return motor->getOriginAt(boxMin, boxMax, frame); };
    // Before anything is dragged the origin is at the middle of the motor's rest bounds.
    ASSERT_LT(glm::distance(originAt(0.0f), 0.5f * (boxMin + boxMax)), 1e-3f);
    const QImage centred = drawFrame();

    // The press puts the origin under the pointer, the drag carries it; the release bakes.
    const glm::vec2 pressed(5.0f, 1.0f), target(boxMin.x + 0.3f, 0.0f);
    canvas->setRecomputeCache(false);
    press(pressed);
    EXPECT_LT(glm::distance(originAt(0.0f), pressed), 0.05f);
    dragTo(glm::vec2(3.0f, 0.5f));
    dragTo(target);
    release(target);
    EXPECT_TRUE(canvas->getRecomputeCache());
    EXPECT_LT(glm::distance(originAt(0.0f), target), 0.05f);
    bake();
    const QImage moved = drawFrame();
    EXPECT_NEAR(overlay->handle->position.x, originAt(0.0f).x, 1e-4f) << "the handle sits on the origin";
    EXPECT_GT(changedAround(centred, moved, target, 5), 20) << "the handle is drawn at the new origin";
    ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_xform_bar.png"));

    // At another frame the drag keys that frame; the first key stays.
    showFrameOnEditor(20);
    const glm::vec2 later(10.0f, -1.0f);
    // A press and release without a drag is enough to key the origin, since the press already puts
    // it under the pointer.
    click(later);
    EXPECT_LT(glm::distance(originAt(20.0f), later), 0.05f);
    EXPECT_LT(glm::distance(originAt(0.0f), target), 0.05f);
    bake();
    // The release asked for its bake when the origin was set, so leaving this editor must not ask
    // for another.
    finish(bar->doneBtn, false);
    EXPECT_LT(glm::distance(originAt(20.0f), later), 0.05f) << "nothing to commit at the end";
}

TEST_F(CanvasDeformBars, TheSoftBodyBarSetsTheBrushAndFlexibilityWhilePaintingGluesAndFreesPoints)
{
    start();
    // The type name given to the install differs from the class it creates, so the cast is what
    // confirms which motor was made.
    auto* motor = dynamic_cast<meshDeformPBDMotor*>(installOnArm("meshDeformPhysicsMotor"));
    ASSERT_NE(motor, nullptr);
    ASSERT_EQ(motor->getDeformableResolution(), 3);
    ASSERT_TRUE(motor->getConstrainedPoints().empty());
    pagesBefore = holder()->getTabCount();
    auto* bar = enter<DeformPBDEditView>("meshDeformPhysicsMotor");
    ASSERT_NE(bar, nullptr);
    auto* overlay = dynamic_cast<deformPBDComponent*>(canvas->getDeformEditRender());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "MOTOR_EDIT_MODE");

    // The motor's resolution within 2 to 16; the brush at 0.35, gluing.
    EXPECT_EQ(bar->flexibilitySlider->value(), 3);
    EXPECT_EQ(bar->flexibilitySlider->minimum(), 2);
    EXPECT_EQ(bar->flexibilitySlider->maximum(), 16);
    EXPECT_EQ(bar->glueRadiusSlider->value(), 35);
    // The slider counts in hundredths: 35 is a radius of 0.35, and its ends, 10 and 250, are 0.1
    // and 2.5.
    EXPECT_FLOAT_EQ(overlay->getBrush()->getRadius(), 0.35f);
    EXPECT_EQ(bar->glueModeControl->selectedSegment(), 0);
    EXPECT_EQ(bar->glueModeControl->labelForSegment(1), "Remove");
    EXPECT_EQ(bar->glueRadiusLabel->text(), "Radius:");
    EXPECT_EQ(bar->flexibilityLabel->text(), "Flexibility:");
    // A centred column, each control's bottom the given distance below the bar's top.
    const int w = bar->width();
    EXPECT_EQ(bar->glueRadiusLabel->geometry(), QRect(w / 2 - 40, 30 - 16, 80, 16));
    EXPECT_EQ(bar->glueRadiusSlider->geometry(), QRect(w / 2 - 75, 60 - 32, 150, 32));
    EXPECT_EQ(bar->flexibilityLabel->geometry(), QRect(w / 2 - 40, 90 - 16, 80, 16));
    EXPECT_EQ(bar->flexibilitySlider->geometry(), QRect(w / 2 - 75, 120 - 32, 150, 32));
    const QSize mode = bar->glueModeControl->size();
    // The control's size is taken as it is, and only its centring and its bottom at 150 are fixed.
    EXPECT_EQ(bar->glueModeControl->geometry(), QRect(QPoint(w / 2 - mode.width() / 2, 150 - mode.height()), mode));
    EXPECT_EQ(bar->doneBtn->geometry(), QRect(w / 2 - 78, 210 - 45, 156, 45));

    // The radius slider's ends by keyboard, then a middle value.
    QTest::keyClick(bar->glueRadiusSlider, Qt::Key_End);
    EXPECT_FLOAT_EQ(overlay->getBrush()->getRadius(), 2.5f);
    QTest::keyClick(bar->glueRadiusSlider, Qt::Key_Home);
    EXPECT_FLOAT_EQ(overlay->getBrush()->getRadius(), 0.1f);
    bar->glueRadiusSlider->setValue(150);
    EXPECT_FLOAT_EQ(overlay->getBrush()->getRadius(), 1.5f);

    // A stroke along the arm glues the points under the brush; only drags paint, and no
    // stroke asks for a bake.
    const meshRenderRegion* region = arm();
    // Gives the distance from a point's rest position to the closest of the listed drag positions,
    // not to the line between them. That matches a brush applied at each move.
    const auto nearest = [&](int point, const std::vector<glm::vec2>& along) {
        float best = 1e9f;
        for (const glm::vec2& p : along) best = std::min(best, glm::distance(region->getRestPtXY(point), p));
        return best;
    };
    // Asks the motor afresh on each call, so the same lambda serves before and after points are
    // freed.
    const auto glued = [&](int point) {
        const std::vector<int32_t> all = motor->getConstrainedPoints();
        return std::find(all.begin(), all.end(), point) != all.end();
    };
    const QPointF entered = at(glm::vec2(3.0f, 0.0f));
    QEnterEvent arrival(entered, entered, canvas->mapToGlobal(entered));
    QApplication::sendEvent(canvas, &arrival);
    canvas->setRecomputeCache(false);
    const QImage unglued = drawFrame();
    // The drag positions are 1 apart and the brush radius is 1.5, so neighbouring dabs overlap.
    // The press at x = 3 is left out of the list: a point at (3.2, 0) is 1.8 from the nearest drag
    // and has to stay free.
    const std::vector<glm::vec2> stroke = {{5.0f, 0.0f}, {6.0f, 0.0f}, {7.0f, 0.0f}};
    press(glm::vec2(3.0f, 0.0f));
    EXPECT_TRUE(motor->getConstrainedPoints().empty()) << "a press paints nothing";
    for (const glm::vec2& p : stroke) dragTo(p);
    release(stroke.back());
    EXPECT_FALSE(canvas->getRecomputeCache());
    int gluedCount = 0;
    for (int i = 0; i < region->getNumPts(); ++i) {
        const float d = nearest(i, stroke);
        // Points between 1.45 and 1.55 from the stroke are not judged. They lie so near the
        // brush's edge at 1.5 that rounding the pointer to pixels could decide either way.
        if (d < 1.45f) {
            EXPECT_TRUE(glued(i)) << i;
        }
        if (d > 1.55f) {
            EXPECT_FALSE(glued(i)) << i;
        }
        gluedCount += glued(i);
    }
    // Without this the loop would also pass for a stroke that came within reach of no point at
    // all, and taking the front of the glued list further down would have nothing to take.
    ASSERT_GT(gluedCount, 0);
    const QImage painted = drawFrame();
    EXPECT_GT(changedAround(unglued, painted, glm::vec2(6.0f, 0.0f), 10), 50) << "glued points show bright";
    ASSERT_NO_FATAL_FAILURE(saveShot(window->grab().toImage(), "canvas_soft_body_bar.png"));

    // "Remove" frees what a small brush passes over; "Glue" glues again.
    choose(bar->glueModeControl, 1);
    bar->glueRadiusSlider->setValue(50);
    const glm::vec2 gluedPoint = region->getRestPtXY(motor->getConstrainedPoints().front());
    // Starts just beside a glued point and ends on it. Since only drags paint, the press at the
    // first position is followed by a drag to that same position.
    const std::vector<glm::vec2> freeing = {gluedPoint + glm::vec2(0.0f, 0.1f), gluedPoint};
    press(freeing.front());
    for (const glm::vec2& p : freeing) dragTo(p);
    release(freeing.back());
    for (int i = 0; i < region->getNumPts(); ++i) {
        if (nearest(i, freeing) < 0.45f) {
            EXPECT_FALSE(glued(i)) << i;
        }
        // A point is known to be still glued only if it is clear of the 0.5 brush that frees and
        // was well within the 1.5 brush that glued. Points near either edge are passed over.
        if (nearest(i, freeing) > 0.55f && nearest(i, stroke) < 1.45f) {
            EXPECT_TRUE(glued(i)) << i;
        }
    }
    EXPECT_LT(int(motor->getConstrainedPoints().size()), gluedCount);
    choose(bar->glueModeControl, 0);
    press(freeing.front());
    for (const glm::vec2& p : freeing) dragTo(p);
    release(freeing.back());
    // The same path with the same radius reaches the same points, so gluing them again restores
    // the count exactly, provided none of them had been free before "Remove".
    EXPECT_EQ(int(motor->getConstrainedPoints().size()), gluedCount);

    // Flexibility writes the motor at once, without a bake.
    QTest::keyClick(bar->flexibilitySlider, Qt::Key_End);
    EXPECT_EQ(motor->getDeformableResolution(), 16);
    QTest::keyClick(bar->flexibilitySlider, Qt::Key_Home);
    EXPECT_EQ(motor->getDeformableResolution(), 2);
    bar->flexibilitySlider->setValue(6);
    EXPECT_EQ(motor->getDeformableResolution(), 6);
    EXPECT_FALSE(canvas->getRecomputeCache());

    // Finishing bakes what was painted; opened again, the bar shows the motor's resolution and
    // finishing bakes even with nothing changed.
    finish(bar->doneBtn, true);
    bake();
    EXPECT_EQ(int(motor->getConstrainedPoints().size()), gluedCount);
    bar = enter<DeformPBDEditView>("meshDeformPhysicsMotor");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->flexibilitySlider->value(), 6);
    EXPECT_EQ(motor->getDeformableResolution(), 6);
    finish(bar->doneBtn, true);
}

} // namespace
