// The path editing bar beside the rig canvas: its buttons follow the current frame, clicks
// and drags on the canvas add, pick and move nodes, the gizmos move and scale the whole path,
// knots are re-timed and removed, and finishing takes the bar down.
#include "app/app_test_support.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/segmented_control.h"
#include "app/motors/path_node_edit_view.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/holder_views.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/axis_handles.h"
#include "render/components/path_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "support/event_wait.h"

#include <QPushButton>
#include <QToolButton>

namespace engine_state = tvk::engine_state;

namespace {

class CanvasPathEdit : public tvk::test::rigCanvasScaledProject {
protected:
    void TearDown() override
    {
        engine_state::setSelectedPathMotor(nullptr);
        rigCanvasScaledProject::TearDown();
    }
    MotorEditHolderView* holder() const { return window->getMotorEditHolderView(); }
    PathNodeEditView* bar() const { return qobject_cast<PathNodeEditView*>(canvas->getPathEditView()); }

    // A selected path with knots at the frames, entered for editing; the bar shows.
    meshPathMotor* editPath(const std::vector<std::pair<int, glm::vec2>>& knots)
    {
        canvas->addPathRender(b2Vec2(knots.front().second.x, knots.front().second.y), knots.front().first);
        meshPathMotor* path = engine_state::getPathMotorManager()->getMotors().back();
        engine_state::setSelectedPathMotor(path);
        canvas->runUnderDrawLock([&] {
            for (size_t i = 1; i < knots.size(); ++i)
                canvas->addPathRenderPt(b2Vec2(knots[i].second.x, knots[i].second.y), knots[i].first);
        });
        EXPECT_TRUE(canvas->setRigMode(rigModes::kPaths));
        EXPECT_TRUE(canvas->setRigMode(rigModes::kPathEdit));
        EXPECT_TRUE(tvk::test::processEventsUntil([&] { return bar() && bar()->isVisible(); }));
        settle();
        return path;
    }
    // The frames the canvas draws as the bar comes in; the bar has placed its controls as it
    // was laid out, before it showed.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            tvk::test::runQueued();
            drawFrame();
        }
    }
    // The current frame moved, past the clip's range too.
    void moveToFrame(int frame)
    {
        engine_state::setCurrentTime(frame);
        bar()->updateUI();
    }
    glm::vec2 nodeAt(int i) const
    {
        const b2Vec2 p = canvas->getSelectedPathRender()->nodes[size_t(i)]->position;
        return glm::vec2(p.x, p.y);
    }
    static glm::vec2 at(const renderBasicTextureEntity* sprite) { return glm::vec2(sprite->position.x, sprite->position.y); }
    void drag(glm::vec2 from, glm::vec2 by)
    {
        press(from);
        dragTo(from + 0.5f * by);
        dragTo(from + by);
        release(from + by);
        drawFrame();
    }
    void chooseSegment(int segment)
    {
        QTest::mouseClick(bar()->editModeControl->segmentButton(segment), Qt::LeftButton);
        drawFrame();
        drawFrame();
    }
};

TEST_F(CanvasPathEdit, ThePointButtonsFollowTheFrameAndTheKnotsNearIt)
{
    start();
    // A clip long enough for the frames tried.
    engine_state::setGlobalTimeRange(0, 40);
    editPath({{10, {-12.0f, 0.0f}}, {30, {-6.0f, 6.0f}}});
    EXPECT_EQ(holder()->getTabType(holder()->getSelectedTab()), "PATH_EDIT_MODE");
    EXPECT_EQ(canvas->getRigMode(), rigModes::kPathEdit);

    const struct {
        int frame;
        bool add, removeAndShift;
    } cases[] = {{14, false, false}, {15, true, false}, {30, false, true}, {6, false, false},
                 {5, true, false},   {10, false, true}, {34, false, false}, {35, true, false}};
    for (const auto& c : cases) {
        moveToFrame(c.frame);
        EXPECT_EQ(bar()->addPtBtn->isEnabled(), c.add) << "frame " << c.frame;
        EXPECT_EQ(bar()->removePtBtn->isEnabled(), c.removeAndShift) << "frame " << c.frame;
        EXPECT_EQ(bar()->shiftTimeBtn->isEnabled(), c.removeAndShift) << "frame " << c.frame;
    }
    ASSERT_NO_FATAL_FAILURE(saveShot(bar()->grab().toImage(), "canvas_path_edit_bar.png"));

    // The bar follows the playback's frame changes by itself.
    engine_state::setCurrentTime(10);
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_USER_FRAME_CHANGE, nullptr);
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return bar()->removePtBtn->isEnabled(); }));

    // Without a selected path nothing is offered.
    engine_state::setSelectedPathMotor(nullptr);
    moveToFrame(15);
    EXPECT_FALSE(bar()->addPtBtn->isEnabled());
}

TEST_F(CanvasPathEdit, NodesAreAddedPickedAndDraggedAKnotWithItsHandles)
{
    start();
    meshPathMotor* path = editPath({{0, {-12.0f, 0.0f}}, {12, {0.0f, 6.0f}}});

    // "Add Point" waits for the next click, which puts a knot there at the current frame.
    moveToFrame(6);
    QTest::mouseClick(bar()->addPtBtn, Qt::LeftButton);
    ASSERT_TRUE(bar()->addPtBtn->isChecked());
    click(glm::vec2(-8.0f, 8.0f));
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(path->getTimes(), (std::vector<int>{0, 1, 4, 6, 7, 10, 12})) << "handles at 1/4 and 3/4";
    EXPECT_NEAR(path->findKnotAtTime(6)->x, -8.0f, 1e-3f);
    EXPECT_NEAR(path->findKnotAtTime(6)->y, 8.0f, 1e-3f);
    EXPECT_FALSE(bar()->addPtBtn->isChecked());
    EXPECT_FALSE(bar()->addPtBtn->isEnabled());

    // A click on a node picks it and the playback moves to its frame.
    click(nodeAt(0) + glm::vec2(0.1f, 0.0f));
    ASSERT_TRUE(bar()->hasSelectedNode());
    EXPECT_EQ(bar()->getSelectedTime(), 0);
    click(nodeAt(3));
    ASSERT_TRUE(bar()->hasSelectedNode());
    EXPECT_EQ(bar()->getSelectedTime(), 6);
    EXPECT_TRUE(tvk::test::processEventsUntil([] { return engine_state::getCurrentTime() == 6; }));

    // Dragging the knot takes its two handles along; the other keys stay.
    const std::map<int, glm::vec2> before = path->getPoints();
    drag(nodeAt(3), glm::vec2(2.0f, -1.0f));
    for (const auto& [t, p] : path->getPoints()) {
        const glm::vec2 expected = (t == 4 || t == 6 || t == 7) ? before.at(t) + glm::vec2(2.0f, -1.0f) : before.at(t);
        EXPECT_NEAR(p.x, expected.x, 1e-3f) << "frame " << t;
        EXPECT_NEAR(p.y, expected.y, 1e-3f) << "frame " << t;
    }
    // A handle moves alone.
    const std::map<int, glm::vec2> moved = path->getPoints();
    click(nodeAt(5));
    ASSERT_EQ(bar()->getSelectedTime(), 10);
    drag(nodeAt(5), glm::vec2(0.0f, 3.0f));
    EXPECT_NEAR(path->getPoints().at(10).y, moved.at(10).y + 3.0f, 1e-3f);
    for (int t : {0, 1, 4, 6, 7, 12})
        EXPECT_EQ(path->getPoints().at(t), moved.at(t)) << "frame " << t;

    // A click on empty canvas picks nothing.
    click(glm::vec2(20.0f, -15.0f));
    EXPECT_FALSE(bar()->hasSelectedNode());
    ASSERT_NO_FATAL_FAILURE(saveShot(drawFrame(), "canvas_path_edit_points.png"));
}

TEST_F(CanvasPathEdit, TheGizmosMoveAndScaleTheWholePath)
{
    start();
    meshPathMotor* path = editPath({{0, {-12.0f, 0.0f}}, {12, {0.0f, 6.0f}}});
    auto* move = dynamic_cast<simpleAxisMoveComponent*>(canvas->getPickerComponent("node_translate_component"));
    auto* scale = dynamic_cast<simpleAxisScaleComponent*>(canvas->getPickerComponent("node_scale_component"));
    ASSERT_TRUE(move && scale);

    chooseSegment(1);
    EXPECT_EQ(canvas->getPathTransformSubmode(), 12);
    EXPECT_TRUE(move->isActive());
    EXPECT_FALSE(scale->isActive());
    const glm::vec2 centre = path->getCentroid();
    EXPECT_NEAR(move->posX, centre.x, 1e-4f);
    EXPECT_NEAR(move->posY, centre.y, 1e-4f);
    ASSERT_NO_FATAL_FAILURE(saveShot(drawFrame(), "canvas_path_edit_translate.png"));

    // The centre moves both ways by a fiftieth of the pointer's travel; an arrow only along it.
    // Each arrow is grabbed towards its tip, clear of the centre knob.
    const struct {
        const char* handle;
        renderBasicTextureEntity* sprite;
        glm::vec2 towardsTip;
        glm::vec2 moved;
    } moves[] = {{"centre", move->knobCentre, {0.0f, 0.0f}, {0.2f, 0.2f}},
                 {"x arrow", move->arrowX, {0.3f, 0.0f}, {0.2f, 0.0f}},
                 {"y arrow", move->arrowY, {0.0f, 0.3f}, {0.0f, 0.2f}}};
    for (const auto& m : moves) {
        const std::map<int, glm::vec2> before = path->getPoints();
        const glm::vec2 grab = at(m.sprite) + m.towardsTip * glm::vec2(m.sprite->size.x, m.sprite->size.y);
        drag(grab, glm::vec2(10.0f, 10.0f));
        for (const auto& [t, p] : path->getPoints()) {
            EXPECT_NEAR(p.x, before.at(t).x + m.moved.x, 1e-3f) << m.handle << " frame " << t;
            EXPECT_NEAR(p.y, before.at(t).y + m.moved.y, 1e-3f) << m.handle << " frame " << t;
        }
        EXPECT_EQ(move->offsetCentre + move->offsetX + move->offsetY, 0.0f) << "released";
    }

    chooseSegment(2);
    EXPECT_FALSE(move->isActive());
    EXPECT_TRUE(scale->isActive());
    // One step of 25 to the right on the x knob scales x by 1.2 at most, about the centre.
    const glm::vec2 c = path->getCentroid();
    const std::map<int, glm::vec2> before = path->getPoints();
    press(at(scale->knobX));
    dragTo(at(scale->knobX) + glm::vec2(25.0f, 0.0f));
    EXPECT_TRUE(asksForBake([&] { release(at(scale->knobX) + glm::vec2(25.0f, 0.0f)); }))
        << "a release asks for a bake";
    for (const auto& [t, p] : path->getPoints()) {
        EXPECT_NEAR(p.x, c.x + 1.2f * (before.at(t).x - c.x), 1e-3f) << "frame " << t;
        EXPECT_NEAR(p.y, before.at(t).y, 1e-3f) << "frame " << t;
    }

    chooseSegment(0);
    EXPECT_FALSE(move->isActive());
    EXPECT_FALSE(scale->isActive());
}

TEST_F(CanvasPathEdit, KnotsAreRetimedWithinTheirNeighboursRemovedAndEditingEnds)
{
    start();
    meshPathMotor* path = editPath({{0, {-12.0f, 0.0f}}, {6, {-8.0f, 6.0f}}, {12, {0.0f, 6.0f}}});

    moveToFrame(6);
    // 5 and 7 keep the 5 frames a knot needs from its neighbours at 0 and 12; 4 does not.
    const struct {
        const char* typed;
        std::vector<int> knots;
    } shifts[] = {{"4", {0, 6, 12}}, {"7", {0, 7, 12}}};
    for (const auto& s : shifts) {
        moveToFrame(path->getKnotTimes()[1]);
        auto prompt = tvk::test::answerNextAlert("Ok", s.typed);
        QTest::mouseClick(bar()->shiftTimeBtn, Qt::LeftButton);
        ASSERT_TRUE(prompt->shown);
        EXPECT_EQ(prompt->message, "Enter New Time/Frame for Point:");
        EXPECT_EQ(path->getKnotTimes(), s.knots) << s.typed;
    }
    moveToFrame(7);
    auto cancelled = tvk::test::answerNextAlert("Cancel", "5");
    QTest::mouseClick(bar()->shiftTimeBtn, Qt::LeftButton);
    ASSERT_TRUE(cancelled->shown);
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 7, 12}));

    QTest::mouseClick(bar()->removePtBtn, Qt::LeftButton);
    EXPECT_EQ(path->getKnotTimes(), (std::vector<int>{0, 12}));
    EXPECT_FALSE(bar()->removePtBtn->isEnabled()) << "no knot at 7 any more";

    EXPECT_TRUE(asksForBake([&] { QTest::mouseClick(bar()->doneBtn, Qt::LeftButton); }));
    EXPECT_TRUE(tvk::test::processEventsUntil([&] { return !bar(); })) << "the bar is taken down";
    EXPECT_EQ(holder()->getSelectedTab(), 2);
    EXPECT_EQ(holder()->getTabType(holder()->getTabCount() - 1), "FieldTab");
    EXPECT_EQ(canvas->getRigMode(), rigModes::kPaths);
    EXPECT_EQ(canvas->getPathTransformSubmode(), 11);
}

} // namespace
