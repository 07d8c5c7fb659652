// The guide canvas as the artist meets it: "Draw Guides" in the Animate menu floats its window,
// presses and drags on the rig canvas paint round stamps into the current frame over the
// picture, the window's colour, radius, eraser and clear act on them, and closing the window
// keeps them in the project's "guide_canvas.data", from which reopening it reads them back.
#include "app/app_test_support.h"
#include "app/canvas/guide_canvas_dialog.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/color_well.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/window_hosts.h"
#include "document/engine_values.h"
#include "foundation/file_util.h"
#include "state/guide_canvas.h"
#include "support/event_wait.h"
#include "support/file_bytes.h"
#include "support/picture_compare.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

#include <rapidjson/document.h>

namespace engine_state = tvk::engine_state;

namespace {

class CanvasGuideCanvas : public tvk::test::rigCanvasScaledProject {
protected:
    std::string guidesFile() const { return (folder / "guide_canvas.data").string(); }

    // "Draw Guides" chosen in the Animate menu, as the user does.
    GuideCanvasDialog* openFromMenu()
    {
        QMenu* animate = window->menuBar()->findChild<QMenu*>("animateActionsMenu");
        EXPECT_NE(animate, nullptr);
        if (!animate) return nullptr;
        EXPECT_TRUE(tvk::test::chooseFromMenu([&] { animate->popup(window->mapToGlobal(QPoint(300, 200))); },
                                              "Draw Guides"));
        GuideCanvasDialog* dialog = applicationGuideCanvasDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, tvk::test::kWaitDeadlineMs));
        }
        return dialog;
    }

    // A view point (from the top left) right of the preview inset, which covers the top left.
    QPointF p(double dx, double dy) const { return QPointF(canvas->width() * 0.55 + dx, canvas->height() * 0.3 + dy); }
    QPoint px(double dx, double dy) const { return p(dx, dy).toPoint(); }

    // A stroke from the first point through the others.
    void stroke(std::initializer_list<QPointF> points)
    {
        const QPointF* last = nullptr;
        for (const QPointF& point : points) {
            if (!last)
                sendAt(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, point);
            else
                sendAt(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, point);
            last = &point;
        }
        sendAt(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, *last);
    }

    // Picks the colour in the well's panel, as the user does.
    static void pickColor(GuideCanvasDialog& dialog, const QColor& color)
    {
        tvk::test::answerNextModal<QColorDialog>("the colour " + color.name().toStdString() + " in the colour panel",
                                                 [color](QColorDialog& panel) {
                                                     panel.setCurrentColor(color);
                                                     QMetaObject::invokeMethod(&panel, "accept");
                                                 });
        dialog.colorPicker->click();
    }

    // The slider moved with the keyboard: Home is radius 1, each Right one more.
    static void slideRadius(GuideCanvasDialog& dialog, int radius)
    {
        dialog.radiusSlider->setFocus();
        QTest::keyClick(dialog.radiusSlider, Qt::Key_Home);
        for (int i = 1; i < radius; ++i)
            QTest::keyClick(dialog.radiusSlider, Qt::Key_Right);
    }

    // On its box: the check box is as wide as the window, its middle beyond box and text.
    static void clickErase(GuideCanvasDialog& dialog)
    {
        QTest::mouseClick(dialog.eraseCheck, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, dialog.eraseCheck->height() / 2));
    }

    // The picture of the frame: the first one drawn after a change of time still shows the bones
    // and the frame caption of the frame before, which the drawn frame's bookkeeping catches up.
    QImage settledFrame(int frame)
    {
        showFrame(frame);
        return drawFrame();
    }

    static bool isColor(const QImage& image, QPoint at, QColor color)
    {
        const QColor shown = image.pixelColor(at);
        return std::abs(shown.red() - color.red()) < 8 && std::abs(shown.green() - color.green()) < 8 &&
               std::abs(shown.blue() - color.blue()) < 8;
    }

    tvk::test::InstalledQtHost host;
};

TEST_F(CanvasGuideCanvas, StrokesArePaintedPerFrameEditedAndKeptWithTheProject)
{
    start();
    GuideCanvas* guides = engine_state::getGuideCanvas();
    ASSERT_NE(guides, nullptr) << "the canvas registers its guide canvas at set-up";
    ASSERT_EQ(guides, canvas->getGuideCanvas());
    engine_state::getSelectedBones().clear();
    // The clip runs from frame 0 to 12.
    const QImage before5 = settledFrame(5);
    const QImage before = settledFrame(12);

    GuideCanvasDialog* dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint) << "floats over the main window";
    EXPECT_TRUE(canvas->getGuideCanvasActive());
    EXPECT_EQ(dialog->radiusSlider->value(), 10);
    EXPECT_EQ(dialog->colorPicker->color(), QColor(Qt::white));

    // A white stroke of radius 10 across the top, and no bone picked by it.
    stroke({p(0, 0), p(60, 0), p(100, 0)});
    QImage shown = drawFrame();
    for (int x : {0, 30, 50, 100})
        EXPECT_TRUE(isColor(shown, px(x, 0), Qt::white)) << x;
    EXPECT_EQ(shown.pixelColor(px(50, 25)), before.pixelColor(px(50, 25))) << "nothing beyond the radius";
    EXPECT_TRUE(engine_state::getSelectedBones().empty());

    // A red stroke of radius 4 below it.
    pickColor(*dialog, QColor(255, 0, 0));
    slideRadius(*dialog, 4);
    EXPECT_FLOAT_EQ(guides->getRadius(), 4.0f);
    stroke({p(0, 100), p(100, 100)});
    shown = drawFrame();
    EXPECT_TRUE(isColor(shown, px(50, 100), QColor(255, 0, 0)));
    EXPECT_EQ(shown.pixelColor(px(50, 108)), before.pixelColor(px(50, 108))) << "a thinner brush";
    ASSERT_NO_FATAL_FAILURE(saveShot(shown, "canvas_guide_strokes.png"));

    // The eraser of radius 20 at the middle of the white stroke takes what it touches.
    clickErase(*dialog);
    ASSERT_TRUE(guides->getErase());
    slideRadius(*dialog, 20);
    stroke({p(50, 0)});
    shown = drawFrame();
    EXPECT_EQ(shown.pixelColor(px(50, 0)), before.pixelColor(px(50, 0))) << "erased";
    EXPECT_TRUE(isColor(shown, px(0, 0), Qt::white)) << "beyond the eraser";
    ASSERT_NO_FATAL_FAILURE(saveShot(shown, "canvas_guide_erased.png"));

    // Frame 5 has strokes of its own; frame 12's are not shown there.
    clickErase(*dialog);
    ASSERT_FALSE(guides->getErase());
    shown = settledFrame(5);
    EXPECT_EQ(shown.pixelColor(px(0, 0)), before5.pixelColor(px(0, 0)));
    stroke({p(200, 50), p(240, 50)});
    const std::size_t frame5 = guides->getFrames().at(5).size();
    EXPECT_TRUE(isColor(drawFrame(), px(220, 50), QColor(255, 0, 0)));

    // Clearing on frame 12 takes only frame 12's strokes.
    showFrame(12);
    QTest::mouseClick(dialog->clearBtn, Qt::LeftButton);
    EXPECT_FALSE(guides->getFrames().count(12));
    shown = drawFrame();
    // Where the white and the red strokes lay, the picture is as it was before them.
    for (const QPoint at : {px(0, 0), px(100, 0), px(0, 100), px(50, 100), px(100, 100)})
        EXPECT_TRUE(isColor(shown, at, before.pixelColor(at))) << at.x() << "," << at.y();
    ASSERT_NO_FATAL_FAILURE(saveShot(shown, "canvas_guide_cleared.png"));
    EXPECT_TRUE(isColor(showFrame(5), px(220, 50), QColor(255, 0, 0)));
    EXPECT_TRUE(tvk::test::looksAsExpected("guide_canvas_dialog", dialog));

    // Closing the window ends the painting and writes the clip's strokes.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(canvas->getGuideCanvasActive());
    rapidjson::Document file;
    file.Parse(tvk::test::fileBytes(guidesFile()).c_str());
    ASSERT_TRUE(file.IsObject()) << guidesFile();
    const rapidjson::Value& keys = file[engine_state::getActiveClipName().c_str()]["Keys"];
    EXPECT_FALSE(keys.HasMember("12"));
    ASSERT_TRUE(keys.HasMember("5"));
    EXPECT_EQ(keys["5"].Size(), frame5);
    // Off, the strokes are not shown and a press is the rig's again.
    shown = drawFrame();
    EXPECT_EQ(shown.pixelColor(px(220, 50)), before5.pixelColor(px(220, 50)));
    stroke({p(300, 150)});
    EXPECT_FALSE(guides->getFrames().count(12));

    // Reopened, the window shows the brush and reads the strokes back from the file, over
    // another clip's (none) that the canvas holds meanwhile.
    ASSERT_TRUE(guides->loadFromFile(guidesFile(), "another clip"));
    ASSERT_TRUE(guides->getFrames().empty());
    dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->colorPicker->color(), QColor(255, 0, 0));
    EXPECT_EQ(dialog->radiusSlider->value(), 20);
    EXPECT_FALSE(dialog->eraseCheck->isChecked());
    ASSERT_TRUE(guides->getFrames().count(5));
    EXPECT_EQ(guides->getFrames().at(5).size(), frame5);
    EXPECT_TRUE(isColor(showFrame(5), px(220, 50), QColor(255, 0, 0)));
    QTest::keyClick(dialog, Qt::Key_Escape);
}

TEST_F(CanvasGuideCanvas, ADamagedFileIsNamedKeptAsideAndTheProjectStillOpens)
{
    ASSERT_TRUE(writeStringToFile(guidesFile(), "{\"walk\":[1,"));
    start();
    ASSERT_NE(character(), nullptr) << "the project opened";
    GuideCanvas* guides = engine_state::getGuideCanvas();
    ASSERT_NE(guides, nullptr);
    EXPECT_TRUE(guides->getFrames().empty());

    GuideCanvasDialog* dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->statusLabel->isVisible());
    EXPECT_TRUE(dialog->statusLabel->text().contains("guide_canvas.data is not JSON")) << dialog->statusLabel->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveShot(dialog->grab().toImage(), "guide_canvas_dialog_damaged.png"));

    showFrame(3);
    stroke({p(0, 0), p(60, 20)});
    EXPECT_TRUE(isColor(drawFrame(), px(0, 0), Qt::white));

    // Leaving the animation page closes the window as its close button does.
    engine_state::setMainMode(engine_state::MAIN_MODE_TEXTURE);
    window->focusSplitView();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(canvas->getGuideCanvasActive());
    EXPECT_EQ(tvk::test::fileBytes(guidesFile() + ".damaged"), "{\"walk\":[1,");
    GuideCanvas reread(100, 100);
    ASSERT_TRUE(reread.loadFromFile(guidesFile(), engine_state::getActiveClipName()));
    EXPECT_EQ(reread.getFrames().at(3).size(), guides->getFrames().at(3).size());
}

TEST_F(CanvasGuideCanvas, StrokesThatCouldNotBeSavedStayWhenTheWindowOpensAgain)
{
    start();
    GuideCanvas* guides = engine_state::getGuideCanvas();
    ASSERT_NE(guides, nullptr);
    GuideCanvasDialog* dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    showFrame(3);
    stroke({p(0, 0), p(60, 0)});
    const std::size_t painted = guides->getFrames().at(3).size();

    // The project folder is gone (a drive taken away) when the window closes.
    const std::filesystem::path away = folder.string() + ".away";
    std::filesystem::rename(folder, away);
    struct putBack {
        std::filesystem::path from, to;
        ~putBack()
        {
            std::error_code ec;
            if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
        }
    } guard{away, folder};
    const auto alert = tvk::test::answerNextAlert("OK");
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return alert->shown; }));
    EXPECT_EQ(alert->message, "Unable to Save Guides");
    EXPECT_FALSE(dialog->isVisible());

    // Opened again, the window cannot read the file over them: they stay, and it says so.
    dialog = openFromMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->statusLabel->isVisible());
    EXPECT_TRUE(dialog->statusLabel->text().contains("could not be written")) << dialog->statusLabel->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveShot(dialog->grab().toImage(), "guide_canvas_dialog_unsaved.png"));
    ASSERT_TRUE(guides->getFrames().count(3));
    EXPECT_EQ(guides->getFrames().at(3).size(), painted);
    EXPECT_TRUE(isColor(showFrame(3), px(30, 0), Qt::white));

    // With the folder back, closing the window writes them.
    std::filesystem::rename(away, folder);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(guides->hasUnsavedStrokes());
    GuideCanvas reread(100, 100);
    ASSERT_TRUE(reread.loadFromFile(guidesFile(), engine_state::getActiveClipName()));
    ASSERT_TRUE(reread.getFrames().count(3));
    EXPECT_EQ(reread.getFrames().at(3).size(), painted);
}

} // namespace
