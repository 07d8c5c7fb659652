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
#include "rig_build_fixture.h"
#include "support/display_picture.h"
#include "support/test_paths.h"

#include <QPushButton>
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
    // The canvas has drawn what the last step asked for and rests: a few probe ticks in a row
    // without a frame drawn or asked for.
    void waitUntilCanvasRests()
    {
        int quiet = 0, drawn = canvas->getDrawnFrames();
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            quiet = !canvas->isFramePending() && canvas->getDrawnFrames() == drawn ? quiet + 1 : 0;
            drawn = canvas->getDrawnFrames();
        });
        probe.start(20);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return quiet >= 5; })) << "the canvas keeps drawing";
    }
    // What the display shows of the canvas once it rests, saved under the name.
    QImage shown(const std::string& name)
    {
        waitUntilCanvasRests();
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

} // namespace rig_build_weighting_test
