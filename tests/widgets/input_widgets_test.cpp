/*
 * Sends keys, typed text and mouse events to a screen and checks how text boxes, sliders, combo
 * boxes and colour wheels answer. Each test puts its widget by hand into one window, so that the
 * click positions can be worked out from the widget's own place. Some effects of an event appear
 * only when the screen is next drawn, which is why frame() stands between certain events and their
 * checks.
 */
#include "screen_fixture.h"

#include "widgets/colorwheel.h"
#include "widgets/combobox.h"
#include "widgets/slider.h"
#include "widgets/textbox.h"

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

class InputTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        window = makeWindow("Input", Vector2i(20, 20), Vector2i(400, 300));
    }

    // The new box belongs to the window, its parent, so the tests do not delete it. Left alignment
    // puts the text at a known edge for clicks, and the callback returns true to accept each
    // committed value.
    TextBox* focusedBox(const std::string& value)
    {
        auto* box = new TextBox(window, value);
        box->setEditable(true);
        box->setAlignment(TextBox::Alignment::Left);
        box->setPosition(Vector2i(10, 40));
        box->setSize(Vector2i(300, 30));
        box->setCallback([this](const std::string& v) {
            committed.push_back(v);
            return true;
        });
        box->requestFocus();
        return box;
    }

    Window* window = nullptr;
    std::vector<std::string> committed;
};

} // namespace

TEST_F(InputTest, TypingEditsAndEnterCommitsOnce)
{
    TextBox* box = focusedBox("");
    type("abc");
    // Left puts the cursor between b and c, Backspace takes the b, and X goes in its place: "abc",
    // "ac", "aXc".
    key(key::Left);
    key(key::Backspace);
    type("X");
    EXPECT_EQ(box->editText(), "aXc");
    EXPECT_TRUE(committed.empty());
    key(key::Enter);
    EXPECT_EQ(box->value(), "aXc");
    EXPECT_EQ(committed, std::vector<std::string>{"aXc"});
    EXPECT_FALSE(key(key::Enter)) << "a committed box takes no more keys";
}

TEST_F(InputTest, ShiftSelectionCopiesAndPastesThroughTheClipboard)
{
    TextBox* box = focusedBox("hello world");
    key(key::End);
    // From the end, five steps to the left with Shift held select the five letters of "world".
    for (int i = 0; i < 5; ++i)
        key(key::Left, key::ShiftModifier);
    key(key::C, key::ControlModifier);
    EXPECT_EQ(screen->clipboardString(), "world");

    // Home without Shift drops the selection, so the paste inserts at the front instead of
    // replacing "world".
    key(key::Home);
    key(key::V, key::ControlModifier);
    EXPECT_EQ(box->editText(), "worldhello world");

    key(key::A, key::ControlModifier);
    key(key::X, key::ControlModifier);
    EXPECT_EQ(box->editText(), "");
    EXPECT_EQ(screen->clipboardString(), "worldhello world");
}

TEST_F(InputTest, HostClipboardIsUsedWhenInstalled)
{
    std::string host = "from host\nsecond line";
    // Both handlers work on the local string, so a copy in the box can be read straight from it.
    screen->setClipboardHandlers([&] { return host; }, [&](const std::string& t) { host = t; });
    TextBox* box = focusedBox("");
    key(key::V, key::ControlModifier);
    EXPECT_EQ(box->editText(), "from host") << "a paste keeps to one line";
    key(key::A, key::ControlModifier);
    key(key::C, key::ControlModifier);
    EXPECT_EQ(host, "from host");
}

TEST_F(InputTest, TextNotMatchingTheFormatIsNotCommitted)
{
    TextBox* box = focusedBox("12");
    // An optional minus and then digits only. The whole text has to match, so "12a" fails although
    // it begins well.
    box->setFormat("[-]?[0-9]*");
    key(key::End);
    type("a");
    EXPECT_FALSE(box->validFormat());
    key(key::Enter);
    EXPECT_EQ(box->value(), "12");
}

TEST_F(InputTest, ClickPlacesTheCursorAndDragSelects)
{
    TextBox* box = focusedBox("abcdef");
    // The box works out the cursor from the drawn letters, so a frame is drawn before the press
    // and after each mouse step.
    frame();
    const Vector2i left = box->absolutePosition() + Vector2i(2, 15);
    press(left.x(), left.y());
    frame();
    EXPECT_EQ(box->cursorPos(), 0);
    moveTo(box->absolutePosition().x() + 290, left.y());
    frame();
    release();
    EXPECT_EQ(box->cursorPos(), 6);
    EXPECT_EQ(box->selectionPos(), 0);
    // All six letters are selected, so the typed one replaces them.
    type("Z");
    EXPECT_EQ(box->editText(), "Z");
}

TEST_F(InputTest, SliderFollowsPressAndDragAndReportsTheFinalValue)
{
    auto* slider = new Slider(window);
    slider->setPosition(Vector2i(10, 100));
    slider->setSize(Vector2i(200, 20));
    slider->setRange({0.f, 10.f});
    std::vector<float> values, finals;
    slider->setCallback([&](float v) { values.push_back(v); });
    slider->setFinalCallback([&](float v) { finals.push_back(v); });

    const Vector2i at = slider->absolutePosition();
    press(at.x() + 100, at.y() + 10);
    ASSERT_FALSE(values.empty());
    // 100 of 200 pixels is half of the range 0 to 10; the tolerance leaves room for the knob's
    // margins.
    EXPECT_NEAR(slider->value(), 5.f, 0.3f);
    moveTo(at.x() + 500, at.y() + 10);
    EXPECT_FLOAT_EQ(slider->value(), 10.f) << "dragging past the end stops at the range's end";
    moveTo(at.x() - 50, at.y() + 10);
    EXPECT_FLOAT_EQ(slider->value(), 0.f);
    release();
    // The press and both moves set values, but the final callback comes once, on release.
    EXPECT_EQ(finals.size(), 1u);
}

TEST_F(InputTest, ComboBoxPopupChoosesAnItemAndTheWheelSteps)
{
    auto* combo = new ComboBox(window, {"NONE", "512", "1024"});
    combo->setPosition(Vector2i(10, 150));
    combo->setSize(Vector2i(150, 30));
    std::vector<int> chosen;
    combo->setCallback([&](int i) { chosen.push_back(i); });
    screen->performLayout();
    // The screen's layout may have resized the box, so its place and size are set again. The popup
    // is then sized and laid out by hand, giving its items an area to click.
    combo->setPosition(Vector2i(10, 150));
    combo->setSize(Vector2i(150, 30));
    combo->performLayout(ctx);
    combo->popup()->setSize(combo->popup()->preferredSize(ctx));
    combo->popup()->performLayout(ctx);
    EXPECT_EQ(combo->caption(), "NONE");

    const Vector2i c = centerOf(combo);
    click(c.x(), c.y());
    frame();
    ASSERT_TRUE(combo->popup()->visible());
    Widget* item = combo->popup()->childAt(2);
    const Vector2i ic = centerOf(item);
    click(ic.x(), ic.y());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(combo->selectedIndex(), 2);
    EXPECT_EQ(combo->caption(), "1024");
    frame();
    EXPECT_FALSE(combo->popup()->visible());

    moveTo(c.x(), c.y());
    screen->scrollCallbackEvent(0, 1);
    // One wheel step up goes to the item before: from 2 to 1.
    EXPECT_EQ(combo->selectedIndex(), 1);
    combo->setSelectedIndex(7);
    EXPECT_EQ(combo->selectedIndex(), 1) << "an index outside the items is ignored";
}

TEST_F(InputTest, ColorWheelPicksHueOnTheRingAndShadeInTheTriangle)
{
    auto* wheel = new ColorWheel(window, Color(0.f, 0.f, 1.f, 1.f));
    wheel->setPosition(Vector2i(100, 60));
    wheel->setSize(Vector2i(200, 200));
    const Color back = wheel->color();
    EXPECT_NEAR(back.b(), 1.f, 1e-5f);
    EXPECT_NEAR(back.r(), 0.f, 1e-5f);

    std::vector<Color> picked;
    wheel->setCallback([&](const Color& c) { picked.push_back(c); });
    const Vector2i c = centerOf(wheel);
    // On the ring straight right of the centre: hue 0, red.
    click(c.x() + 86, c.y());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_NEAR(wheel->color().r(), 1.f, 1e-3f);
    EXPECT_NEAR(wheel->color().b(), 0.f, 1e-3f);
    // The centre of the triangle: an equal mix of red, white and black.
    click(c.x(), c.y());
    // Red (1, 0, 0), white (1, 1, 1) and black (0, 0, 0) add up to (2, 1, 1), a third of which is
    // (2/3, 1/3, 1/3).
    EXPECT_NEAR(wheel->color().r(), 2.f / 3.f, 0.02f);
    EXPECT_NEAR(wheel->color().g(), 1.f / 3.f, 0.02f);
    // Outside everything: nothing picked.
    click(c.x() - 99, c.y() - 99);
    // The last click is about 140 pixels from the centre of a wheel 200 wide, so the count stays
    // at the two earlier picks.
    EXPECT_EQ(picked.size(), 2u);
}
