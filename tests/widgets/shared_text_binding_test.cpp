#include "screen_fixture.h"

#include "document/engine_values.h"
#include "widgets/shared_text_binding.h"
#include "widgets/textbox.h"
#include "widgets/widget_controller.h"

using namespace nanogui;
using widgettest::ScreenTest;

namespace {

class SharedTextTest : public ScreenTest {
protected:
    void TearDown() override
    {
        tvk::engine_state::setToolText("");
        ScreenTest::TearDown();
    }

    TextBox* focusedBox(ScreenX* on, const std::string& value)
    {
        auto* window = new Window(on, "Text");
        window->setPosition(Vector2i(20, 20));
        window->setSize(Vector2i(400, 100));
        auto* box = new TextBox(window, value);
        box->setEditable(true);
        box->setPosition(Vector2i(10, 40));
        box->setSize(Vector2i(300, 30));
        box->requestFocus();
        return box;
    }
};

} // namespace

TEST_F(SharedTextTest, TextCopiedOnOneScreenPastesOnAnother)
{
    // A canvas's widget layer is bound when it is made; the fixture's screen is bound here.
    NanoWidgets::widgetController canvasLayer(ctx, 1.0f);
    AppSideUtil::bindSharedTextCallbacks(*screen);

    focusedBox(screen.get(), "left arm");
    key(key::A, key::ControlModifier);
    key(key::C, key::ControlModifier);
    EXPECT_EQ(tvk::engine_state::getToolText(), "left arm");
    EXPECT_EQ(canvasLayer.screen->clipboardString(), "left arm");

    TextBox* other = focusedBox(canvasLayer.screen.get(), "");
    canvasLayer.screen->keyCallbackEvent(key::V, 0, 1, key::ControlModifier);
    EXPECT_EQ(other->editText(), "left arm");

    // Text the project sets is what a paste gives, and an unbound screen keeps its own.
    tvk::engine_state::setToolText("hip");
    EXPECT_EQ(screen->clipboardString(), "hip");
    ScreenX unbound;
    unbound.setClipboardString("own");
    EXPECT_EQ(tvk::engine_state::getToolText(), "hip");
}
