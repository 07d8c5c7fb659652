// The post-process tool's dialogs through its view: the filter picker and the settings of the
// selected filter, the save dialog's refusals, the crop rectangle drawn in the view and sized
// in its dialog, the output resolution, the reference picture, and the wheel's zoom.

#include "postfx_fixture.h"

#include "render/render_offscreen_filter.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/picture_compare.h"
#include "widgets/messagedialog.h"

#include <QWheelEvent>

#include <filesystem>

namespace {

using tvk::test::PostProcessTool;

// Every test here starts with the tool already open, because SetUp goes on to press its toolbar
// button once the base fixture has the project baked. The tests then drive the dialogs through
// clicks and keys sent to the view and read the results back from the module.
class PostProcessDialogs : public PostProcessTool {
protected:
    void SetUp() override
    {
        PostProcessTool::SetUp();
        openFromToolbar();
    }
    // Opens a fresh picker for each filter and clicks the button with that caption. The caption is
    // the picker's wording, which can differ from the list's: "Brightness & Contrast" is listed as
    // "Brightness/Contrast".
    void addFilter(const std::string& caption)
    {
        auto* picker = pressForDialog<VideoFilterPicker>("Add");
        ASSERT_NE(picker, nullptr);
        clickWidget(buttonIn(picker, caption));
    }
    // The row in the filter list doubles as the index in the off-screen chain. The result is
    // dereferenced unchecked, so the row must exist, and a removal shifts the rows after it.
    renderOffScreenFilter::baseFilter& filter(int row) const { return *module()->offscreen->getFilter(row); }
    // The warning the tool opens a few frames after a refusal.
    std::string shownMessage()
    {
        std::string text;
        // The warning arrives some frames after the click, so frames are drawn until one is found.
        // On a timeout the expectation fails and an empty string is returned, which then fails the
        // caller's comparison too.
        EXPECT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            // A message that has been dismissed can still be among the screen's children, so those
            // waiting for disposal are passed over. Otherwise the text of an earlier refusal could
            // be taken for the new one.
            for (nanogui::Widget* child : module()->screen->children())
                if (auto* message = dynamic_cast<nanogui::MessageDialog*>(child); message && !message->disposeRequested())
                    text = message->title() + ": " + message->messageLabel()->caption();
            return !text.empty();
        }));
        return text;
    }
};

TEST_F(PostProcessDialogs, FiltersAreAddedConfiguredByTheirRowAndRemoved)
{
    auto* picker = pressForDialog<VideoFilterPicker>("Add");
    ASSERT_NE(picker, nullptr);
    saveShot(frame(), "post_process_filter_picker.png");
    clickWidget(buttonIn(picker, "Pixel Art"));
    addFilter("Brightness & Contrast");
    // The same filter is added twice on purpose: rows 1 and 2 later show whether two filters of
    // one kind share their settings.
    addFilter("Brightness & Contrast");
    addFilter("Outline");
    EXPECT_EQ(module()->filterList->items(),
              (std::vector<std::string>{"Pixel Art", "Brightness/Contrast", "Brightness/Contrast", "Outline"}));
    // Row 3 is the Outline filter. Its width setting has to match the off-screen target it was
    // added to, not some fixed default.
    EXPECT_FLOAT_EQ(dynamic_cast<renderOffScreenFilter::outlineFilter&>(filter(3)).fWidth,
                    float(module()->offscreen->getWidth()));

    // The unranged setting is a field, the ranged ones sliders; each filter keeps its own.
    module()->filterList->setSelectedIndex(0);
    auto* pixelArt = pressForDialog<VideoFilterConfig>("Configure");
    ASSERT_NE(pixelArt, nullptr);
    ASSERT_EQ(pixelArt->editors.size(), 1u);
    // An editor is a pair of text box and slider; this setting is edited through the first, the
    // brightness below through the second.
    typeInto(pixelArt->editors[0].first, "64");
    clickWidget(buttonIn(pixelArt, "Close"));
    EXPECT_EQ(filter(0).settings[0].integer, 64);

    module()->filterList->setSelectedIndex(2);
    auto* brightness = pressForDialog<VideoFilterConfig>("Configure");
    ASSERT_NE(brightness, nullptr);
    ASSERT_EQ(brightness->editors.size(), 2u);
    // The slider runs on fractions while the setting is an integer: 0.5 goes with the untouched
    // 100, so 0.75 should give 150. The slider is clicked rather than set, hence the tolerance of
    // 3 on the result.
    EXPECT_FLOAT_EQ(brightness->editors[0].second->value(), 0.5f);
    clickSliderAt(brightness->editors[0].second, 0.75f);
    saveShot(frame(), "post_process_filter_config.png");
    clickWidget(buttonIn(brightness, "Close"));
    EXPECT_NEAR(filter(2).settings[0].integer, 150, 3);
    // Row 1 is the twin of the filter just changed and must still hold the untouched 100.
    EXPECT_EQ(filter(1).settings[0].integer, 100);

    module()->filterList->setSelectedIndex(0);
    clickWidget(toolButton("Remove"));
    EXPECT_EQ(module()->filterList->items(),
              (std::vector<std::string>{"Brightness/Contrast", "Brightness/Contrast", "Outline"}));
    // With row 0 gone, the filter changed as row 2 is now row 1. Finding 150 there shows that the
    // chain and the list dropped the same entry and that the setting moved along with its filter.
    EXPECT_NEAR(filter(1).settings[0].integer, 150, 3);
    // Without a selected row, Remove and Configure do nothing.
    module()->filterList->clearSelection();
    clickWidget(toolButton("Remove"));
    clickWidget(toolButton("Configure"));
    EXPECT_EQ(module()->filterList->items().size(), 3u);
    EXPECT_EQ(openDialog<VideoFilterConfig>(), nullptr);

    // The pointer gone from the view takes the pressed button's tooltip with it.
    QEvent leave(QEvent::Leave);
    // The event is sent straight to the view, so it is handled before the picture is taken. A
    // tooltip left on screen would spoil both comparisons below.
    QApplication::sendEvent(view(), &leave);
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("post_process_window", frame()));
    EXPECT_TRUE(tvk::test::displayShowsExpected("post_process_window", view()));
}

TEST_F(PostProcessDialogs, TheSaveDialogRefusesAnEmptyPathAndAnEmptyRange)
{
    auto* save = pressForDialog<VideoSaveDialog>("Export");
    ASSERT_NE(save, nullptr);
    saveShot(frame(), "post_process_save_dialog.png");
    // The blur box is ticked before a click that is bound to be refused, to tell whether the
    // dialog passes the choice on before it checks the path.
    clickWidget(save->motionBlurBox);
    clickWidget(save->exportButton);
    EXPECT_EQ(shownMessage(), "Cannot Export: Invalid Path Specified");
    EXPECT_FALSE(module()->recording);
    EXPECT_TRUE(module()->motionBlur) << "the blur choice is kept even when refused";
    // The warning is a child of the tool's screen, not of the save dialog, so its button is looked
    // up from the screen. It is dismissed before Export is pressed again.
    clickWidget(buttonIn(module()->screen.get(), "OK"));

    save = pressForDialog<VideoSaveDialog>("Export");
    ASSERT_NE(save, nullptr);
    // The path is set directly, without the file dialog. With a path present the first check
    // passes, and the refusal below can come from the range.
    save->pathField->setValue((folder / "frames").string());
    typeInto(save->startField, "10");
    // Start and end are the same frame, which counts as an empty range although recordings include
    // their end frame. The shortest range these tests record is 0 to 1.
    typeInto(save->endField, "10");
    clickWidget(save->exportButton);
    EXPECT_EQ(shownMessage(), "Cannot Export: Invalid Frame Range");
    EXPECT_FALSE(module()->recording);
}

TEST_F(PostProcessDialogs, TheSaveDialogKeepsItsFramesInsideTheAnimationRange)
{
    const auto [first, last] = tvk::engine_state::getGlobalTimeRange();
    // These two conditions make the cases below meaningful: first + 2 has to lie strictly inside
    // the range, and 99999 has to lie past its end. An animation that is too short or too long
    // stops the test here.
    ASSERT_LT(first + 2, last);
    ASSERT_LT(last, 99999);
    auto* save = pressForDialog<VideoSaveDialog>("Export");
    ASSERT_NE(save, nullptr);
    const std::string inside = std::to_string(first + 2);
    for (nanogui::TextBox* field : {save->startField, save->endField})
        for (const auto& [typed, kept] : {std::pair<QString, std::string>{"99999", std::to_string(last)},
                                          {"-40", std::to_string(first)},
                                          {QString::fromStdString(inside), inside}}) {
            // typeOver is used instead of typeInto because the field may keep something other than
            // what was typed, and typeInto would fail on that. The inside value comes last,
            // showing that a field which has just been clamped still takes a valid number
            // unchanged.
            typeOver(field, typed);
            EXPECT_EQ(field->value(), kept) << typed.toStdString();
        }

    // Both past the end are both the last frame: no range to record.
    save->pathField->setValue((folder / "frames").string());
    typeOver(save->startField, "99999");
    typeOver(save->endField, "123456");
    clickWidget(save->exportButton);
    EXPECT_EQ(shownMessage(), "Cannot Export: Invalid Frame Range");
    EXPECT_FALSE(module()->recording);
}

TEST_F(PostProcessDialogs, ACropRectangleDrawnInTheViewIsSizedInItsDialogAndCropsTheFrames)
{
    // Too small to keep: dropped when the button is released.
    dragInView(QPointF(500, 300), QPointF(550, 305));
    EXPECT_EQ(module()->cropWidth, 0);
    EXPECT_FALSE(module()->cropButton->enabled());

    // Dragged from the lower right to the upper left, so the rectangle has to be put in order: x
    // is the smaller of 800 and 400, y the smaller of 550 and 250, and the size is 800 - 400 = 400
    // by 550 - 250 = 300.
    dragInView(QPointF(800, 550), QPointF(400, 250));
    EXPECT_EQ(module()->cropX, 400);
    EXPECT_EQ(module()->cropY, 250);
    EXPECT_EQ(module()->cropWidth, 400);
    EXPECT_EQ(module()->cropHeight, 300);
    frame();
    EXPECT_TRUE(module()->cropButton->enabled());
    // The crop is held in view coordinates, but the output width is in pixels of the rendered
    // picture. So this compares it with the uncropped output width and not with the 400 dragged
    // above.
    EXPECT_LT(module()->outputWidth, module()->offscreen->getOutputWidth());
    saveShot(frame(), "post_process_crop.png");

    auto* crop = pressForDialog<VideoSetCropDialog>("Crop Image");
    ASSERT_NE(crop, nullptr);
    // The dialog starts from the output size of the drawn rectangle, not from its size in the
    // view.
    EXPECT_EQ(crop->widthField->value(), std::to_string(module()->outputWidth));
    typeInto(crop->widthField, "200");
    typeInto(crop->heightField, "160");
    saveShot(frame(), "post_process_crop_dialog.png");
    clickWidget(buttonIn(crop, "Set"));
    // The output size is worked out again from the current off-screen size and must come back as
    // exactly the 200 by 160 typed. A rounding loss between the typed size and the stored crop
    // would show here.
    EXPECT_EQ(module()->computeOutputSize(module()->offscreenWidth, module()->offscreenHeight),
              std::make_pair(200, 160));

    const std::filesystem::path out = folder / "cropped";
    // The output kind is left at its default, which writes numbered pictures into a folder, so the
    // path given is a directory and is created first.
    std::filesystem::create_directories(out);
    exportRange(0, 1, out.string());
    // The pictures may still be on their way to disk after the last frame is drawn, so the file is
    // read after recording and encoding have both ended.
    drawUntilEncoded();
    const QImage first((out / "Image_00000.png").string().c_str());
    EXPECT_EQ(first.size(), QSize(200, 160));
}

TEST_F(PostProcessDialogs, ResolutionReferencePictureAndWheel)
{
    auto* resolution = pressForDialog<VideoResSet>("Set Resolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->percentField->value(), "50");
    saveShot(frame(), "post_process_resolution.png");
    // Fraction 0 is the left end of the track. The percent field has to follow the slider at once,
    // before the dialog is closed.
    clickSliderAt(resolution->slider, 0.0f);
    EXPECT_EQ(resolution->percentField->value(), "0");
    clickWidget(buttonIn(resolution, "Close"));
    frame();
    EXPECT_FLOAT_EQ(module()->resolutionScale, 0.0f);
    // Used as a tenth of the screen's size.
    EXPECT_NEAR(module()->offscreenWidth, module()->requestedWidth / 10, 1);

    auto* reference = pressForDialog<VideoRefImageDialog>("Reference Image");
    ASSERT_NE(reference, nullptr);
    QImage picture(64, 48, QImage::Format_RGBA8888);
    picture.fill(QColor(0, 200, 255));
    const std::string path = (folder / "reference.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    // The answer has to be in place before "..." is pressed, since the press is what opens the
    // file dialog.
    tvk::test::answerNextFileDialog(QString::fromStdString(path));
    clickWidget(buttonIn(reference, "..."));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame();
        return reference->pathField->value() == path;
    }));
    saveShot(frame(), "post_process_reference_dialog.png");
    clickWidget(buttonIn(reference, "Close"));
    // The path is checked after Close, and the texture handle after one more drawn frame.
    EXPECT_EQ(module()->refImagePath, path);
    frame();
    EXPECT_NE(module()->refImageHandle, 0);
    saveShot(frame(), "post_process_reference.png");
    // Opened and closed without a pick: the field starts empty, so the picture goes.
    reference = pressForDialog<VideoRefImageDialog>("Reference Image");
    ASSERT_NE(reference, nullptr);
    clickWidget(buttonIn(reference, "Close"));
    frame();
    EXPECT_EQ(module()->refImageHandle, 0);

    // One notch up at zoom speed 0.5: the view shows 1 / (10/300 × 6 + 1) as much.
    const float before = module()->zoomY;
    const QPointF centre(view()->width() * 0.75, view()->height() * 0.5);
    // Qt counts wheel angles in eighths of a degree, so 120 is 15 degrees, one notch of a common
    // mouse wheel. The pixel delta is left empty, as it is for such a mouse.
    QWheelEvent wheel(centre, view()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    // 10/300 × 6 + 1 is 1.2, so a zoomY of 1.0 would become about 0.833. A smaller value means
    // less of the scene fills the view, which is zooming in.
    EXPECT_NEAR(module()->zoomY, before / 1.2f, 0.01f);
}

} // namespace
