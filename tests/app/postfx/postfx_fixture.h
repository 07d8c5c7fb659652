/*
 * Drives the post-process tool through synthetic mouse and key events sent to its view, and gives
 * tests the helpers to find widgets, fill dialogs and record clips. openFromToolbar has to run
 * first: it sets the tool pointer that view(), module() and the helpers built on them dereference,
 * and it stops the view's own drawing. From then on the tool advances when frame() renders it, so
 * the helpers draw between and after events and the waiting ones draw while they poll. Widgets are
 * looked up by caption, tooltip or type in the tree under the module's screen, then clicked at
 * their position in the view. A recording is started by exportRange and carried to its end by
 * drawUntilEncoded.
 */
#pragma once

// The video post-process tool as the user meets it on the animating page: opened from the
// toolbar's "Post Process", its widgets pressed and typed into through the tool's view, its
// frames drawn one at a time by the test.

#include "app/app_test_support.h"
#include "app/export/video_post_process_window.h"
#include "app/rig_canvas_fixture.h"
#include "app/shell/tool_window_commands.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_offscreen_object.h"
#include "render/render_pose_mesh_entity.h"
#include "support/event_wait.h"
#include "support/test_movie.h"
#include "tools/video_process/qv_video_process_module.h"
#include "tools/video_process/video_process_dialogs.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/popup.h"
#include "widgets/screenx.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <functional>
#include <string>
#include <vector>

namespace tvk::test {

class PostProcessTool : public rigCanvasScaledProject {
protected:
    // The project is loaded, started and baked before a test opens the tool, so the tool finds a
    // finished character to show.
    void SetUp() override
    {
        rigCanvasScaledProject::SetUp();
        start();
        drawUntilBaked();
    }
    void TearDown() override
    {
        // The tool is closed and the queued work run while the project still exists; the base
        // class takes the project down after that. The pointer is null if the test never opened
        // the tool or failed before it was found.
        if (tool && tool->isVisible()) {
            showVideoPostProcess(false);
            runQueued();
        }
        rigCanvasScaledProject::TearDown();
    }

    void openFromToolbar()
    {
        ASSERT_TRUE(clickToolbarItem(*window, "MAIN_APP_TOOLBAR_POST_PROCESS_ID"));
        tool = qobject_cast<VideoPostProcessWindowController*>(
            delegate.getControllers().getController("VideoPostProcessWindowController"));
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(shownAndActive(tool));
        // The module, its character and its screen may appear some frames after the window does,
        // so frames are drawn until all three exist. Lookups that start at the screen would fail
        // before that.
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return module() && module()->characterEntity && module()->screen;
        }));
        // Frames drawn one at a time by the test from here on.
        view()->stopDrawing();
        frame();
    }

    VideoPostProcessRenderView* view() const { return tool->renderView; }
    QVVideoProcessModule* module() const { return view()->getProcessModule(); }
    // Grabbing the framebuffer renders the view there and then, so a call both moves the tool on
    // by one frame and returns the picture. Many callers want just the drawing and drop the image.
    QImage frame() { return view()->grabFramebuffer(); }

    void pointer(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent delivers the event before it returns, so its effects on the view are in place
        // for the next line of the test.
        QMouseEvent event(type, at, view()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(view(), &event);
    }
    void clickInView(const QPointF& at)
    {
        pointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // A frame is drawn while the button is down, so the tool also sees the pressed state, as
        // it would with a real click.
        frame();
        pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        frame();
    }
    void dragInView(const QPointF& from, const QPointF& to, Qt::MouseButton button = Qt::LeftButton)
    {
        pointer(QEvent::MouseButtonPress, from, button, button);
        frame();
        for (int step = 1; step <= 4; ++step) {
            // Four moves, each a quarter of the way: from x 800 to 400 they land on 700, 600, 500
            // and 400. The last one is exactly the end point, where the button is then released. A
            // move reports no button of its own, just the one held.
            pointer(QEvent::MouseMove, from + (to - from) * (step / 4.0), Qt::NoButton, button);
            frame();
        }
        pointer(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        frame();
    }
    static QPointF centreOf(const nanogui::Widget* widget)
    {
        const nanogui::Vector2i centre = widget->absolutePosition() + widget->size() / 2;
        return QPointF(centre.x(), centre.y());
    }
    void clickWidget(nanogui::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        // A hidden widget still has a position, and a click there would land on whatever is drawn
        // in its place. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(widget->visibleRecursive());
        clickInView(centreOf(widget));
    }
    // Pressed and released between two frames: what the button does happens before the
    // next frame the tool draws.
    void clickBetweenFrames(nanogui::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        pointer(QEvent::MouseButtonPress, centreOf(widget), Qt::LeftButton, Qt::LeftButton);
        pointer(QEvent::MouseButtonRelease, centreOf(widget), Qt::LeftButton, Qt::NoButton);
    }
    // A slider pressed at the fraction of its track.
    void clickSliderAt(nanogui::Slider* slider, float fraction)
    {
        ASSERT_NE(slider, nullptr);
        const nanogui::Vector2i at = slider->absolutePosition();
        // The knob's centre can't reach the slider's edges, so the track is shorter by this margin
        // at both ends. For a slider 20 high and 200 wide the margin is 8 + 3 = 11 and the track
        // 178, so fraction 0.5 lands at 11 + 89 = 100 and fraction 0 at 11.
        const float knob = float(int(float(slider->height()) * 0.4f)) + 3.0f;
        const float x = float(at.x()) + knob + fraction * (float(slider->width()) - 2.0f * knob);
        clickInView(QPointF(x, at.y() + slider->height() / 2));
    }
    // The box's text replaced as typed, Return pressed.
    void typeOver(nanogui::TextBox* box, const QString& text)
    {
        ASSERT_NE(box, nullptr);
        const nanogui::Vector2i at = box->absolutePosition() + box->size() / 2;
        // The click gives the box the keyboard focus; without it the keys below would go
        // elsewhere.
        clickInView(QPointF(at.x(), at.y()));
        frame();
        // All of it, as the End of the field and Shift+Home select it.
        QTest::keyClick(view(), Qt::Key_End);
        QTest::keyClick(view(), Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(view(), text);
        // Return commits the text. A box with limits may then hold another value than the one
        // typed, which is why this helper doesn't check the result.
        QTest::keyClick(view(), Qt::Key_Return);
        frame();
    }
    // For text the box is expected to keep as it is. Where a value may be clamped or reformatted,
    // use typeOver and compare afterwards.
    void typeInto(nanogui::TextBox* box, const QString& text)
    {
        typeOver(box, text);
        ASSERT_EQ(box->value(), text.toStdString());
    }

    // Every widget under root for which wanted answers true, depth first.
    static void collect(nanogui::Widget* root, const std::function<bool(nanogui::Widget*)>& wanted,
                        std::vector<nanogui::Widget*>& found)
    {
        for (nanogui::Widget* child : root->children()) {
            // A parent is added before its descendants, and root itself is not tested. The order
            // matters to buttonIn, which takes the first match.
            if (wanted(child)) found.push_back(child);
            collect(child, wanted, found);
        }
    }
    static nanogui::Button* buttonIn(nanogui::Widget* root, const std::string& captionOrTip)
    {
        std::vector<nanogui::Widget*> found;
        collect(root, [&](nanogui::Widget* w) {
            auto* b = dynamic_cast<nanogui::Button*>(w);
            // Icon buttons may have no caption, so the tooltip counts as well. The match is exact,
            // and where several buttons fit, the first in tree order wins.
            return b && (b->caption() == captionOrTip || b->tooltip() == captionOrTip);
        }, found);
        return found.empty() ? nullptr : static_cast<nanogui::Button*>(found.front());
    }
    nanogui::Button* toolButton(const std::string& captionOrTip) const
    {
        // The search covers the whole screen, open dialogs included. For a button inside one
        // dialog, pass that dialog to buttonIn instead, so that an equal caption elsewhere isn't
        // picked.
        return buttonIn(module()->screen.get(), captionOrTip);
    }
    // The open dialog of that type on the tool's screen.
    template <class Dialog> Dialog* openDialog() const
    {
        // A closed dialog can stay among the children until it is disposed of, so one that has
        // asked for disposal counts as gone.
        for (nanogui::Widget* child : module()->screen->children())
            if (auto* dialog = dynamic_cast<Dialog*>(child); dialog && !dialog->disposeRequested()) return dialog;
        return nullptr;
    }
    template <class Dialog> Dialog* pressForDialog(const std::string& captionOrTip)
    {
        nanogui::Button* button = toolButton(captionOrTip);
        // EXPECT with a plain return, because ASSERT can't be used in a function that returns a
        // value. Callers have to check the result for null.
        EXPECT_NE(button, nullptr) << captionOrTip;
        if (!button) return nullptr;
        clickWidget(button);
        frame();
        return openDialog<Dialog>();
    }
    // The output kind picked in the tool's drop-down.
    void chooseOutputKind(const std::string& kind)
    {
        std::vector<nanogui::Widget*> boxes;
        collect(module()->screen.get(), [](nanogui::Widget* w) { return dynamic_cast<nanogui::ComboBox*>(w); }, boxes);
        // The drop-down is found by its type alone, so a second one on the screen would make the
        // choice ambiguous and fails here.
        ASSERT_EQ(boxes.size(), 1u);
        clickWidget(boxes.front());
        frame();
        // The entries are looked up after the list is open and drawn, as buttons anywhere on the
        // screen.
        nanogui::Button* item = buttonIn(module()->screen.get(), kind);
        ASSERT_NE(item, nullptr) << kind;
        clickWidget(item);
        frame();
    }
    // The save dialog filled and its Export pressed; the recording then runs frame by frame.
    void exportRange(int start, int end, const std::string& path, const QString& delta = "1",
                     bool motionBlur = false)
    {
        // Both ends are recorded: 2 to 6 with a delta of 1 gives five frames. The call returns
        // once Export is pressed, so follow it with drawUntilEncoded before reading the output.
        auto* save = pressForDialog<VideoSaveDialog>("Export");
        ASSERT_NE(save, nullptr);
        typeInto(save->startField, QString::number(start));
        typeInto(save->endField, QString::number(end));
        typeInto(save->deltaField, delta);
        // The answer is queued before the press that opens the file dialog. The path may reach the
        // field later, so it is waited for before Export is pressed.
        answerNextFileDialog(QString::fromStdString(path));
        clickWidget(buttonIn(save, "..."));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            return save->pathField->value() == path;
        }));
        if (motionBlur) {
            // A click toggles the box, so blur is turned on just when the box starts out unticked.
            clickWidget(save->motionBlurBox);
            typeInto(save->samplesField, "3");
        }
        clickWidget(save->exportButton);
    }
    void drawUntilEncoded()
    {
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            frame();
            // Recording needs the frames drawn here to move forward, while encoding runs on after
            // the last of them. Both the module and the view have to report that they are done.
            return !module()->recording && !module()->encoding && !view()->isEncoding();
        })) << "still recording or encoding";
    }
    // Not owned: it belongs to the window's controllers. Null until openFromToolbar finds it.
    VideoPostProcessWindowController* tool = nullptr;
};

} // namespace tvk::test
