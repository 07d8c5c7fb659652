// The busy banner over the animate canvas while a full bake runs, gone after it, and not left
// behind a failed save's alert.
#include "app/rig_canvas_fixture.h"
#include "foundation/file_util.h"
#include "support/global_queue_hold.h"

#include <cstdlib>

namespace engine_state = tvk::engine_state;

namespace {

// Near-white pixels in the band across the middle of the picture, where the banner writes.
int whiteInMiddleBand(const QImage& picture)
{
    int count = 0;
    for (int y = picture.height() / 2 - 40; y < picture.height() / 2 + 40; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() > 235 && c.green() > 235 && c.blue() > 235;
        }
    return count;
}

class BusyBanner : public tvk::test::rigCanvasProject {};

TEST_F(BusyBanner, ShownOverTheCanvasWhileAFullBakeRunsAndGoneAfterItOrBehindAFailedSavesAlert)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QImage idle = drawFrame();
    const int idleWhite = whiteInMiddleBand(idle);

    QImage baking;
    {
        tvk::test::globalQueueHold hold;
        ASSERT_TRUE(hold.everyWorkerTaken());
        canvas->setRecomputeCache(true);
        baking = drawFrame();
        ASSERT_TRUE(canvas->isRecomputing()) << "the frame that starts a bake shows it running";
    }
    EXPECT_GT(whiteInMiddleBand(baking), idleWhite + 500);
    drawUntilBaked();
    const QImage baked = drawFrame();
    EXPECT_LT(std::abs(whiteInMiddleBand(baked) - idleWhite), 50);

    // A save writing into a folder that cannot be made: the canvas, drawn while its alert is
    // open, shows no banner saying the save goes on; nor does it once the alert is closed.
    engine_state::setProjectChanged(true);
    const std::string plain = (folder / "plain").string();
    writeStringToFile(plain, "x");
    QImage refused;
    tvk::test::answerNextModal<alertDialog>("the save's refusal", [&](alertDialog& dialog) {
        refused = canvas->grabFramebuffer();
        dialog.reject();
    });
    EXPECT_FALSE(window->saveProjectFromPath(plain + "/copy"));
    ASSERT_FALSE(refused.isNull());
    EXPECT_LT(std::abs(whiteInMiddleBand(refused) - idleWhite), 50) << "the banner stands behind the alert";
    EXPECT_TRUE(canvas->getBusyBannerText().empty());
    const QImage saved = drawFrame();
    EXPECT_LT(std::abs(whiteInMiddleBand(saved) - idleWhite), 50);
    tvk::test::saveScreenshotSheet("busy_banner.png", {baking, refused, saved}, true);
}

} // namespace
