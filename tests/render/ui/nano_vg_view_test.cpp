/*
 * Shows a NanoVGView whose content comes from a delegate and checks the pixels of the grabbed
 * frame. The view calls setupData() once, with its context and fonts already in place, and
 * redraw() for the frames; both reach the context through the delegate's pointer back to the view.
 * That pointer and the render source are therefore set before setup() and before the view is
 * shown.
 */
#include "render/ui/nano_vg_view.h"
#include "render/vg/nanovg.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Draws a blue background with an orange rounded box and a label in "bold".
struct Delegate : NanoVGProtocol {
    // Not owned. Both callbacks use it without a check, so it must be set before the view can call
    // them.
    NanoVGView* view = nullptr;
    int setups = 0, redraws = 0;
    bool fontsReadyAtSetup = false;

    void setupData() override
    {
        ++setups;
        NVGcontext* vg = view->nanoCtx();
        // nvgFindFont() gives -1 for an unknown name. Comparing the handles alone would also pass
        // if both were -1, hence the checks for >= 0.
        fontsReadyAtSetup = vg && nvgFindFont(vg, "regular") == view->swapfontNormal && view->swapfontNormal >= 0 &&
                            nvgFindFont(vg, "bold") == view->swapfontBold && view->swapfontBold >= 0;
    }
    void redraw() override
    {
        ++redraws;
        NVGcontext* vg = view->nanoCtx();
        const float ratio = float(view->devicePixelRatioF());
        nvgBeginFrame(vg, float(view->width()), float(view->height()), ratio);
        nvgBeginPath(vg);
        nvgRect(vg, 0, 0, float(view->width()), float(view->height()));
        nvgFillColor(vg, nvgRGBA(30, 40, 90, 255));
        nvgFill(vg);
        // Starts a new path; without this the background rectangle would still be in it and be
        // filled orange too.
        nvgBeginPath(vg);
        nvgRoundedRect(vg, 20, 20, 160, 60, 10);
        nvgFillColor(vg, nvgRGBA(240, 140, 20, 255));
        nvgFill(vg);
        nvgFontFace(vg, "bold");
        nvgFontSize(vg, 22);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        // The alignment centres the label on the given point, and (100, 50) is the middle of the
        // box: 20 + 160 / 2 and 20 + 60 / 2.
        nvgText(vg, 100, 50, "Curves", nullptr);
        nvgEndFrame(vg);
    }
};

} // namespace

TEST(NanoVGView, SetsUpItsDelegateWithFontsThenDrawsThroughIt)
{
    tvk::test::useBuiltResources();
    NanoVGView view;
    auto delegate = std::make_shared<Delegate>();
    delegate->view = &view;
    view.setRenderSource(delegate);
    view.setup();
    view.resize(200, 100);
    view.show();
    const QImage image = view.grabFramebuffer();
    image.save(QString::fromStdString(tvk::test::screenshotPath("nano-vg-view.png").string()));

    ASSERT_NE(view.nanoCtx(), nullptr);
    EXPECT_EQ(delegate->setups, 1);
    EXPECT_TRUE(delegate->fontsReadyAtSetup);
    EXPECT_GE(delegate->redraws, 1);
    // The toolkit's fonts are there too.
    for (const char* name : {"sans", "sans-bold", "icons"})
        EXPECT_GE(nvgFindFont(view.nanoCtx(), name), 0) << name;

    const float ratio = float(image.devicePixelRatio());
    auto at = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    EXPECT_EQ(at(5, 5), QColor(30, 40, 90));
    // Inside the box, which ends at y 80, but below the label, so the plain fill shows.
    EXPECT_EQ(at(30, 75), QColor(240, 140, 20));
    // The label is white ink on the box.
    int white = 0;
    // Walks along the middle line of the label. The orange has a lightness of (240 + 20) / 2 =
    // 130, so only the white ink passes 200.
    for (int x = 60; x < 140; ++x)
        white += at(x, 50).lightness() > 200;
    EXPECT_GT(white, 4);
}
