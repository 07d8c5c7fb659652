#include "app/canvas/rig_build/rig_build_packet.h"
#include "app/canvas/rig_build/rig_regions_controller.h"
#include "app/outline/rig_build_lists.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/render_general_triangles_entity.h"
#include "rig_build_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::RigBuilding;

meshTriPackage& package(BoneRenderView* canvas, int index)
{
    return *(*canvas->getTriPackages())[std::size_t(index)].package;
}

b2Vec2 translateOf(const meshTriPackage& package)
{
    return b2Vec2(package.getTranslate().x, package.getTranslate().y);
}

QColor pixelAt(const QImage& image, const QPointF& at)
{
    return image.pixelColor(int(at.x()), int(at.y()));
}

// Both bars dropped where the user lets go of them; the selection, its highlight and handles;
// a drag on each handle of the three tools, one undo step per drag; a band selecting both
// and moving them together.
TEST_F(RigBuilding, RegionsAreDroppedSelectedMovedScaledAndTurnedWithTheHandles)
{
    const QPointF left(canvas->width() * 0.3, canvas->height() * 0.5);
    drop(regionName(0), left);
    ASSERT_EQ(canvas->getTriPackages()->size(), 1u);
    const b2Vec2 dropped = canvas->getWorldPosFromScreen(b2Vec2(float(left.x()), float(canvas->height() - left.y())));
    EXPECT_NEAR(translateOf(package(canvas, 0)).x, dropped.x, 1e-3);
    EXPECT_NEAR(translateOf(package(canvas, 0)).y, dropped.y, 1e-3);
    EXPECT_FLOAT_EQ(package(canvas, 0).getScaleX(), BoneRenderView::kNewRegionScale);
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 0) << "a dropped region is selected";
    EXPECT_TRUE(canvas->getTransformHandles().isVisible());

    // Text that names no region of the grid adds nothing.
    drop("no such region", left);
    EXPECT_EQ(canvas->getTriPackages()->size(), 1u);

    drop(regionName(1), QPointF(canvas->width() * 0.7, canvas->height() * 0.5));
    ASSERT_EQ(canvas->getTriPackages()->size(), 2u);
    EXPECT_EQ(engine_state::getGlobalBoneComposition()->getTriPackages().size(), 2u);
    const QImage both = grab();
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_regions_dropped.png", {both}, false));
    // Each region shows its own part of the picture: the grid's first region is the red bar,
    // the second the blue one.
    const QColor red = pixelAt(both, viewAt(translateOf(package(canvas, 0))));
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.blue(), 50);
    const QColor blue = pixelAt(both, viewAt(translateOf(package(canvas, 1)) + b2Vec2(-3.0f, -2.0f)));
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.red(), 50);

    // A click on the clear ground drops the selection; one on a bar takes it.
    click(canvas->getCameraPos() + b2Vec2(0.0f, canvas->getCameraHeight() * 0.4f));
    EXPECT_EQ(canvas->getSelectTriDataIndex(), -1);
    EXPECT_FALSE(canvas->getTransformHandles().isVisible());
    const b2Vec2 first = translateOf(package(canvas, 0));
    click(first);
    ASSERT_EQ(canvas->getSelectTriDataIndex(), 0);

    // Move tool: the centre ball carries the region; the drag is one undo step.
    const size_t undos = undoCount();
    const b2Vec2 shift(canvas->getCameraWidth() * 0.1f, canvas->getCameraHeight() * 0.05f);
    drag(first, first + shift);
    EXPECT_NEAR(translateOf(package(canvas, 0)).x, first.x + shift.x, canvas->getCameraWidth() * 0.01f);
    EXPECT_NEAR(translateOf(package(canvas, 0)).y, first.y + shift.y, canvas->getCameraHeight() * 0.01f);
    EXPECT_EQ(undoCount(), undos + 1);
    // The x arrow moves along x only.
    const b2Vec2 moved = translateOf(package(canvas, 0));
    const float size = canvas->getTransformHandles().getSize();
    drag(moved + b2Vec2(size * 0.9f, 0.0f), moved + b2Vec2(size * 0.9f + shift.x, shift.y));
    EXPECT_NEAR(translateOf(package(canvas, 0)).x, moved.x + shift.x, canvas->getCameraWidth() * 0.01f);
    EXPECT_FLOAT_EQ(translateOf(package(canvas, 0)).y, moved.y);
    EXPECT_EQ(undoCount(), undos + 2);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_region_move_tool.png", {grab()}, false));

    // Scale tool: the x arrow stretches by 1.5 times the drag; the centre scales both alike,
    // at most a quarter an event whatever the drag's length.
    canvas->setTransformMode(rigTransformHandles::kScaleTool);
    frames();
    const b2Vec2 centre = translateOf(package(canvas, 0));
    const float sx = package(canvas, 0).getScaleX(), sy = package(canvas, 0).getScaleY();
    drag(centre + b2Vec2(size * 0.9f, 0.0f), centre + b2Vec2(size * 0.9f + shift.x, 0.0f));
    EXPECT_NEAR(package(canvas, 0).getScaleX(), sx + 1.5f * shift.x, 0.05f * shift.x);
    EXPECT_FLOAT_EQ(package(canvas, 0).getScaleY(), sy);
    const float sx2 = package(canvas, 0).getScaleX();
    press(centre);
    dragTo(centre + b2Vec2(shift.x, shift.x));
    release();
    frames();
    const float grown = package(canvas, 0).getScaleX() - sx2;
    EXPECT_GT(grown, 0.0f);
    EXPECT_FLOAT_EQ(package(canvas, 0).getScaleY() - sy, grown);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_region_scale_tool.png", {grab()}, false));

    // Turn tool: a quarter turn around the ring turns the region a quarter.
    canvas->setTransformMode(rigTransformHandles::kTurnTool);
    frames();
    const float ring = canvas->getTransformHandles().getSize() * 1.4f;
    const float angle = package(canvas, 0).getAngle();
    press(centre + b2Vec2(ring, 0.0f));
    for (int step = 1; step <= 9; ++step) {
        const float a = float(M_PI) * 0.5f * float(step) / 9.0f;
        dragTo(centre + b2Vec2(ring * std::cos(a), ring * std::sin(a)));
    }
    release();
    frames();
    EXPECT_NEAR(package(canvas, 0).getAngle() - angle, float(M_PI) * 0.5f, 1e-2);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_region_turned.png", {grab()}, false));

    // A band over everything groups both regions: no highlight, and the move tool moves both.
    canvas->setTransformMode(rigTransformHandles::kMoveTool);
    const float w = canvas->getCameraWidth(), h = canvas->getCameraHeight();
    const b2Vec2 corner = canvas->getCameraPos() + b2Vec2(-0.49f * w, 0.49f * h);
    click(corner);
    drag(corner, canvas->getCameraPos() + b2Vec2(0.49f * w, -0.49f * h));
    EXPECT_EQ(canvas->getGroupSelectMeshCount(), 2);
    const b2Vec2 a0 = translateOf(package(canvas, 0)), b0 = translateOf(package(canvas, 1));
    const b2Vec2 handle = canvas->getTransformHandles().getPosition();
    drag(handle, handle + shift);
    EXPECT_NEAR(translateOf(package(canvas, 0)).x - a0.x, shift.x, w * 0.01f);
    EXPECT_NEAR(translateOf(package(canvas, 1)).x - b0.x, shift.x, w * 0.01f);
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_region_group.png", {grab()}, false));
}

// Names stay unique; copies, moves and removals keep the canvas's list the rig's list.
// Typing in the regions list's filter dims the regions whose names do not hold the text, in
// any case; clearing it shows them all again.
TEST_F(RigBuilding, TheRegionNameFilterDimsTheOtherRegions)
{
    drop(regionName(0), QPointF(canvas->width() * 0.3, canvas->height() * 0.5));
    drop(regionName(1), QPointF(canvas->width() * 0.7, canvas->height() * 0.5));
    ASSERT_EQ(canvas->getTriPackages()->size(), 2u);
    click(canvas->getCameraPos() + b2Vec2(0.0f, canvas->getCameraHeight() * 0.4f));
    const QPointF redAt = viewAt(translateOf(package(canvas, 0)));
    const QPointF blueAt = viewAt(translateOf(package(canvas, 1)) + b2Vec2(-3.0f, -2.0f));
    const QImage unfiltered = grab();
    const auto shade = [&](int index) { return (*canvas->getTriPackages())[std::size_t(index)].render->colors.at(0); };

    QLineEdit* filter = window->getBoneRegionView()->getNameFilterField();
    ASSERT_TRUE(filter->isVisible());
    QTest::keyClicks(filter, QString::fromStdString(regionName(1)).toUpper());
    EXPECT_FLOAT_EQ(shade(0), AppSideUtil::kFilteredOutShade);
    EXPECT_FLOAT_EQ(shade(1), 1.0f);
    const QImage filtered = grab();
    EXPECT_LT(pixelAt(filtered, redAt).red(), pixelAt(unfiltered, redAt).red() / 2) << "the other region dims";
    EXPECT_EQ(pixelAt(filtered, blueAt), pixelAt(unfiltered, blueAt)) << "the named one stays";

    filter->clear();
    EXPECT_FLOAT_EQ(shade(0), 1.0f);
    EXPECT_EQ(pixelAt(grab(), redAt), pixelAt(unfiltered, redAt));
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("rig_build_region_filter.png",
                                               {unfiltered, filtered, window->getBoneRegionView()->grab().toImage()},
                                               false));
}

TEST_F(RigBuilding, RegionsAreCopiedReorderedAndRemovedInTheRigsOrder)
{
    std::vector<std::string> posted;
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [&](const tvk::Notification& n) { posted.push_back(std::string(n.name)); }, MAIN_NOTIFY_TEST_EMPTY);
    canvas->setDelayAddMeshStrings({regionName(0), regionName(0), regionName(0), ""});
    frames();
    const std::string arm = regionName(0);
    const auto names = [&] {
        std::vector<std::string> list;
        for (meshTriPackage* each : engine_state::getGlobalBoneComposition()->getTriPackages())
            list.push_back(each->getName());
        return list;
    };
    // The empty name is no region of the grid.
    EXPECT_EQ(names(), (std::vector<std::string>{arm, arm + "_0", arm + "_1"}));
    EXPECT_EQ(canvas->getUniqueTriPackageName(""), "");

    canvas->duplicateTriPackage(0);
    frames();
    EXPECT_EQ(names().back(), arm + "_2");
    EXPECT_EQ(canvas->getSelectTriDataIndex(), 3);

    EXPECT_FALSE(canvas->moveTriPackage(arm, true)) << "the first cannot go up";
    EXPECT_TRUE(canvas->moveTriPackage(arm, false));
    EXPECT_EQ(names(), (std::vector<std::string>{arm + "_0", arm, arm + "_1", arm + "_2"}));
    for (size_t i = 0; i < names().size(); ++i)
        EXPECT_EQ((*canvas->getTriPackages())[i].package, engine_state::getGlobalBoneComposition()->getTriPackages()[i]);

    canvas->removeTriPackage(arm + "_1");
    EXPECT_EQ(names(), (std::vector<std::string>{arm + "_0", arm, arm + "_2"}));
    EXPECT_TRUE(posted.empty());
    canvas->removeAllTriPackages({});
    frames();
    EXPECT_TRUE(canvas->getTriPackages()->empty());
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(posted.size(), 1u);
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

// Group turns go by the sign of the drag; an absolute size needs a box with that extent.
TEST_F(RigBuilding, TheRegionsControllerTurnsAndScalesGroupsAboutTheirCentre)
{
    canvas->setDelayAddMeshStringsAndPositions({regionName(0), regionName(1)}, {b2Vec2(-5, 0), b2Vec2(5, 0)});
    frames();
    AppSideUtil::rigRegionsController* group = canvas->getRigRegionsController();
    std::mutex* lock = canvas->getDrawLock();
    std::lock_guard<std::mutex> guard(*lock);
    group->addSelected(0);
    group->addSelected(1);
    group->addSelected(1);
    EXPECT_EQ(group->getSelected().size(), 2u);

    group->rotateSelected(0.0f, 0.03f);
    EXPECT_FLOAT_EQ(package(canvas, 0).getAngle(), 0.03f);
    group->rotateSelected(-2.0f, 0.03f);
    EXPECT_NEAR(package(canvas, 0).getAngle(), 0.0f, 1e-6);

    const auto [low, high] = group->getAllBounds();
    const float width = high.x - low.x;
    const b2Vec2 centre = 0.5f * (low + high);
    const float before = package(canvas, 1).getScaleX(), distance = translateOf(package(canvas, 1)).x - centre.x;
    group->scaleRegions(true, 0, true, 0.0f, 0.0f, width);
    EXPECT_NEAR(package(canvas, 1).getScaleX(), before, 1e-4);
    group->scaleRegions(true, 0, true, 0.0f, 0.0f, 2.0f * width);
    EXPECT_NEAR(package(canvas, 1).getScaleX(), 2.0f * before, 1e-3);
    EXPECT_NEAR(package(canvas, 1).getScaleY(), 2.0f * before, 1e-3);
    EXPECT_NEAR(translateOf(package(canvas, 1)).x - centre.x, 2.0f * distance, 1e-3);
    for (float target : {0.0f, -3.0f}) {
        group->scaleRegions(true, 1, true, 0.0f, 0.0f, target);
        EXPECT_NEAR(package(canvas, 1).getScaleX(), 2.0f * before, 1e-3) << target;
    }
    // A box without height has nothing to scale to: no infinite scale.
    meshTriPackage& flat = package(canvas, 0);
    for (glm::vec2& point : flat.getTriPts())
        point.y = 0.0f;
    const float flatScale = flat.getScaleY();
    flat.setScale(flat.getScaleX(), flatScale);
    flat.computeFinalPts();
    group->removeSelected(1);
    group->scaleRegions(true, 1, false, 0.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(flat.getScaleY(), flatScale);
}

} // namespace

// With the space bar held a left drag over a region pans the view instead of moving it; the
// key's repeats (release and press pairs) keep the pan going, its release ends it.
TEST_F(RigBuilding, ALeftDragWithTheSpaceBarHeldPansTheViewAndMovesNoRegion)
{
    drop(regionName(0), QPointF(canvas->width() * 0.5, canvas->height() * 0.5));
    ASSERT_EQ(canvas->getTriPackages()->size(), 1u);
    const b2Vec2 placed = translateOf(package(canvas, 0));
    const b2Vec2 centre = canvas->getCameraPos();
    const b2Vec2 shift(canvas->getCameraWidth() * 0.1f, 0.0f);
    const size_t undos = undoCount();

    QTest::keyPress(canvas, Qt::Key_Space);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
    QApplication::sendEvent(canvas, &repeat);
    drag(placed, placed + shift);
    EXPECT_NEAR(canvas->getCameraPos().x, centre.x - shift.x, shift.x * 0.01f);
    EXPECT_FLOAT_EQ(translateOf(package(canvas, 0)).x, placed.x);
    EXPECT_EQ(undoCount(), undos);

    QTest::keyRelease(canvas, Qt::Key_Space);
    drag(placed, placed + shift);
    EXPECT_NEAR(translateOf(package(canvas, 0)).x, placed.x + shift.x, canvas->getCameraWidth() * 0.01f);
    EXPECT_EQ(undoCount(), undos + 1);
}
