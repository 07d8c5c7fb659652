// The vertex-attachment window driven through its screen: adding, selecting, removing and
// renaming attachments of the engine state's holder, the group-paint switch and closing,
// and the animation overlay that holds it beside the skin-swap window.
#include "widgets/screen_fixture.h"

#include "app/canvas/panels/nano_anim_ui.h"
#include "model/vert_attach_holder.h"
#include "state/engine_state.h"
#include "support/picture_compare.h"
#include "support/screenshot.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/listbox_panel.h"
#include "widgets/textbox.h"

using namespace nanogui;

namespace {

// Fixture for the vertex-attachment window, which is reached through the NanoAnimUI that owns it.
// The attachments live in the engine state's holder, shared between tests, so they are cleared
// before and after each one.
class VertAttachWindow : public widgettest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        holder().getAttachments().clear();
        // An index of -1 stands for no selection.
        holder().selected_idx = -1;
        holder().edit_mode = 0;
        // The link is left empty because no test here uses the commands of the skin-swap window;
        // closes counts the calls of the close callback.
        ui = std::make_unique<NanoAnimUI>(ctx, screen.get(), true, skinSwapCanvasLink{}, [this] { ++closes; });
        window = ui->vertAttachWindow.get();
        // Shown only after the holder is reset, so the list starts out empty.
        ui->showVertAttachWindow(true);
        frame();
    }
    void TearDown() override
    {
        // Destroys the window as well, after which the raw pointer in window must not be used.
        ui.reset();
        holder().getAttachments().clear();
        ScreenTest::TearDown();
    }
    static vertAttachHolder& holder() { return *tvk::engine_state::getVertAttachHolder(); }
    void clickOn(const Widget* w)
    {
        const Vector2i p = centerOf(w);
        click(p.x(), p.y());
        frame();
    }
    // Fetched by index each time, as an item pointer may not outlive a change of the list.
    Widget* row(int i) { return window->list->mListBox->getItem(i); }
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < window->list->mListBox->getItemCount(); ++i)
            out.push_back(static_cast<Button*>(row(i)->childAt(0))->caption());
        return out;
    }
    // Focuses the name box, replaces its text and commits it.
    void typeName(const std::string& text)
    {
        // The box is enabled only while an attachment is selected, so a row has to be clicked
        // before this.
        clickOn(window->nameBox);
        // Selecting all and deleting first means that an empty text really commits an empty name.
        key(key::A, key::ControlModifier);
        key(key::Backspace);
        type(text);
        key(key::Enter);
        frame();
    }

    std::unique_ptr<NanoAnimUI> ui;
    // Borrowed from ui, which owns it.
    NanoVertAttachWindow* window = nullptr;
    int closes = 0;
};

} // namespace

TEST_F(VertAttachWindow, AttachmentsAreAddedWithFreeNamesSelectedAndRemoved)
{
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(window->nameBox->enabled());
    EXPECT_EQ(window->nameBox->value(), "");
    EXPECT_FALSE(window->removeButton->enabled());
    EXPECT_TRUE(window->addButton->enabled());

    for (int i = 0; i < 3; ++i)
        clickOn(window->addButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"attach_0", "attach_1", "attach_2"}));
    EXPECT_EQ(holder().getAttachmentNames(), rows());

    // The selection reaches the holder, and the name box and the remove button become usable with
    // it.
    clickOn(row(1));
    EXPECT_EQ(holder().selected_idx, 1);
    EXPECT_EQ(window->nameBox->value(), "attach_1");
    EXPECT_TRUE(window->nameBox->enabled());
    EXPECT_TRUE(window->removeButton->enabled());
    const std::vector<uint8_t> pixels = tvk::test::topDownOpaque(gl->readPixels(), Width, Height);
    EXPECT_TRUE(tvk::test::matchesExpectedPicture(
        "vert_attach_window", QImage(pixels.data(), Width, Height, QImage::Format_RGBA8888).copy()));

    clickOn(window->removeButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"attach_0", "attach_2"}));
    EXPECT_EQ(holder().selected_idx, -1) << "nothing is selected after a removal";
    EXPECT_FALSE(window->removeButton->enabled());
    // The button is disabled now, so this click must change nothing.
    clickOn(window->removeButton);
    EXPECT_EQ(rows().size(), 2u) << "removing needs a selected row";

    // With 0 and 2 in use the new attachment takes the lowest free number, 1, yet goes to the end:
    // rows keep the holder's order and are not sorted.
    clickOn(window->addButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"attach_0", "attach_2", "attach_1"})) << "the freed number comes back";
}

TEST_F(VertAttachWindow, RenamesRefuseEmptyAndTakenNames)
{
    // These go into the holder behind the window's back; showing the window again makes it list
    // them.
    holder().addNewAttachment();
    holder().addNewAttachment();
    ui->showVertAttachWindow(true);
    frame();
    clickOn(row(0));

    // "attach_1" belongs to the other row. After either refusal the box returns to the name still
    // held, "attach_0".
    for (const std::string& refused : {std::string("attach_1"), std::string()}) {
        typeName(refused);
        EXPECT_EQ(window->nameBox->value(), "attach_0") << "\"" << refused << "\"";
        EXPECT_EQ(holder().getAttachmentNames(), (std::vector<std::string>{"attach_0", "attach_1"}));
    }

    typeName("hand");
    EXPECT_EQ(holder().getAttachmentNames(), (std::vector<std::string>{"hand", "attach_1"}));
    EXPECT_EQ(rows(), holder().getAttachmentNames());
    EXPECT_EQ(window->nameBox->value(), "hand");
    EXPECT_EQ(holder().selected_idx, 0) << "the renamed attachment stays selected";
}

TEST_F(VertAttachWindow, GroupPaintSetsTheHoldersModeAndCloseSwitchesTheToolOff)
{
    EXPECT_TRUE(ui->isVertAttachWindowVisible());
    EXPECT_FALSE(ui->isSkinSwapWindowVisible());
    EXPECT_TRUE(ui->isAnyWindowVisible());

    // The check box toggles edit_mode between 1 and 0 directly in the holder.
    clickOn(window->groupPaintCheck);
    EXPECT_EQ(holder().edit_mode, 1);
    clickOn(window->groupPaintCheck);
    EXPECT_EQ(holder().edit_mode, 0);

    // One click both hides the window and calls the callback, exactly once.
    clickOn(window->closeButton);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(ui->isVertAttachWindowVisible());
    EXPECT_FALSE(ui->isAnyWindowVisible());

    // The other window alone is enough for isAnyWindowVisible() to be true again.
    ui->showSkinSwapWindow(true);
    EXPECT_TRUE(ui->isSkinSwapWindowVisible());
    EXPECT_TRUE(ui->isAnyWindowVisible());
}
