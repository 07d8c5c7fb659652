// Weighting on the rig page as a user meets it: the toolbar's segments, the weighting panel's
// buttons and sliders worked with the mouse and keys, brush strokes, Ctrl+Z and Ctrl+Shift+Z;
// checked on the weights, the page's state and the pixels the display shows once the canvas
// rests.
#include "app/controls/segmented_control.h"
#include "app/editing/rig_build_modes.h"
#include "app/editing/rig_build_weight_panel.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "render/components/deform_render_component.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "rig_build_fixture.h"
#include "support/display_picture.h"
#include "support/test_paths.h"

#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

// Named: the test files of a unity batch share one translation unit.
namespace rig_build_weighting_test {

namespace engine_state = tvk::engine_state;

// The two bars placed side by side on the rig page, the Bone tools chosen on the toolbar, and
// two bones drawn with the create tool: Bone_0 along the left bar, Bone_1 along the right one.
class RigWeighting : public tvk::test::RigBuilding {
protected:
    void SetUp() override
    {
        RigBuilding::SetUp();
        ASSERT_NO_FATAL_FAILURE(placeBothBars());
        ASSERT_NO_FATAL_FAILURE(choose(window->getBoneModeSegmentControl(), 1));
        ASSERT_NO_FATAL_FAILURE(choose(window->getBoneEditSegmentControl(), 0));
        drawBone(b2Vec2(-14, 0), b2Vec2(-2, 0));
        drawBone(b2Vec2(2, 0), b2Vec2(14, 0));
        ASSERT_EQ(rig().getAllBonesList().size(), 2u);
    }
    static meshBoneComposition& rig() { return *engine_state::getGlobalBoneComposition(); }
    static meshTriPackage& leftBar() { return *rig().getTriPackages().front(); }
    // The canvas shows the rig the engine holds now, rebuilt after an undo or redo.
    bool showsTheRig() const
    {
        return canvas->getTriPackages()->size() == 2 &&
               canvas->getTriPackages()->front().package == rig().getTriPackages().front();
    }
    static const std::vector<float>& leftWeights(const std::string& bone)
    {
        return leftBar().getWeightMap().at(bone);
    }
    void choose(segmentedControl* control, int segment)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->segmentButton(segment)->isEnabled()) << segment;
        QTest::mouseClick(control->segmentButton(segment), Qt::LeftButton);
        tvk::test::runQueued();
        frames();
    }
    // A press queues the bone, which the next frame makes; the drag then lays its end.
    void drawBone(const b2Vec2& start, const b2Vec2& end)
    {
        press(start);
        frames();
        dragTo(end);
        release();
        frames();
    }
    // Bone_0 picked with the select tool, then the Weight segment.
    void weightBone0()
    {
        ASSERT_NO_FATAL_FAILURE(choose(window->getBoneEditSegmentControl(), 1));
        click(b2Vec2(-8, 0));
        ASSERT_EQ(canvas->getSelectedBone(), rig().getRootBone()->findBoneByName("Bone_0"));
        ASSERT_NO_FATAL_FAILURE(choose(window->getBoneEditSegmentControl(), 2));
    }
    BoneWeightView* panel() const { return window->getRigBuildModes()->getWeightView(); }
    // The brush tool with the radius set on its slider from the keyboard: Home, then Page Up
    // a tenth at a time.
    void brushOfRadius(float radius)
    {
        ASSERT_NO_FATAL_FAILURE(choose(window->getBoneWeightSegmentControl(), 0));
        QSlider* slider = panel()->brushSizeSlider;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return slider->isVisible(); }));
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, slider->height() / 2));
        QTest::keyClick(slider, Qt::Key_Home);
        const int tenths = int(std::lround((radius - BoneWeightView::sliderValue(slider)) * 10.0f));
        for (int i = 0; i < tenths; ++i)
            QTest::keyClick(slider, Qt::Key_PageUp);
        ASSERT_FLOAT_EQ(canvas->getBoneWeightCircle()->getRadius(), radius);
    }
    // Brings the pointer onto the canvas at the world point, as a mouse moved there does.
    void hover(const b2Vec2& world)
    {
        QEnterEvent enter(viewAt(world), viewAt(world), canvas->mapToGlobal(viewAt(world)));
        QApplication::sendEvent(canvas, &enter);
        mouse(QEvent::MouseMove, viewAt(world), Qt::NoButton, Qt::NoButton);
    }
    // What the display shows of the canvas once it rests, saved under the name.
    QImage shown(const std::string& name)
    {
        EXPECT_TRUE(tvk::test::canvasRests(*canvas));
        const QImage picture = tvk::test::displayedPicture(canvas);
        picture.save(QString::fromStdString(tvk::test::screenshotPath(name).string()));
        return picture;
    }
    // The weight key's two swatches in the lower left: white for the bone, red for no bone.
    static bool showsKey(const QImage& picture)
    {
        const int x = 16, redY = picture.height() - 60 - 1, whiteY = redY - 25;
        const QColor red = picture.pixelColor(x, redY), white = picture.pixelColor(x, whiteY);
        return red.red() > 240 && red.green() < 20 && red.blue() < 20 && white.red() > 240 &&
               white.green() > 240 && white.blue() > 240;
    }
    // The overlay over the point: white where the bone moves it, red where no bone does.
    QColor overlayAt(const QImage& picture, const b2Vec2& world) const
    {
        return picture.pixelColor(viewAt(world).toPoint());
    }
    static bool isWhite(const QColor& c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }
    static bool isRed(const QColor& c) { return c.red() > 220 && c.green() < 40 && c.blue() < 40; }
};

// The key to the overlay's colours stands in the corner as soon as the overlay shows, and
// after each run of the weighting tools, with no stroke or pointer move to bring it up.
TEST_F(RigWeighting, TheWeightKeyShowsWheneverTheOverlayDoes)
{
    EXPECT_FALSE(showsKey(shown("rig_weighting_no_key_bones.png"))) << "no key outside weighting";
    weightBone0();
    EXPECT_TRUE(showsKey(shown("rig_weighting_key_entered.png"))) << "on entering weighting";

    ASSERT_NO_FATAL_FAILURE(choose(window->getBoneWeightSegmentControl(), 2));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return panel()->smartWeightAllBtn->isVisible(); }));
    QTest::mouseClick(panel()->smartWeightAllBtn, Qt::LeftButton);
    tvk::test::runQueued();
    EXPECT_EQ(leftWeights("Bone_0"), std::vector<float>(leftWeights("Bone_0").size(), 1.0f));
    const QImage smart = shown("rig_weighting_key.png");
    EXPECT_TRUE(showsKey(smart)) << "after Smart > Apply to All";
    EXPECT_TRUE(isWhite(overlayAt(smart, b2Vec2(-8, 1))));

    // Another bone picked with Shift: the key names it.
    click(b2Vec2(8, 0), Qt::ShiftModifier);
    ASSERT_EQ(canvas->getSelectedBone()->getName(), "Bone_1");
    EXPECT_TRUE(showsKey(shown("rig_weighting_key_other_bone.png")));
    EXPECT_EQ(canvas->getRigDisplayModule().selected_bone_name, "Bone_1");

    ASSERT_NO_FATAL_FAILURE(choose(window->getBoneEditSegmentControl(), 1));
    EXPECT_FALSE(showsKey(shown("rig_weighting_key_left.png"))) << "gone with the overlay";
}

// Each of the panels' commands says in the status bar what it weighted, Bone_0 being picked.
TEST_F(RigWeighting, EachWeightingCommandSaysWhatItDidInTheStatusBar)
{
    weightBone0();
    const struct {
        int tool;
        QPushButton* BoneWeightView::*button;
        const char* says;
    } commands[] = {
        {1, &BoneWeightView::autoWeightBtn, "Weighted 1 bone by auto weighting"},
        {1, &BoneWeightView::autoWeightAllBtn, "Weighted 2 bones by auto weighting"},
        {2, &BoneWeightView::smartWeightAllBtn, "Weighted 2 bones by smart weighting"},
        {0, &BoneWeightView::weightSmoothBtn, "Smoothed the weights of the bone \"Bone_0\""},
        {2, &BoneWeightView::weightAutoAssignRegionsBtn, "Assigned each of 2 bones the regions it overlaps"},
    };
    for (const auto& command : commands) {
        ASSERT_NO_FATAL_FAILURE(choose(window->getBoneWeightSegmentControl(), command.tool));
        QPushButton* button = panel()->*command.button;
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return button->isVisible(); })) << command.says;
        window->statusBar()->clearMessage();
        if (button == panel()->weightAutoAssignRegionsBtn) tvk::test::answerNextAlert("OK");
        QTest::mouseClick(button, Qt::LeftButton);
        tvk::test::runQueued();
        EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), command.says);
    }
}

// A stroke paints the bone's weight wherever the brush drawn at its radius passed, and the
// overlay turns white there.
TEST_F(RigWeighting, AStrokePaintsAsWideAsTheBrushIsDrawn)
{
    weightBone0();
    ASSERT_NO_FATAL_FAILURE(brushOfRadius(1.5f));
    hover(b2Vec2(-12, 0));
    const QImage before = shown("rig_weighting_brush.png");
    EXPECT_TRUE(isRed(overlayAt(before, b2Vec2(-8, 1.2f)))) << "no bone moves the bar yet";

    press(b2Vec2(-12, 0));
    dragTo(b2Vec2(-4, 0));
    release();
    const std::vector<float>& weights = leftWeights("Bone_0");
    int inside = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        const glm::vec2 p = leftBar().getFinalTriPts()[i];
        const float along = std::clamp(p.x, -12.0f, -4.0f);
        const float distance = glm::distance(p, glm::vec2(along, 0.0f));
        if (distance < 1.45f) {
            ++inside;
            EXPECT_EQ(weights[i], 1.0f) << "point " << i << " at " << p.x << ", " << p.y;
        } else if (distance > 1.55f) {
            EXPECT_EQ(weights[i], 0.0f) << "point " << i << " at " << p.x << ", " << p.y;
        }
    }
    EXPECT_GT(inside, 50);
    const QImage stroked = shown("rig_weighting_stroke.png");
    // Off the bone's outline, which is drawn over the overlay.
    for (float x : {-10.5f, -8.5f, -6.5f})
        for (float y : {-1.2f, -0.6f, 0.6f, 1.2f})
            EXPECT_TRUE(isWhite(overlayAt(stroked, b2Vec2(x, y)))) << x << ", " << y;
    EXPECT_TRUE(isRed(overlayAt(stroked, b2Vec2(-8, 1.9f)))) << "beyond the brush";
}

// Ctrl+Z after a stroke takes the stroke back in weight mode: the tool, the bone and the
// overlay stay, and the display shows the bar red again; Ctrl+Shift+Z brings the stroke back.
TEST_F(RigWeighting, UndoAndRedoOfAStrokeStayInWeightMode)
{
    weightBone0();
    ASSERT_NO_FATAL_FAILURE(brushOfRadius(1.5f));
    // The hardest brush paints its whole circle.
    QTest::keyClick(panel()->brushHardnessSlider, Qt::Key_End);
    hover(b2Vec2(-12, 0));
    press(b2Vec2(-12, 0));
    dragTo(b2Vec2(-4, 0));
    release();
    const std::vector<float> painted = leftWeights("Bone_0");
    ASSERT_TRUE(isWhite(overlayAt(shown("rig_weighting_before_undo.png"), b2Vec2(-8, 0.7f))));

    const auto expectWeighting = [&](const std::string& step) {
        EXPECT_EQ(engine_state::getBoneEditMode(), BoneRenderView::kBoneRigMode) << step;
        EXPECT_EQ(canvas->getBoneSubmode(), BoneRenderView::kWeightBones) << step;
        EXPECT_EQ(window->getBoneEditSegmentControl()->selectedSegment(), 2) << step;
        EXPECT_TRUE(window->getBoneEditSegmentControl()->segmentButton(2)->isEnabled()) << step;
        EXPECT_EQ(window->getBoneWeightSegmentControl()->selectedSegment(), 0) << step;
        ASSERT_NE(canvas->getSelectedBone(), nullptr) << step;
        EXPECT_EQ(canvas->getSelectedBone()->getName(), "Bone_0") << step;
        EXPECT_TRUE(canvas->getTriPackages()->front().weight_render->visible) << step;
        EXPECT_EQ(canvas->getGroupSelectMeshCount(), 0) << step;
        EXPECT_EQ(canvas->getSelectTriDataIndex(), -1) << step;
    };
    const size_t steps = undoCount();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return undoCount() < steps && showsTheRig(); }));
    const QImage undone = shown("rig_weighting_undo.png");
    expectWeighting("undone");
    EXPECT_EQ(leftWeights("Bone_0"), std::vector<float>(painted.size(), 0.0f));
    EXPECT_TRUE(isRed(overlayAt(undone, b2Vec2(-8, 0.7f)))) << "the stroke is gone from the display";
    EXPECT_TRUE(showsKey(undone));

    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return undoCount() == steps && showsTheRig(); }));
    const QImage redone = shown("rig_weighting_redo.png");
    expectWeighting("redone");
    EXPECT_EQ(leftWeights("Bone_0"), painted);
    EXPECT_TRUE(isWhite(overlayAt(redone, b2Vec2(-8, 0.7f)))) << "the stroke is back on the display";
    EXPECT_TRUE(showsKey(redone));

    // Undoing the bones themselves leaves no bone to weight: the page goes back to the select
    // tool, and the brush with it.
    while (rig().getRootBone() && rig().getRootBone()->findBoneByName("Bone_0")) {
        const size_t steps = undoCount();
        ASSERT_GT(steps, 0u);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return undoCount() < steps; }));
    }
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return canvas->getBoneSubmode() == BoneRenderView::kEditBones; }));
    EXPECT_FALSE(window->getBoneEditSegmentControl()->segmentButton(2)->isEnabled());
    EXPECT_FALSE(canvas->getBoneWeightCircle()->getCircle()->visible) << "no brush outside weighting";
}

} // namespace rig_build_weighting_test
