#include "screen_fixture.h"

#include "widgets/textbox.h"

using namespace nanogui;
using widgettest::ScreenTest;

TEST_F(ScreenTest, PressOnWidgetBuildsFocusPath)
{
    Window* w = makeWindow("A", Vector2i(10, 10), Vector2i(200, 150));
    auto* box = new TextBox(w, "x");
    box->setPosition(Vector2i(10, 40));
    box->setSize(Vector2i(100, 25));
    press(30, 60);
    ASSERT_EQ(screen->focusPath().size(), 3u);
    EXPECT_EQ(screen->focusPath()[0], box);
    EXPECT_EQ(screen->focusPath()[1], w);
    EXPECT_EQ(screen->focusPath()[2], screen.get());
}
