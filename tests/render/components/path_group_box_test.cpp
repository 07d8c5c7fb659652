// The path component (curve, nodes, labels, handle lines, time marker) and the group boxes.
#include "component_canvas.h"
#include "motors/scene/mesh_path_motor.h"
#include "render/components/group_box_render_component.h"
#include "render/components/path_render_component.h"
#include "render/render_curve_entity.h"
#include "render/render_text_entity.h"
#include "state/engine_state.h"

#include <gtest/gtest.h>

namespace {

using PathAndGroups = tvk::test::componentCanvas;

} // namespace

// The first call is the plain case, with both ends included: 2 to 5 fits under the bound of 100
// and gives four frames, not three.
TEST(PathSampleFrames, EveryFrameOfTheRangeUpToTheBoundThenEvenSteps)
{
    EXPECT_EQ(pathSampleFrames(2, 5, 100), (std::vector<int>{2, 3, 4, 5}));
    // A range whose end lies before its start gives an empty list, not a descending one.
    EXPECT_TRUE(pathSampleFrames(5, 2, 100).empty());
    // About two thousand million frames against a bound of 4096: the list is thinned to the bound
    // exactly and still keeps both ends. The span times a sample index does not fit a 32-bit int,
    // so wrapped arithmetic would show here as a wrong last frame or an unsorted list.
    const std::vector<int> wide = pathSampleFrames(-1000000, 2000000000, 4096);
    ASSERT_EQ(wide.size(), 4096u);
    EXPECT_EQ(wide.front(), -1000000);
    EXPECT_EQ(wide.back(), 2000000000);
    EXPECT_TRUE(std::is_sorted(wide.begin(), wide.end()));
}

TEST_F(PathAndGroups, APathShowsItsCurveKeysLabelsHandlesAndTheFrameMarker)
{
    meshPathMotor path;
    // Knot, handle, handle, knot.
    path.setPoint(0, {-6, -3});
    path.setPoint(4, {-4, 3});
    path.setPoint(8, {2, 3});
    path.setPoint(12, {6, -2});
    auto* shown = new pathRenderComponent(game.get(), &path);
    shown->rebuild(true);
    game->addToUi(shown);
    tvk::engine_state::setGlobalTimeRange(0, 40);
    tvk::engine_state::setCurrentTime(6);
    frame();

    // One curve point per frame from the first key to the last, both included: 0 to 12 is 13.
    EXPECT_EQ(shown->curve->getPoints().size(), 13u);
    ASSERT_EQ(shown->nodes.size(), 4u);
    ASSERT_EQ(shown->labels.size(), 4u);
    ASSERT_EQ(shown->handleLines.size(), 2u);
    // The knot is an index among the keys, not a frame: key 3 is the one at frame 12. Keys 1 and 2
    // are handles, so there is one line for each.
    EXPECT_EQ(shown->handleLines[0].knot, 0);
    EXPECT_EQ(shown->handleLines[1].knot, 3);
    EXPECT_EQ(shown->labels[2]->getText(), "8");
    // The key lies at y = 3, so its label stands 0.1 above it.
    EXPECT_FLOAT_EQ(shown->labels[2]->position[1], 3.1f);
    // Marker unit 0.2: nodes held at their smallest size.
    EXPECT_FLOAT_EQ(shown->nodes[0]->size.x, 0.55f);
    EXPECT_FLOAT_EQ(shown->timeMarker->opacity, 1.0f);
    EXPECT_EQ(shown->markerTime, 6);
    tvk::test::componentCanvas::shot("components_path");

    // Starts at a value no key has, so the 8 below can only have been written by the hit test.
    int time = -1;
    EXPECT_TRUE(shown->hitTestNodes(b2Vec2(2, 3), time));
    EXPECT_EQ(time, 8);
    EXPECT_FALSE(shown->hitTestNodes(b2Vec2(0, -5), time));

    // Zoomed out to ten times the width: the knots are 1.5 marker units wide.
    setCamera(0, 0, 200, 125);
    frame();
    // The marker unit is now 2, so a knot measures 1.5 × 2 = 3.0 and has left the smallest size of
    // 0.55; the handle beside it is drawn a little smaller.
    EXPECT_FLOAT_EQ(shown->nodes[0]->size.x, 3.0f);
    EXPECT_FLOAT_EQ(shown->nodes[1]->size.x, 2.7f);

    // Outside the path's frames the marker fades and keeps its place.
    const b2Vec2 last = shown->timeMarker->position;
    // Frame 30 is inside the global range of 0 to 40 but past the last key at 12, so it is the
    // path's own range that decides.
    tvk::engine_state::setCurrentTime(30);
    frame();
    EXPECT_FLOAT_EQ(shown->timeMarker->opacity, 0.0f);
    EXPECT_FLOAT_EQ(shown->timeMarker->position.x, last.x);
}

TEST_F(PathAndGroups, ASingleKeyPathHasANodeAndLabelButNoCurveOrMarker)
{
    meshPathMotor path;
    path.setPoint(3, {1, 1});
    // Lives on the stack and is not given to the game, so the test calls update() itself instead
    // of running a frame.
    pathRenderComponent shown(game.get(), &path);
    shown.rebuild(true);
    tvk::engine_state::setCurrentTime(3);
    // The current frame is exactly the key's frame, and the marker still stays hidden: a lone key
    // gives it no curve to follow.
    shown.update();
    EXPECT_TRUE(shown.curve->getPoints().empty());
    EXPECT_FLOAT_EQ(shown.timeMarker->opacity, 0.0f);
    ASSERT_EQ(shown.nodes.size(), 1u);
    EXPECT_EQ(shown.labels[0]->getText(), "3");
    shown.show(false);
    EXPECT_FALSE(shown.nodes[0]->visible || shown.labels[0]->visible || shown.curve->visible);
}

TEST_F(PathAndGroups, GroupBoxesShowFromTheThresholdOnAndTheBandBelowIt)
{
    auto* boxes = new groupBoxRenderComponent("group_box_component", game.get());
    // Group boxes stay hidden while there are fewer groups than this. The first frame has one
    // group and the second has two.
    boxes->setThreshold(2);
    game->addToUi(boxes);
    boxes->addGroup(4, b2Vec2(-6, -4), b2Vec2(-2, 0));
    boxes->beginBand(b2Vec2(1, 1));
    // Dragged to the left of where it began, so the corners have to be sorted: the width is 1 −
    // (−1) = 2 and the centre height (1 + 4) / 2 = 2.5.
    boxes->dragBand(b2Vec2(-1, 4));
    frame();
    EXPECT_FALSE(boxes->getGroups().at(4).sprite->visible);
    EXPECT_FLOAT_EQ(boxes->band->size.x, 2.0f);
    EXPECT_FLOAT_EQ(boxes->band->position.y, 2.5f);

    boxes->endBand();
    boxes->addGroup(1, b2Vec2(0, 0), b2Vec2(5, 3));
    boxes->addGroup(4, b2Vec2(0, 0), b2Vec2(1, 1)); // an existing key keeps its box
    frame();
    const auto& four = boxes->getGroups().at(4);
    EXPECT_TRUE(four.sprite->visible);
    // The first box runs from −6 to −2, which is 4 wide; the refused second one would have given
    // 1.
    EXPECT_FLOAT_EQ(four.sprite->size.x, 4.0f);
    EXPECT_TRUE(differsFromBackground(2.5f, 1.5f));
    tvk::test::componentCanvas::shot("components_group_boxes");

    // Overlapping boxes answer the smallest key.
    boxes->setGroupBox(4, b2Vec2(-1, -1), b2Vec2(3, 3));
    frame();
    // The point (2, 2) is in both boxes, 0..5 by 0..3 and −1..3 by −1..3, so key 1 wins over key
    // 4. A point in no box answers −1.
    EXPECT_EQ(boxes->hitTestGroups(b2Vec2(2, 2)), 1);
    EXPECT_EQ(boxes->hitTestGroups(b2Vec2(-5, -5)), -1);
    // Copied out first, because the reference held in four is to the entry that removeGroup takes
    // away.
    renderBasicTextureEntity* gone = four.sprite;
    boxes->removeGroup(4);
    frame();
    EXPECT_FALSE(inManager(gone));
    boxes->clearGroups();
    EXPECT_TRUE(boxes->getGroups().empty());
}
