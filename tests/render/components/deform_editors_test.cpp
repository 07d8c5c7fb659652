// The deform motors' editors driven by the canvas's mouse calls: cage, transform, soft body,
// grid and poly, checked on the curves they key.
#include "component_canvas.h"
#include "motors/deform/deform_fixture.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_deform_mean_value_motor.h"
#include "motors/deform/mesh_deform_pbd_motor.h"
#include "motors/deform/mesh_deform_poly_motor.h"
#include "motors/deform/mesh_deform_xform_motor.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_deform_control_pts_motor.h"
#include "render/components/deform_control_pts_render_component.h"
#include "render/components/deform_mean_value_render_component.h"
#include "render/components/deform_pbd_component.h"
#include "render/components/deform_points_edit_component.h"
#include "render/components/deform_xform_render_component.h"
#include "render/components/warp_render_component.h"
#include "render/render_general_triangles_entity.h"
#include "state/engine_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using glm::vec2;
using DeformEditors = tvk::test::componentCanvas;

// A 4 × 4 square region (-2..2 on both axes) with its motor installed, made the selected
// region's motor of the engine state for the editor's life.
template <class Motor> struct selectedSquare : deformtest::oneRegionMotor<Motor> {
    // Points 0 to 3 are the corners, counter-clockwise from the lower left, and point 4 is the
    // centre. The four triangles fan around the centre; the tests below rely on these indices and
    // on the side length of 4.
    selectedSquare() : deformtest::oneRegionMotor<Motor>({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {0, 0}},
                                                         {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4})
    {
        // The global state holds plain pointers into this object, so the destructor takes them
        // back before the base class and its region go. It clears the whole selection, so two of
        // these must not be alive at once.
        tvk::engine_state::setGlobalDeformMotorManager(&this->mgr);
        tvk::engine_state::getSelectedRegions().push_back(&this->region());
    }
    ~selectedSquare()
    {
        tvk::engine_state::getSelectedRegions().clear();
        tvk::engine_state::setGlobalDeformMotorManager(nullptr);
    }
    float keyAt(const std::string& curve, float frame)
    {
        // dynamic_cast turns a null pointer into null, so a missing curve and one of another type
        // both give -999, a value that fails the comparison instead of crashing the test.
        auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(this->motor->getInterpolator(curve));
        return keyed ? keyed->getPointValueAtTime(frame) : -999.0f;
    }
    bool hasKeyAt(const std::string& curve, float frame)
    {
        // Asks for a key at exactly this frame, where keyAt reads the curve's value, which keys at
        // other frames can supply too. A missing curve counts as having no key.
        auto* keyed = dynamic_cast<bezierPathSplineInterpolator*>(this->motor->getInterpolator(curve));
        return keyed && keyed->hasKeyAtTime(frame);
    }
};

} // namespace

TEST_F(DeformEditors, TheCageEditorKeysTheGrabbedNodeAtTheShownFrame)
{
    selectedSquare<meshDeformMeanValueMotor> square;
    auto* cage = new deformMeanValueRenderComponent(game.get(), game->getGameTexture("black.png"), &square.region());
    game->addToUi(cage);
    ASSERT_EQ(cage->nodes.size(), 16u);
    ASSERT_EQ(cage->edges.size(), 16u);
    EXPECT_TRUE(cage->showPreview);
    cage->currentFrame = 5;
    frame();
    // Pressing exactly on a rest point hits its node whatever the size the node is drawn at.
    const std::vector<glm::vec2>& rest = square.motor->getRestCage();
    // The last edge closes the chain; nodes are raised to 0.35 at this zoom (unit 0.2).
    EXPECT_NEAR(cage->edges[15]->position.x, 0.5f * (rest[15].x + rest[0].x), 1e-5f);
    EXPECT_FLOAT_EQ(cage->nodes[3]->size.x, 0.35f);

    cage->onMouse(gesturePhase::press, false, false, rest[3].x, rest[3].y);
    EXPECT_EQ(cage->getSelectedNode(), 3);
    cage->onMouse(gesturePhase::drag, false, false, 3.0f, 4.0f);
    // The second drag replaces the key that the first one set at frame 5. The curves store the
    // pointer's position itself, so the result is (3.5, 4.5) and not a sum of movements.
    cage->onMouse(gesturePhase::drag, false, false, 3.5f, 4.5f);
    EXPECT_FLOAT_EQ(square.keyAt(meshDeformMeanValueMotor::pointCurveName(3, true), 5), 3.5f);
    EXPECT_FLOAT_EQ(square.keyAt(meshDeformMeanValueMotor::pointCurveName(3, false), 5), 4.5f);
    frame();
    EXPECT_FLOAT_EQ(cage->nodes[3]->position.x, 3.5f);
    tvk::test::componentCanvas::shot("components_cage_editor");
    cage->onMouse(gesturePhase::release, false, false, 3.5f, 4.5f);
    EXPECT_EQ(cage->getSelectedNode(), -1);
    // A press on nothing grabs nothing; the drag then keys nothing.
    cage->onMouse(gesturePhase::press, false, false, 8.0f, -5.0f);
    cage->onMouse(gesturePhase::drag, false, false, 9.0f, -5.0f);
    EXPECT_EQ(cage->getSelectedNode(), -1);
    // The update in this frame deletes the editor while its motor still exists; cage must not be
    // used afterwards.
    cage->markedForRemoval = true;
    frame();
}

TEST_F(DeformEditors, TheTransformHandleJumpsToThePointerAndKeepsItsScreenSize)
{
    selectedSquare<meshDeformXformMotor> square;
    auto* xform = new deformXformRenderComponent(game.get(), game->getGameTexture("black.png"), &square.region());
    game->addToUi(xform);
    xform->currentFrame = 0;
    xform->onMouse(gesturePhase::press, false, false, 1.0f, -1.0f);
    // The origin is keyed as a fraction of the region's box, not in world units: x = (1 + 2) / 4 =
    // 0.75 and y = (-1 + 2) / 4 = 0.25.
    EXPECT_FLOAT_EQ(square.keyAt("originX", 0), 0.75f);
    EXPECT_FLOAT_EQ(square.keyAt("originY", 0), 0.25f);
    frame();
    // The fraction is mapped back to the world for drawing: -2 + 0.75 × 4 = 1.
    EXPECT_FLOAT_EQ(xform->handle->position.x, 1.0f);
    // The handle takes 5% of the mean of the view's width and height, here 0.8125 world units. It
    // grows with the visible area, which keeps it the same size on screen.
    EXPECT_FLOAT_EQ(xform->handle->size.x, (20.0f + 12.5f) * 0.5f * 0.05f);
    EXPECT_FLOAT_EQ(xform->handle->rotation, 0.1f);
    // Had the release keyed its position, x = 0 would have changed originX to (0 + 2) / 4 = 0.5.
    xform->onMouse(gesturePhase::release, false, false, 0.0f, 0.0f); // releases key nothing
    EXPECT_FLOAT_EQ(square.keyAt("originX", 0), 0.75f);
}

TEST_F(DeformEditors, TheSoftBodyBrushGluesOrFreesPointsOnlyWhileDragging)
{
    selectedSquare<meshDeformPBDMotor> square;
    auto* soft = new deformPBDComponent(game.get(), game->getGameTexture("black.png"),
                                        game->getGameTexture("line-block.png"), &square.region());
    game->addToUi(soft);
    EXPECT_TRUE(soft->isSoftBodyEditor());
    EXPECT_FALSE(soft->showPreview);
    soft->setBrushRadius(1.0f);
    soft->onMouse(gesturePhase::press, false, false, 2.0f, 2.0f); // a click paints nothing
    EXPECT_TRUE(square.motor->getConstrainedPoints().empty());
    soft->onMouse(gesturePhase::drag, false, false, 2.0f, 2.0f);
    // The centre point is about 0.71 from (0.5, 0.5), inside the brush radius of 1, while the
    // nearest corner is about 2.12 away. This drag therefore adds point 4 alone to the corner
    // glued by the drag before it.
    soft->onMouse(gesturePhase::drag, false, false, 0.5f, 0.5f);
    EXPECT_EQ(square.motor->getConstrainedPoints(), (std::vector<int32_t>{2, 4}));
    // The overlay keeps four floats per point with alpha last: glued point 2 is opaque, free point
    // 0 is faint.
    EXPECT_FLOAT_EQ(soft->getOverlay()->colors[4 * 2 + 3], 1.0f);
    EXPECT_FLOAT_EQ(soft->getOverlay()->colors[4 * 0 + 3], 0.35f);
    soft->onMouseTrack(hoverPhase::enter, 0.0f, 0.0f);
    EXPECT_TRUE(soft->getBrush()->getCircle()->visible);
    frame();
    tvk::test::componentCanvas::shot("components_soft_body_glue");
    soft->setGlue(false);
    // Painting the same corner again now frees it. The centre is about 2.83 away, out of the
    // brush's reach, and stays glued.
    soft->onMouse(gesturePhase::drag, false, false, 2.0f, 2.0f);
    EXPECT_EQ(square.motor->getConstrainedPoints(), (std::vector<int32_t>{4}));
    soft->onMouseTrack(hoverPhase::leave, 0.0f, 0.0f);
    EXPECT_FALSE(soft->getBrush()->getCircle()->visible);
    // Removing the editor takes its brush with it.
    soft->markedForRemoval = true;
    // The editor is deleted during these frames, so soft must not be used after them. An empty
    // group, not just a missing editor, is what shows that the brush has gone too.
    frame();
    frame();
    EXPECT_TRUE(game->getGroup("ui").empty());
}

TEST_F(DeformEditors, TheGridEditorSelectsMovesWithOneUndoStepAndUndoes)
{
    selectedSquare<meshDeformGridMotor> square;
    auto* grid = new deformGridRenderComponent(game.get(), game->getGameTexture("black.png"), &square.region());
    game->addToUi(grid);
    EXPECT_FALSE(grid->wantsLiveRecompute());
    // No lattice yet: nothing to pick or draw.
    grid->onMouse(gesturePhase::press, false, false, 0, 0);
    frame();
    EXPECT_TRUE(grid->nodes.empty());

    grid->createGrid(1); // raised to 3; no snapshot before there is a lattice
    EXPECT_EQ(grid->getUndoCount(), 0u);
    frame();
    // A 3 × 3 lattice has 9 nodes and 12 segments: 3 rows of 2 and 3 columns of 2.
    ASSERT_EQ(grid->nodes.size(), 9u);
    EXPECT_EQ(grid->lines.size(), 12u);
    // A copy, not a reference: the expected positions below must stay those from before the drags.
    const std::vector<glm::vec2> lattice = square.motor->getGrid()->curPts;
    // A click is a press and a release at one point with no drag between them; command stands for
    // the Ctrl key.
    const auto click = [&](vec2 p, bool command = false) {
        grid->onMouse(gesturePhase::press, false, command, p.x, p.y);
        grid->onMouse(gesturePhase::release, false, command, p.x, p.y);
    };

    // A band drag pushes no undo and selects what it covers.
    grid->onMouse(gesturePhase::press, false, false, lattice[0].x - 0.01f, lattice[0].y - 0.01f);
    grid->onMouse(gesturePhase::drag, false, false, lattice[4].x + 0.01f, lattice[4].y + 0.01f);
    EXPECT_TRUE(grid->band->visible);
    grid->onMouse(gesturePhase::release, false, false, lattice[4].x + 0.01f, lattice[4].y + 0.01f);
    EXPECT_FALSE(grid->band->visible);
    EXPECT_EQ(grid->getSelection(), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(grid->getUndoCount(), 0u);

    // Moving the selection: one snapshot before the first movement, however many drag steps.
    grid->currentFrame = 10;
    // Node 4 belongs to the selection, so dragging it moves all four selected nodes.
    grid->onMouse(gesturePhase::press, false, false, lattice[4].x, lattice[4].y);
    grid->onMouse(gesturePhase::drag, false, false, lattice[4].x + 0.5f, lattice[4].y);
    EXPECT_TRUE(grid->wantsLiveRecompute());
    grid->onMouse(gesturePhase::drag, false, false, lattice[4].x + 1.0f, lattice[4].y);
    grid->onMouse(gesturePhase::release, false, false, lattice[4].x + 1.0f, lattice[4].y);
    EXPECT_EQ(grid->getUndoCount(), 1u);
    const std::string x0 = meshDeformGridMotor::getPtCurveName(0, 0, true);
    // Node 0 has moved although node 4 was grabbed. The movement counts from the press, so drags
    // to +0.5 and then +1.0 give 1.0 in total, not 1.5.
    EXPECT_NEAR(square.keyAt(x0, 10), lattice[0].x + 1.0f, 1e-4f);
    EXPECT_EQ(grid->getSelection().size(), 4u); // a move keeps the selection
    // The key list and the halos are read after a frame has been drawn at currentFrame 10.
    frame();
    EXPECT_NE(std::find(grid->getKeyFrames().begin(), grid->getKeyFrames().end(), 10), grid->getKeyFrames().end());
    EXPECT_TRUE(grid->keyHalos[8]->visible); // every node shows the frame's keys
    tvk::test::componentCanvas::shot("components_grid_editor");

    // Ctrl toggles one node; Ctrl on empty space changes nothing.
    click(lattice[8], true);
    // Node 8 was not part of the move, so its copied position still hits it: 4 + 1 = 5, and the
    // second click takes it out again.
    EXPECT_EQ(grid->getSelection().size(), 5u);
    click(lattice[8], true);
    EXPECT_EQ(grid->getSelection().size(), 4u);
    click(vec2(9, 5), true);
    EXPECT_EQ(grid->getSelection().size(), 4u);
    EXPECT_FALSE(grid->band->visible);

    // The snapshot dates from before the first movement, when this curve had no key at frame 10.
    // The check asks for the key because a curve can have a value there without one.
    grid->undoLast();
    EXPECT_FALSE(square.hasKeyAt(x0, 10));
    EXPECT_EQ(grid->getUndoCount(), 0u);
}

TEST_F(DeformEditors, GridPasteSkipsLatticePointsTheMotorHasNoCurvesFor)
{
    selectedSquare<meshDeformGridMotor> square;
    auto* grid = new deformGridRenderComponent(game.get(), game->getGameTexture("black.png"), &square.region());
    game->addToUi(grid);
    grid->createGrid(4);
    frame();
    grid->copyToClipboard(); // a 4 × 4 lattice
    // Replacing an existing lattice takes a snapshot, unlike the first createGrid, and the paste
    // takes another. The two undos at the end undo these steps in reverse order.
    grid->createGrid(3);
    grid->currentFrame = 7;
    grid->pasteFromClipboard();
    // (2, 2) is the last point of the 3 × 3 lattice and gets its key; (3, 3) exists in the copied
    // 4 × 4 lattice alone, and the paste must not create curves for it.
    EXPECT_TRUE(square.hasKeyAt(meshDeformGridMotor::getPtCurveName(2, 2, false), 7));
    EXPECT_EQ(square.motor->getInterpolator(meshDeformGridMotor::getPtCurveName(3, 3, true)), nullptr);
    // Undo brings the frame back without the pasted keys, and the lattice as it was.
    grid->undoLast();
    EXPECT_FALSE(square.hasKeyAt(meshDeformGridMotor::getPtCurveName(2, 2, false), 7));
    grid->undoLast();
    EXPECT_EQ(square.motor->getGridResY(), 4);
}

TEST_F(DeformEditors, ThePolyEditorMovesPointsAndPastesOnlyMatchingCounts)
{
    selectedSquare<meshDeformPolyMotor> square;
    auto* poly = new deformPolyRenderComponent(game.get(), game->getGameTexture("black.png"), &square.region());
    game->addToUi(poly);
    frame();
    ASSERT_EQ(poly->nodes.size(), 5u);
    EXPECT_FLOAT_EQ(poly->nodes[2]->position.x, 2.0f); // on the rest mesh before any bake
    // Each of the four triangles brings its three sides, so the spokes shared by two triangles are
    // counted twice; the distinct edges would number 8.
    EXPECT_EQ(poly->lines.size(), 12u);

    poly->currentFrame = 3;
    poly->onMouse(gesturePhase::press, false, false, 2, 2);
    poly->onMouse(gesturePhase::release, false, false, 2, 2);
    EXPECT_EQ(poly->getSelection(), (std::vector<int>{2}));
    frame();
    EXPECT_FLOAT_EQ(poly->nodes[2]->size.x, 1.2f * poly->nodes[0]->size.x);
    // The first click selected the point; this second press on it starts the move.
    poly->onMouse(gesturePhase::press, false, false, 2, 2);
    poly->onMouse(gesturePhase::drag, false, false, 2.5f, 1.5f);
    poly->onMouse(gesturePhase::release, false, false, 2.5f, 1.5f);
    // These curves hold offsets from the rest point, unlike the cage's and the grid's, which hold
    // positions: 2.5 - 2 = 0.5 and 1.5 - 2 = -0.5.
    const auto [curveX, curveY] = square.motor->getPointCurves(2);
    EXPECT_FLOAT_EQ(dynamic_cast<bezierPathSplineInterpolator*>(curveX)->getPointValueAtTime(3), 0.5f);
    EXPECT_FLOAT_EQ(dynamic_cast<bezierPathSplineInterpolator*>(curveY)->getPointValueAtTime(3), -0.5f);
    EXPECT_EQ(poly->getUndoCount(), 1u);

    // Copy at the current frame (3), paste at 9.
    tvk::engine_state::setGlobalTimeRange(0, 20);
    tvk::engine_state::setCurrentTime(3);
    poly->copyToClipboard();
    // The engine's current time stays at 3 while the editor's own frame moves to 9, and the key
    // lands at the latter.
    poly->currentFrame = 9;
    poly->pasteFromClipboard();
    EXPECT_FLOAT_EQ(dynamic_cast<bezierPathSplineInterpolator*>(curveX)->getPointValueAtTime(9), 0.5f);

    poly->clearAnimationAtFrame();
    EXPECT_FALSE(dynamic_cast<bezierPathSplineInterpolator*>(curveX)->hasKeyAtTime(9));
    // One snapshot each for the move, the paste and the clearing; copying takes none.
    EXPECT_EQ(poly->getUndoCount(), 3u);
}

TEST_F(DeformEditors, ControlPointsAreAddedMovedResizedAndDeletedWithTheirCurvesRenumbered)
{
    selectedSquare<meshDeformControlPtsMotor> square;
    auto* points = new deformControlPtsRenderComponent(game.get(), game->getGameTexture("black.png"),
                                                       &square.region());
    game->addToUi(points);
    points->setMode(0);
    points->currentFrame = 4;
    // Each release adds a point at the pointer, with its curves keyed at currentFrame, so that
    // frame must be set before the loop.
    for (const vec2 p : {vec2(-1, -1), vec2(1, 1), vec2(1.5f, -1)}) {
        points->onMouse(gesturePhase::press, false, false, p.x,
                        p.y); // presses and drags add nothing in mode 0
        points->onMouse(gesturePhase::release, false, false, p.x, p.y);
    }
    ASSERT_EQ(square.motor->getControlPts().size(), 3u);
    ASSERT_EQ(points->controlNodes.size(), 3u);
    // The third point's five curves, keyed at the frame with x, y, 0, 1 and 1.
    const char* third[] = {"Pos3X", "Pos3Y", "Angle3", "Scale3X", "Scale3Y"};
    // In the order of the names above. Curve names count from 1 while the motor's points count
    // from 0, so "Pos3X" belongs to point 2.
    const float values[] = {1.5f, -1, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(square.keyAt(third[i], 4), values[i]) << third[i];
    frame();
    tvk::test::componentCanvas::shot("components_control_points");

    // Mode 1: a press on a node selects it and a drag moves it; the position curves become a
    // single key at the frame (kept as it stands).
    points->setMode(1);
    auto* second = dynamic_cast<bezierPathSplineInterpolator*>(square.motor->getInterpolator("Pos2X"));
    // A second key, away from the current frame, which the move below has to remove.
    second->setKey(12, 3.0f);
    points->onMouse(gesturePhase::press, false, false, 1, 1);
    // Point 1 is the one whose curves are named "Pos2…".
    EXPECT_EQ(points->getSelected(), 1);
    points->onMouse(gesturePhase::drag, false, false, 1.25f, 1.5f);
    points->onMouse(gesturePhase::release, false, false, 1.25f, 1.5f);
    // The move has to reach both the motor's point and its curves.
    EXPECT_FLOAT_EQ(square.motor->getControlPts()[1].pt.x, 1.25f);
    EXPECT_FLOAT_EQ(square.keyAt("Pos2Y", 4), 1.5f);
    EXPECT_FALSE(square.hasKeyAt("Pos2X", 12));

    // A corner of the radius-0.5 node grabbed at its corner and dragged twice as far: radius 1.
    frame();
    deformCircleNode* node = points->controlNodes[0];
    // This click selects point 0, and a frame is drawn before its corner is grabbed.
    points->onMouse(gesturePhase::press, false, false, -1, -1);
    points->onMouse(gesturePhase::release, false, false, -1, -1);
    frame();
    // The press is 0.45 from the centre on both axes, near the upper right corner of the node.
    // Dragging to 0.9 doubles that distance, so the radius goes from 0.5 to 0.5 × 2 = 1.
    points->onMouse(gesturePhase::press, false, false, -1.0f + 0.45f, -1.0f + 0.45f);
    ASSERT_EQ(points->getSelected(), 0);
    EXPECT_EQ(node->activeCorner, 3);
    points->onMouse(gesturePhase::drag, false, false, -1.0f + 0.9f, -1.0f + 0.9f);
    EXPECT_NEAR(square.motor->getControlPts()[0].radius, 1.0f, 1e-4f);

    // A press on nothing acts on nothing: the drag after it moves no point.
    points->onMouse(gesturePhase::press, false, false, 8, 5);
    EXPECT_EQ(points->getSelected(), -1);
    points->onMouse(gesturePhase::drag, false, false, 9, 6);
    EXPECT_FLOAT_EQ(square.motor->getControlPts()[0].pt.x, -1.0f);

    // Deleting point 1 of 3 renumbers the others' curves, keeping their keys.
    points->onMouse(gesturePhase::press, false, false, -1, -1);
    points->removeSelected();
    ASSERT_EQ(square.motor->getControlPts().size(), 2u);
    // The former second point, moved to (1.25, 1.5), now owns the "Pos1" curves, and the former
    // third, at x = 1.5, owns "Pos2". The curve names stored in the pose points must be renumbered
    // as well, or they would refer to the wrong curves.
    EXPECT_FLOAT_EQ(square.keyAt("Pos1Y", 4), 1.5f);
    EXPECT_FLOAT_EQ(square.keyAt("Pos2X", 4), 1.5f);
    EXPECT_EQ(square.motor->getInterpolator("Pos3X"), nullptr);
    EXPECT_EQ(square.motor->getPosePts()[1].pt_x_string, "Pos2X");

    // The pose modes show the pose points and hide the control points.
    points->setMode(2);
    // The pose nodes appear and vanish with the mode change itself, without a frame in between.
    // The control nodes are hidden rather than deleted, so they can still be read here.
    EXPECT_EQ(points->poseNodes.size(), 2u);
    EXPECT_FALSE(points->controlNodes[0]->circle->visible);
    points->setMode(1);
    EXPECT_TRUE(points->poseNodes.empty());
}

TEST_F(DeformEditors, TheWarpOverlayDrawsTheSphereOnItsOwnTransformOrTheRotationCurves)
{
    meshSphereWarpMotor motor;
    // The scale is set before the display mesh is built, and the mesh before the overlay that
    // draws it.
    motor.setMeshScale({4, 3, 3});
    motor.buildDisplayMesh();
    auto* overlay = new warpRenderComponent(game.get(), &motor);
    game->addToUi(overlay);
    frame();
    EXPECT_EQ(overlay->mesh->triangleCount, motor.getDisplayObject().getTriangleCount());
    const auto [low, high] = overlay->mesh->getMarkedPointsBounds();
    // The sphere has radius 1 before scaling, so its bounds reach the scale itself: 4 along x and
    // 3 along y.
    EXPECT_NEAR(high.x, 4.0f, 1e-3f);
    EXPECT_NEAR(high.y, 3.0f, 1e-3f);
    EXPECT_TRUE(differsFromBackground(0, 2.95f));
    tvk::test::componentCanvas::shot("components_warp_overlay");

    // Posed by the curves: a quarter turn about z swaps the extents.
    motor.setInterpolator("RotateZ", new bezierPathSplineInterpolator(0.0f, 90.0f));
    // Switches from the motor's own transform to the curves. Turned by 90 degrees, the half-width
    // of 4 points along y and the 3 along x, so the right bound drops from 4 to 3.
    overlay->useBindPose = false;
    frame();
    EXPECT_NEAR(overlay->mesh->getMarkedPointsBounds().second.x, 3.0f, 1e-3f);
    overlay->setShown(false);
    overlay->useBindPose = true;
    // Drawing another frame, even with the other pose source, must not bring the hidden mesh back.
    frame();
    EXPECT_FALSE(overlay->mesh->visible);
}
