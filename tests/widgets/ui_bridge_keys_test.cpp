/*
 * Sends characters one at a time through forwardKeyToWidgets to a text box on the fixture's
 * screen, then checks the edited text and that Return commits it once. The box must have focus
 * first, since the keys are given to the screen and not to the box.
 */
#include "screen_fixture.h"
#include "widgets/ui_bridge_keys.h"
#include "widgets/textbox.h"

#include <string>
#include <vector>

namespace {

using nanogui::Vector2i;

class KeyForwarding : public widgettest::ScreenTest {};

// Characters the canvas receives become the keys and characters a focused text box edits with.
TEST_F(KeyForwarding, ArrowsDeleteAndReturnArriveAsKeysTheRestAsCharacters)
{
    auto* window = makeWindow("Keys", Vector2i(20, 20), Vector2i(400, 200));
    auto* box = new nanogui::TextBox(window, "");
    box->setEditable(true);
    box->setPosition(Vector2i(10, 40));
    box->setSize(Vector2i(300, 30));
    std::vector<std::string> committed;
    box->setCallback([&](const std::string& value) {
        committed.push_back(value);
        return true;
    });
    box->requestFocus();

    // After "abc" the left arrow puts the caret before c. The delete character removes backwards,
    // taking b, and X goes in its place: "aXc". The right arrow then passes c, so "!" lands at the
    // end.
    for (char32_t key :
         {U'a', U'b', U'c', tvk::ui_bridge::kLeftArrowCharacter, tvk::ui_bridge::kDeleteCharacter, U'X',
          tvk::ui_bridge::kRightArrowCharacter, U'!'})
        tvk::ui_bridge::forwardKeyToWidgets(key, *screen);
    EXPECT_EQ(box->editText(), "aXc!");
    tvk::ui_bridge::forwardKeyToWidgets(tvk::ui_bridge::kReturnCharacter, *screen);
    EXPECT_EQ(committed, std::vector<std::string>{"aXc!"});
}

} // namespace
