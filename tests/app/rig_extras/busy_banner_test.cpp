// The busy banner over the animate canvas while a full bake or a save runs.
#include "app/rig_canvas_fixture.h"
#include "foundation/file_util.h"
#include "platform/dispatch.h"
#include "support/wait_until.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace DU = DrovaneUtilities;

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

// Every worker of the global queue kept busy until released, so a bake queued meanwhile has
// not started: the frame that asks for it finds it running however quickly it would run.
class globalQueueHold {
public:
    globalQueueHold()
    {
        auto& queue = tvk::dispatch::globalQueue();
        queued = queue.workerCount();
        for (std::size_t i = 0; i < queued; ++i)
            queue.async([this] {
                std::unique_lock<std::mutex> lock(mutex);
                ++holding;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
                ++finished;
                changed.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        taken = changed.wait_for(lock, tvk::test::kWaitDeadline, [&] { return holding == queued; });
    }
    // The held tasks reach into this object: it outlives every one of them.
    ~globalQueueHold()
    {
        release();
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return finished == queued; });
    }
    bool everyWorkerTaken() const { return taken; }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t queued = 0;
    std::size_t holding = 0;
    std::size_t finished = 0;
    bool released = false;
    bool taken = false;
};

class BusyBanner : public tvk::test::rigCanvasProject {};

TEST_F(BusyBanner, ShownOverTheCanvasWhileAFullBakeOrASaveRunsAndGoneAfter)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QImage idle = drawFrame();
    const int idleWhite = whiteInMiddleBand(idle);

    QImage baking;
    {
        globalQueueHold hold;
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
    DU::setProjectChanged(true);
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
