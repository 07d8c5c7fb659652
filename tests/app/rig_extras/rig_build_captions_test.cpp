// The rig-building canvas names its mode in the lower left corner and, in bone mode, hints at
// what the bone tools do with a modifier key, following the main toolbar's mode controls.
#include "app/controls/segmented_control.h"
#include "app/rig_build_fixture.h"
#include "model/skin_swap_collection.h"
#include "render/components/descrip_text_render_component.h"
#include "render/render_text_entity.h"
#include "support/test_paths.h"

#include <QAbstractButton>

namespace engine_state = tvk::engine_state;

namespace {

// Light pixels of the white caption text in the rectangle of the grabbed frame.
int textPixels(const QImage& picture, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return count;
}

class RigBuildCaptions : public tvk::test::RigBuilding {
protected:
    void TearDown() override
    {
        engine_state::getSkinSwapCollection()->enabled = false;
        RigBuilding::TearDown();
    }
    void choose(segmentedControl* control, int segment)
    {
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control->segmentButton(segment), Qt::LeftButton);
        tvk::test::runQueued();
        frames();
    }
    std::string caption() const { return canvas->getInfoRenders().modeInfoRender->mainText->getText(); }
    // Which of the four hints show: switch bone, group select, bone chain, reparent.
    std::vector<bool> hintsShown() const
    {
        const AppSideUtil::boneFrameInfoRender& record = canvas->getInfoRenders();
        std::vector<bool> shown;
        for (descripTextRenderComponent* hint : {record.switchBoneHintRender, record.groupSelectHintRender,
                                                 record.boneChainHintRender, record.reparentHintRender})
            shown.push_back(hint->mainText->visible);
        return shown;
    }
    // The caption's corner and the hints' strip along the bottom right, y from the top.
    QRect captionArea() const { return QRect(45, canvas->height() - 45, 220, 40); }
    QRect hintArea() const { return QRect(canvas->width() - 405, canvas->height() - 60, 400, 58); }
};

TEST_F(RigBuildCaptions, TheCaptionAndHintsFollowTheModeControls)
{
    ASSERT_NO_FATAL_FAILURE(placeBothBars());
    const QImage regions = grab();
    EXPECT_EQ(caption(), "Region Rig Mode");
    EXPECT_EQ(hintsShown(), std::vector<bool>({false, false, false, false}));
    EXPECT_GT(textPixels(regions, captionArea()), 100) << "the caption is drawn";
    const int hintPixelsBefore = textPixels(regions, hintArea());

    // Bones: the edit tool, with the chain and reparent hints at the right edge.
    ASSERT_NO_FATAL_FAILURE(choose(window->getBoneModeSegmentControl(), 1));
    EXPECT_EQ(caption(), "Bone Select Rig Mode");
    EXPECT_EQ(hintsShown(), std::vector<bool>({false, false, true, true}));
    const AppSideUtil::boneFrameInfoRender& record = canvas->getInfoRenders();
    EXPECT_FLOAT_EQ(record.reparentHintRender->textPosition.x, float(canvas->width()) - 400.0f);
    EXPECT_FLOAT_EQ(record.reparentHintRender->textPosition.y, 30.0f);
    const QImage bones = grab();
    EXPECT_GT(textPixels(bones, hintArea()), hintPixelsBefore + 200) << "the hints are drawn";
    ASSERT_TRUE(bones.save(QString::fromStdString(tvk::test::screenshotPath("rig_build_captions_bones.png").string())));

    ASSERT_NO_FATAL_FAILURE(choose(window->getBoneEditSegmentControl(), 0));
    EXPECT_EQ(caption(), "Bone Create Rig Mode");

    // Weighting: the switch and group-select hints instead.
    window->setEnableBoneWeightMode(true);
    ASSERT_NO_FATAL_FAILURE(choose(window->getBoneEditSegmentControl(), 2));
    EXPECT_EQ(caption(), "Bone Weight Mode");
    EXPECT_EQ(hintsShown(), std::vector<bool>({true, true, false, false}));

    // Back to regions with the skin swap on: no hints, and the caption says the skin is on.
    engine_state::getSkinSwapCollection()->enabled = true;
    ASSERT_NO_FATAL_FAILURE(choose(window->getBoneModeSegmentControl(), 0));
    EXPECT_EQ(caption(), "Region Rig Mode -Skin On");
    EXPECT_EQ(hintsShown(), std::vector<bool>({false, false, false, false}));
}

} // namespace
