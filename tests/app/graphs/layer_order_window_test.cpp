// The region ordering and event window on the "walk" clip: draw-order switches added at two
// frames, a region row dragged below another at the later switch (the canvas draws the new
// order from that frame on), switches moved and pasted as a block, and events added, renamed
// and removed.
#include "app/animate/playback_view.h"
#include "app/graphs/anim_layer_order_window.h"
#include "app/graphs/graph_window_fixture.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_events_motor.h"
#include "motors/scene/mesh_layer_motor.h"
#include "state/engine_state_undo.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/window.h"

namespace {

namespace engine_state = tvk::engine_state;

class LayerOrderWindow : public tvk::test::graphWindowProject {
protected:
    void open() { openTool("animateAnimLayerOrderItem", "AnimLayerOrderWindowController"); }
    QVLayerOrderModule* module() const { return static_cast<QVLayerOrderModule*>(toolView->getStartModule()); }

    // The button pressed, the text typed into the input window and "Ok" pressed.
    void enter(nanogui::Button* button, const std::string& title, const QString& text)
    {
        clickWidget(button);
        ASSERT_TRUE(module()->inputWindow->visible());
        EXPECT_EQ(module()->inputLabel->caption(), title);
        typeInto(module()->inputTextBox, text);
        clickWidget(module()->okButton);
        EXPECT_FALSE(module()->inputWindow->visible());
        EXPECT_EQ(module()->inputMode, 0);
    }
    std::vector<int> switchTimes() const
    {
        std::vector<int> times;
        for (const auto& motor : engine_state::getLayerMotorManager()->getMotors()) times.push_back(motor->getSwitchTime());
        std::sort(times.begin(), times.end());
        return times;
    }
    // The middle of row `row` of the i-th node (in time order), in view pixels.
    QPointF rowPoint(int node, int row, float down = 10.0f) const
    {
        const float top = float(toolView->height()) * 0.5f - module()->regionNodes.begin()->second.height * 0.5f;
        return QPointF(230.0 + 300.0 * node, top + 20.0f * float(row) + down);
    }
    void selectNode(int node) { clickAt(rowPoint(node, 0)); }
    // The runs of columns of the title bar that hold light ink, split where at least `gap`
    // columns hold none; the panel at the top right lies beyond `right`.
    static std::vector<std::pair<int, int>> titleInk(const QImage& frame, int right, int gap = 12)
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < std::min(right, frame.width()); ++x) {
            bool ink = false;
            for (int y = 0; y < 52 && !ink; ++y)
                ink = qGray(frame.pixel(x, y)) > 130;
            if (!ink) continue;
            if (!runs.empty() && x - runs.back().second <= gap)
                runs.back().second = x;
            else
                runs.emplace_back(x, x);
        }
        return runs;
    }
    QPointF titleCentre(int tab) const
    {
        const glm::vec4 box = module()->tabTitleBoxes[tab];
        return QPointF((box.x + box.z) / 2, (box.y + box.w) / 2);
    }
    // The first picture drawn after a change of time still shows the frame before. The inset
    // preview at the top left is left out: it follows a clock of its own.
    QImage settledFrame(int frame)
    {
        showFrame(frame);
        const QImage shown = drawFrame();
        return shown.copy(0, 120, shown.width(), shown.height() - 120);
    }
    // The arm swung back over the body for the whole clip, so their draw order shows.
    void swingArmOverBody()
    {
        for (meshBonesMotor* motor : engine_state::getGlobalBonesMotorManager()->getMotors()) {
            if (motor->getName() != "wave") continue;
            for (const char* curve : {"startAngle", "endAngle"}) {
                auto* angle = static_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(curve));
                angle->setKey(0.0f, 180.0f);
            }
        }
        canvas->setRecomputeCache(true);
        drawFrame();
        drawUntilBaked();
    }
};

TEST_F(LayerOrderWindow, ARowDraggedBelowAnotherChangesTheDrawOrderFromItsSwitchOn)
{
    swingArmOverBody();
    open();
    const std::vector<int> compositionOrder = {2, 3};
    // At the current frame (0), then at 6; a second switch at 6 is refused but still undoable.
    enter(module()->addRegionButton, "Add at Time:", "0");
    enter(module()->addRegionButton, "Add at Time:", "6");
    const size_t snapshots = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    enter(module()->addRegionButton, "Add at Time:", "6");
    EXPECT_EQ(switchTimes(), (std::vector<int>{0, 6}));
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), snapshots + 1);
    ASSERT_EQ(module()->regionNodes.size(), 2u);
    EXPECT_EQ(module()->regionNodes.at(6).motor->getOrder(), compositionOrder);
    EXPECT_FALSE(module()->removeRegionButton->enabled());

    const QImage before0 = settledFrame(0), before6 = settledFrame(6);
    // A click on the switch at 6 selects only it and moves the frame there.
    selectNode(1);
    EXPECT_TRUE(module()->regionNodes.at(6).selected);
    EXPECT_FALSE(module()->regionNodes.at(0).selected);
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 6; }));
    EXPECT_TRUE(module()->removeRegionButton->enabled());
    EXPECT_FALSE(module()->pasteButton->enabled());

    // A click on a row that never moves over another row changes nothing.
    const size_t beforeClick = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    clickAt(rowPoint(1, 0));
    EXPECT_EQ(module()->regionNodes.at(6).motor->getOrder(), compositionOrder);
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), beforeClick);

    // The first row's corner dropped in the lower half of the second: it goes after it.
    dragFromTo(rowPoint(1, 0), rowPoint(1, 1, 15.0f));
    const QImage tool = toolFrame();
    EXPECT_TRUE(tvk::test::displayShowsExpected("layer_order_window", toolView));
    EXPECT_EQ(module()->regionNodes.at(6).motor->getOrder(), (std::vector<int>{3, 2}));
    EXPECT_EQ(module()->regionNodes.at(0).motor->getOrder(), compositionOrder);
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), beforeClick + 1);

    const QImage after0 = settledFrame(0), after6 = settledFrame(6);
    EXPECT_EQ(after0, before0) << "before the switch the order is unchanged";
    EXPECT_NE(after6, before6) << "from the switch on the arm is drawn under the body";
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("layer_order_window", tool));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("layer_order_canvas.png", {before0, after0, before6, after6}, false));
}

TEST_F(LayerOrderWindow, SwitchesMoveAndPasteAsABlockUnlessAnotherSwitchIsInTheWay)
{
    open();
    for (const char* frame : {"10", "20", "45"}) enter(module()->addRegionButton, "Add at Time:", frame);
    ASSERT_EQ(switchTimes(), (std::vector<int>{10, 20, 45}));
    // A rectangle over the first two nodes selects both.
    const QPointF a = rowPoint(0, 0) - QPointF(100, 40), b = rowPoint(1, 1) + QPointF(10, 40);
    dragFromTo(a, b);
    ASSERT_EQ(module()->getSelectedRegionTimes(), (std::set<int>{10, 20}));

    const struct {
        const char* target;
        std::vector<int> times;
    } moves[] = {{"40", {10, 20, 45}}, {"15", {15, 25, 45}}, {"abc", {0, 10, 45}}};
    for (const auto& move : moves) {
        if (module()->getSelectedNodeCount() != 2) dragFromTo(a, b);
        enter(module()->setRegionTimeButton, "Change Time(s):", move.target);
        EXPECT_EQ(switchTimes(), move.times) << move.target;
    }

    // Copied, pasted at 20: the block lands on 20 and 30 and stays on the clipboard.
    dragFromTo(a, b);
    clickWidget(module()->copyButton);
    enter(module()->pasteButton, "Paste Time(s):", "20");
    EXPECT_EQ(switchTimes(), (std::vector<int>{0, 10, 20, 30, 45}));
    enter(module()->pasteButton, "Paste Time(s):", "40");
    EXPECT_EQ(switchTimes(), (std::vector<int>{0, 10, 20, 30, 45})) << "45 lies in the way";

    // Cut takes no snapshot.
    dragFromTo(a, b);
    const size_t snapshots = engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size();
    clickWidget(module()->cutButton);
    EXPECT_EQ(switchTimes(), (std::vector<int>{20, 30, 45}));
    EXPECT_EQ(engine_state::getUndoStates()[engine_state::UNDO_ANIMATION].size(), snapshots);

    // Zoom stops at 0.1 and is frozen while a time is being entered.
    clickWidget(module()->addRegionButton);
    scroll(-5);
    EXPECT_FLOAT_EQ(module()->zoom, 1.0f);
    clickWidget(module()->cancelButton);
    for (int i = 0; i < 20; ++i) scroll(-10);
    EXPECT_FLOAT_EQ(module()->zoom, 0.1f);
}

TEST_F(LayerOrderWindow, EventsAreAddedRenamedByASecondClickAndRemoved)
{
    open();
    // The two tab titles stand apart whichever is active (and larger); each picks its tab.
    const auto apart = [&] {
        const QImage frame = toolFrame();
        // Up to just past the second title: the buttons right of the titles are left out.
        const int right = int(module()->tabTitleBoxes[QVLayerOrderModule::eventsTab].z) + 20;
        const std::vector<std::pair<int, int>> runs = titleInk(frame, right);
        return runs.size() == 2 && runs[1].first - runs[0].second > 20;
    };
    EXPECT_TRUE(apart()) << "Regions active";
    clickAt(titleCentre(QVLayerOrderModule::eventsTab));
    ASSERT_EQ(module()->activeTab, QVLayerOrderModule::eventsTab);
    EXPECT_TRUE(apart()) << "Events active";
    clickAt(titleCentre(QVLayerOrderModule::regionsTab));
    EXPECT_EQ(module()->activeTab, QVLayerOrderModule::regionsTab);
    clickAt(titleCentre(QVLayerOrderModule::eventsTab));
    ASSERT_EQ(module()->activeTab, QVLayerOrderModule::eventsTab);
    EXPECT_TRUE(module()->eventsPanel->visible());
    EXPECT_FALSE(module()->regionsPanel->visible());

    // The clip has "step_left" at 3 and "step_right" at 9; two more at the current frame.
    window->getPlaybackView()->setTime(4);
    ASSERT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 4; }));
    clickWidget(module()->addEventButton);
    EXPECT_EQ(module()->inputTextBox->value(), "event0");
    clickWidget(module()->okButton);
    enter(module()->addEventButton, "Add Event Name:", "step");
    ASSERT_EQ(module()->eventNodes.size(), 3u);
    ASSERT_EQ(module()->eventNodes.at(4).entries.size(), 2u);
    EXPECT_FALSE(module()->removeEventButton->enabled());

    // The first click selects "step"; the second opens the rename window with its name.
    const double middle = toolView->height() * 0.5;
    const QPointF step(530, middle + 10);
    clickAt(step);
    EXPECT_EQ(module()->selectedEventIndex, 1);
    EXPECT_EQ(module()->selectedEventTime, 4);
    EXPECT_FALSE(module()->inputWindow->visible());
    EXPECT_TRUE(module()->removeEventButton->enabled());
    clickAt(step);
    ASSERT_TRUE(module()->inputWindow->visible());
    EXPECT_EQ(module()->inputLabel->caption(), "Rename Event Name:");
    EXPECT_EQ(module()->inputTextBox->value(), "step");
    typeInto(module()->inputTextBox, "stomp");
    clickWidget(module()->okButton);
    EXPECT_NE(engine_state::getEventsMotorManager()->findEvent(4, "stomp"), nullptr);
    EXPECT_EQ(engine_state::getEventsMotorManager()->findEvent(4, "step"), nullptr);
    const QImage events = toolFrame();

    // Moved to frame 9 beside "step_right", then removed there.
    clickAt(step);
    enter(module()->setEventTimeButton, "Change Time(s):", "9");
    EXPECT_NE(engine_state::getEventsMotorManager()->findEvent(9, "stomp"), nullptr);
    ASSERT_EQ(module()->eventNodes.at(9).entries.size(), 2u);
    clickAt(QPointF(830, middle + 10));
    ASSERT_EQ(module()->selectedEventTime, 9);
    clickWidget(module()->removeEventButton);
    EXPECT_EQ(engine_state::getEventsMotorManager()->findEvent(9, "stomp"), nullptr);
    EXPECT_EQ(engine_state::getEventsMotorManager()->getMotors().size(), 3u);
    EXPECT_EQ(module()->selectedEventIndex, -1);

    // A click where no entry lies moves the frame to the last event node's time.
    window->getPlaybackView()->setTime(0);
    clickAt(QPointF(900, 700));
    EXPECT_EQ(module()->selectedEventIndex, -1);
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 9; }));
    EXPECT_TRUE(tvk::test::saveScreenshotSheet("layer_order_events.png", {events}, false));
}

} // namespace
