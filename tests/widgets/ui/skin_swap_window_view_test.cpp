// The skin-swap window as a user meets it: on a widget screen in a tool view under the
// virtual display, clicked through the real widget with Qt's mouse events.
#include "app/canvas/panels/nano_skin_swap_window.h"
#include "model/skin_swap_collection.h"
#include "platform/dispatch.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/fake_interface_host.h"
#include "support/picture_compare.h"
#include "support/report_capture.h"
#include "widgets/button.h"
#include "widgets/listbox_panel.h"
#include "widgets/qv_base_process_module.h"
#include "widgets/screenx.h"
#include "widgets/ui/module_host_view.h"
#include "widgets/window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kSwapViewWidth = 520, kSwapViewHeight = 480;

// Puts the swap window on a real widget screen. The screen is made first because the window is
// built on it, and the link is filled in before it is handed over.
class skinSwapModule : public QVBaseProcessModule {
public:
    void initUI() override
    {
        screen = std::make_unique<nanogui::ScreenX>();
        screen->initialize(nvgContext, nullptr, 0, nullptr, 0, 1.0f);
        // Stands in for a canvas selection of two regions, which is why one click on the add
        // button yields two swap items.
        link.selectedRegionNames = [] { return std::vector<std::string>{"Arm", "Head"}; };
        swapWindow = std::make_unique<NanoSkinSwapWindow>(nvgContext, screen.get(), true, link);
        swapWindow->setVisible(true);
        swapWindow->window->setPosition(nanogui::Vector2i(30, 20));
        setBackgroundColor(0.18f, 0.18f, 0.2f, 1.0f);
    }

    skinSwapCanvasLink link;
    std::unique_ptr<NanoSkinSwapWindow> swapWindow;
};

class skinSwapView : public moduleHostView {
public:
    // The cast holds because createModule below makes nothing but a skinSwapModule.
    skinSwapModule* module() const { return static_cast<skinSwapModule*>(getStartModule()); }

protected:
    std::unique_ptr<QVBaseProcessModule> createModule() override { return std::make_unique<skinSwapModule>(); }
    void drawModuleFrame(int width, int height) override
    {
        // The scene goes first and the widgets over it; the other way round the scene would cover
        // the window.
        module()->render(width, height, false, 0.0f);
        module()->drawUI(width, height, 0.0f);
    }
};

class SkinSwapWindowView : public testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::captureReports();
        view = std::make_unique<skinSwapView>();
        view->resize(kSwapViewWidth, kSwapViewHeight);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), tvk::test::kWaitDeadlineMs));
        // The first grab builds the module and its window, which the tests then reach through
        // module().
        view->grabFramebuffer();
        tvk::test::takeReports();
        view->stopDrawing();
    }
    void TearDown() override
    {
        // Both checks are needed because SetUp may have failed before the view or its module
        // existed. The swap window goes while the view and its screen are still alive.
        if (view && view->module())
            view->module()->swapWindow.reset();
        view.reset();
    }

    // A left click at the widget's centre, as Qt delivers it to the view.
    void click(const nanogui::Widget* w)
    {
        const nanogui::Vector2i c = w->absolutePosition() + w->size() / 2;
        const QPointF at(c.x(), c.y());
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            // Only the press reports the left button as held; by the release it is already up.
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(view.get(), &event);
        }
        // Drawing after each click brings the widgets up to date before the next click reads a
        // position or a test takes a picture.
        view->grabFramebuffer();
    }

    tvk::test::FakeInterfaceHost host;
    std::unique_ptr<skinSwapView> view;
};

} // namespace

TEST_F(SkinSwapWindowView, ClicksInTheViewEditTheSwapsAndTheWindowShowsThem)
{
    NanoSkinSwapWindow& w = *view->module()->swapWindow;
    click(w.addRegionButton);
    EXPECT_EQ(engine_state::getSkinSwapCollection()->getSkinSwap("Default")->swapItems.size(), 2u);
    ASSERT_EQ(w.regionList->mListBox->getItemCount(), 2);

    // The answer is queued before the click because the button asks for a name. The copy is made
    // from the main queue, so it is drained before the result is read.
    host.answers.push_back({0, "Winter"});
    click(w.duplicateSwapButton);
    tvk::dispatch::drainMainQueue();
    EXPECT_EQ(engine_state::getSkinSwapCollection()->activeSwapName, "Winter");

    click(w.regionList->mListBox->getItem(1));
    EXPECT_EQ(w.regionList->mListBox->getSelection(), std::vector<int>{1});
    EXPECT_TRUE(w.removeRegionButton->enabled());

    const QImage image = view->grabFramebuffer();
    EXPECT_TRUE(tvk::test::matchesExpectedPicture("skin_swap_window_view", image));
    // The selected row's highlight shows left of its centred name.
    const nanogui::Widget* row = w.regionList->mListBox->getItem(1);
    // The two offsets add up to a point 2 pixels in from the row's left edge and 2 above its
    // middle; in a row 20 high that is (2, 8).
    const nanogui::Vector2i p = row->absolutePosition() + nanogui::Vector2i(4, row->height() / 2) - nanogui::Vector2i(2, 2);
    const QColor c = image.pixelColor(p.x(), p.y());
    EXPECT_GT(c.red(), 120);
    EXPECT_LT(c.blue(), 90);

    click(w.closeButton);
    // Closing only hides the window, so w can still be used here.
    EXPECT_FALSE(w.window->visible());
}
