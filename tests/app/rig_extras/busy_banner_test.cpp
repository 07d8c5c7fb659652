// The busy banner over the animate canvas while a full bake or a save runs.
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

TEST_F(BusyBanner, ShownOverTheCanvasWhileAFullBakeOrASaveRunsAndGoneAfter)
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
    // open, shows the banner; the alert closed, the save is over and the banner gone.
    engine_state::setProjectChanged(true);
    const std::string plain = (folder / "plain").string();
    writeStringToFile(plain, "x");
    QImage saving;
    tvk::test::answerNextModal<alertDialog>("the save's refusal", [&](alertDialog& dialog) {
        saving = canvas->grabFramebuffer();
        dialog.reject();
    });
    EXPECT_FALSE(window->saveProjectFromPath(plain + "/copy"));
    EXPECT_GT(whiteInMiddleBand(saving), idleWhite + 500);
    EXPECT_TRUE(canvas->getBusyBannerText().empty());
    const QImage saved = drawFrame();
    EXPECT_LT(std::abs(whiteInMiddleBand(saved) - idleWhite), 50);
    tvk::test::saveScreenshotSheet("busy_banner.png", {baking, saving, saved}, true);
}

} // namespace
