/*
 * Checks small widgets and layouts by building them on a test screen, driving them with simulated
 * presses, releases and frames, and comparing the state they end in with exact numbers. Sizes and
 * positions are mostly set by hand, so the expected values can be worked out from them. The window
 * clamping and busy banner tests call plain functions and use no screen.
 */
#include "screen_fixture.h"

#include "widgets/busy_banner.h"
#include "widgets/folding_widget.h"
#include "widgets/general_dialog.h"
#include "widgets/item_asset.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/widget_controller.h"

using namespace nanogui;
using widgettest::ScreenTest;

// A shortened caption is its first five characters and three dots, so "abcde" stays whole even in
// a room too narrow for it.
TEST_F(ScreenTest, LabelShortensOnlyCaptionsOfSixCharactersOrMore)
{
    Window* w = makeWindow("L", Vector2i(0, 0), Vector2i(300, 200));
    auto* empty = new Label(w, "");
    EXPECT_EQ(empty->preferredSize(ctx), Vector2i(0, 0));
    struct Case {
        const char* caption;
        const char* shown;
    };
    for (const Case& c : {Case{"abcde", "abcde"}, Case{"abcdef", "abcde..."}}) {
        auto* label = new Label(w, c.caption);
        // Wrapped at its fixed width the caption still runs past the narrower room it got.
        label->setFixedWidth(100);
        label->setSize(Vector2i(20, 20));
        EXPECT_EQ(label->shownCaption(ctx), c.shown) << c.caption;
    }
    auto* roomy = new Label(w, "abcdefgh");
    roomy->setFixedWidth(280);
    roomy->setSize(Vector2i(280, 20));
    EXPECT_EQ(roomy->shownCaption(ctx), "abcdefgh");
}

TEST_F(ScreenTest, FoldingHeaderFoldsOnlyWhenPressedOnTheCaption)
{
    Window* w = makeWindow("F", Vector2i(0, 0), Vector2i(400, 300));
    auto* fold = new FoldingWidget(w, "Group", "sans", 20, Color(255, 255), 10);
    fold->setPosition(Vector2i(10, 40));
    fold->setSize(Vector2i(300, 100));
    auto* child = new Label(nullptr, "inside");
    fold->addFoldedChild(child);
    fold->setHighlightOnClick(true);
    std::vector<bool> reported;
    fold->setCallback([&](bool folded) { reported.push_back(folded); });
    EXPECT_TRUE(fold->folded());
    EXPECT_FALSE(child->visible());

    // NanoVG measures with the current font state, so the face and size must first be set to those
    // the widget was given.
    nvgFontFace(ctx, "sans");
    nvgFontSize(ctx, 20);
    // The header is twice the text advance plus 2, cut to an integer before doubling: an advance
    // of 50.6 gives 2 * 52 = 104.
    const int headerWidth = 2 * int(nvgTextBounds(ctx, 0, 0, "Group", nullptr, nullptr) + 2);
    const Vector2i origin = fold->absolutePosition();
    EXPECT_TRUE(press(origin.x() + headerWidth + 3, origin.y() + 5));
    release();
    EXPECT_TRUE(fold->folded()) << "just right of the header";
    EXPECT_TRUE(reported.empty());

    // The right edge itself still counts as the header, while 3 points further did not. The
    // callback gets the new state, so unfolding reports false.
    press(origin.x() + headerWidth, origin.y() + 5);
    release();
    EXPECT_FALSE(fold->folded());
    EXPECT_TRUE(child->visible());
    EXPECT_TRUE(fold->highlighted());
    EXPECT_EQ(reported, std::vector<bool>{false});
}

TEST_F(ScreenTest, AutoGridFitsColumnsAndKeepsOneWhenTooNarrow)
{
    auto* panel = new Widget(screen.get());
    auto* layout = new AutoGridLayout(Orientation::Horizontal, 5, Alignment::Fill);
    panel->setLayout(layout);
    for (int i = 0; i < 5; ++i)
        (new Widget(panel))->setFixedSize(Vector2i(40, 30));
    panel->setSize(Vector2i(130, 0));
    panel->performLayout(ctx);
    EXPECT_EQ(layout->resolution(), 3);
    EXPECT_EQ(panel->childAt(3)->position(), Vector2i(0, 30));

    panel->setSize(Vector2i(10, 0));
    // Asking for the preferred size is enough to refit the columns, with no performLayout in
    // between. No 40-point column fits in 10, yet one is kept, so five rows of 30 give 150.
    const Vector2i pref = panel->preferredSize(ctx);
    EXPECT_EQ(layout->resolution(), 1);
    EXPECT_EQ(pref, Vector2i(40, 150));
}

TEST_F(ScreenTest, SplitLayoutSharesTheRoomByRatioAndNeedsTwoChildren)
{
    auto* panel = new Widget(screen.get());
    panel->setFixedSize(Vector2i(200, 100));
    // The first child gets 0.25 * 200 = 50 points. The second is 200 - 50 = 150 wide, and the gap
    // of 10 moves its start to 60.
    panel->setLayout(new SplitLayout(0, 10, 0.25f));
    new Widget(panel);
    new Widget(panel);
    panel->performLayout(ctx);
    EXPECT_EQ(panel->childAt(0)->size(), Vector2i(50, 100));
    EXPECT_EQ(panel->childAt(1)->position(), Vector2i(60, 0));
    EXPECT_EQ(panel->childAt(1)->size(), Vector2i(150, 100));

    panel->setLayout(new SplitLayout(1, 4, 0.5f));
    panel->performLayout(ctx);
    EXPECT_EQ(panel->childAt(1)->position(), Vector2i(0, 54));

    new Widget(panel);
    EXPECT_THROW(panel->performLayout(ctx), std::logic_error);
}

TEST_F(ScreenTest, ItemAssetHandsItselfToItsCallbackOnARelease)
{
    Window* w = makeWindow("I", Vector2i(0, 0), Vector2i(300, 200));
    auto* tile = new ItemAsset(w, "Tile", icon::Info);
    tile->setPosition(Vector2i(10, 40));
    tile->setSize(Vector2i(100, 80));
    ItemAsset* got = nullptr;
    int pressed = 0;
    tile->setItemCallback([&](ItemAsset* a) { got = a; });
    tile->setCallback([&] { ++pressed; });
    const Vector2i c = centerOf(tile);
    click(c.x(), c.y());
    EXPECT_EQ(got, tile);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(tile->pushed());

    // Reset so that the pointer left by the first click is not taken for a new call. The tile
    // spans x 10 to 110, so the release at x 250 misses it.
    got = nullptr;
    press(c.x(), c.y());
    moveTo(250, 190);
    release();
    EXPECT_EQ(got, nullptr) << "released outside the tile";
}

TEST_F(ScreenTest, GeneralDialogIsModalCentredAndReportsOnFinish)
{
    struct Dialog : GeneralDialog {
        Dialog(Widget* parent) : GeneralDialog(parent, "Ask")
        {
            // The GeneralDialog part is complete by now, so virtual calls made from here reach the
            // createCustomGui below; made from the base constructor they would not.
            initDialog();
        }
        void createCustomGui() override { (new Label(this, "Question"))->setFixedSize(Vector2i(150, 30)); }
    };
    auto* d = new Dialog(screen.get());
    EXPECT_TRUE(d->modal());
    EXPECT_TRUE(d->focused());
    EXPECT_EQ(d->position(), (screen->size() - d->size()) / 2);
    int result = 0;
    d->resultCallback = [&](int r) { result = r; };
    d->finishDialog();
    EXPECT_EQ(result, 1);
    frame();
    EXPECT_EQ(screen->childCount(), 0);

    auto* silent = new Dialog(screen.get());
    silent->finishDialog();
    frame();
    EXPECT_EQ(screen->childCount(), 0);
}

TEST(WidgetController, WindowClampingPerAxis)
{
    struct Case {
        int position, extent, view, expected;
    };
    // A window past the far edge moves back until it ends there: 800 - 100 = 700. One larger than
    // the view cannot fit: from 0 it stays at 0, from 50 it goes to 800 - 900 = -100.
    for (const Case& c : {Case{-20, 100, 800, 0}, Case{750, 100, 800, 700}, Case{0, 900, 800, 0},
                          Case{50, 900, 800, -100}, Case{100, 100, 800, 100}}) {
        EXPECT_EQ(NanoWidgets::clampWindowCoordinate(c.position, c.extent, c.view), c.expected)
            << c.position << " " << c.extent;
    }
}

TEST_F(ScreenTest, WidgetControllerSendsModifiersAndClampsWindows)
{
    NanoWidgets::widgetController controller(ctx, 1.0f);
    nanogui::ScreenX& s = *controller.screen;
    auto* w = new Window(&s, "W");
    w->setPosition(Vector2i(700, -10));
    w->setSize(Vector2i(200, 100));
    struct Seen : NanoWidgets::widgetBaseUI {
        using widgetBaseUI::widgetBaseUI;
        void update() override { seen = {width, height}; }
        std::pair<int, int> seen{0, 0};
    };
    auto ui = std::make_shared<Seen>(ctx, &s);
    controller.addUI(ui);
    EXPECT_EQ(ui->controller, &controller);
    // One draw hands the size to the added UI before its update and also clamps the window, here
    // on both axes at once.
    controller.draw(Width, Height);
    EXPECT_EQ(ui->seen, std::make_pair(Width, Height));
    EXPECT_EQ(w->position(), Vector2i(Width - 200, 0));

    struct Case {
        bool shift, toggle;
        int modifiers;
    };
    // With both flags set, toggle wins over shift, and mouseUp clears the modifiers again.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 340}, Case{false, true, 341}, Case{true, true, 341}}) {
        controller.mouseDown(650, 50, c.shift, c.toggle);
        EXPECT_EQ(s.modifiers(), c.modifiers);
        controller.mouseUp();
        EXPECT_EQ(s.modifiers(), 0);
    }
}

TEST(BusyBanner, OneCharacterKeepsItsCaseAndWalksEveryFiveFrames)
{
    const std::string text = "Computing...";
    std::set<size_t> kept;
    for (unsigned long frame = 0; frame < 100; ++frame) {
        const std::string shown = busyBannerText(text, frame);
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != char(std::toupper(static_cast<unsigned char>(text[i]))))
                kept.insert(i);
    }
    // 'C' at 0 and the dots keep nothing visible; the lower-case letters 1..8 show.
    EXPECT_EQ(kept, (std::set<size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The kept character moves on once in five frames: 5 / 5 and 9 / 5 both give index 1, the 'o'.
    EXPECT_EQ(busyBannerText(text, 5), "CoMPUTING...");
    EXPECT_EQ(busyBannerText(text, 9), "CoMPUTING...");
    EXPECT_EQ(busyBannerText("abc", 7), "ABC");
}
