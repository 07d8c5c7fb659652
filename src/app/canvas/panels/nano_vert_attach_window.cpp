/*
 * Lists the vertex attachments in a single-selection panel and lets the user rename, add and
 * remove them. The holder owns the data, and the list's selected row is the one source of what is
 * being edited. Each change goes to the holder first, then rebuildList reads the names back and
 * refreshFromSelection brings the name box, the remove button and the holder's selected_idx into
 * line with the row. Rows and attachments share one order, so a row number serves directly as an
 * index, after a range check.
 */
#include "app/canvas/panels/nano_vert_attach_window.h"

#include "model/vert_attach_holder.h"
#include "state/engine_state.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <algorithm>

using namespace nanogui;

namespace {

// Icons, as code points of the icon font.
constexpr int kAddAttachmentIcon = 0x2295, kRemoveAttachmentIcon = 0x2296, kCloseWindowIcon = 0x1F519;

// Looked up at each use; the window keeps no pointer of its own to the holder.
vertAttachHolder& holder()
{
    return *tvk::engine_state::getVertAttachHolder();
}

Widget* makeGridRow(Widget* parent)
{
    auto* row = new Widget(parent);
    row->setLayout(new GridLayout(Orientation::Horizontal, 4, Alignment::Middle, 10, 10));
    return row;
}

Button* makeButton(Widget* parent, const std::string& caption, int icon, int fontSize, std::function<void()> callback)
{
    auto* button = new Button(parent, caption, icon);
    button->setFontSize(fontSize);
    button->setCallback(std::move(callback));
    return button;
}

} // namespace

// build() has to come first, because the two refreshes write straight to the widgets it creates.
NanoVertAttachWindow::NanoVertAttachWindow(NVGcontext* ctx, ScreenX* screen, std::function<void()> closeDrawing)
    : nvgContext(ctx), screen(screen), closeDrawing(std::move(closeDrawing))
{
    build();
    refreshFromSelection();
    rebuildList();
    window->setVisible(false);
}

void NanoVertAttachWindow::build()
{
    window = new Window(screen, "Vertex Attachments");
    window->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Minimum, 0, 0));
    window->setPosition(Vector2i(0, 0));

    list = new ListboxPanel(window, 1, 15);
    list->setClasses({{"Attachments", 190}});
    list->mListBox->setFixedSize(Vector2i(230, 200));
    // selectedRow() reads just the first entry of the selection, so the list must not hold
    // several.
    list->mListBox->mMultiSelect = false;
    list->mListBox->mSelectionCallback = [this] { refreshFromSelection(); };

    Widget* nameRow = makeGridRow(window);
    new Label(nameRow, "Name:", "sans", 19);
    nameBox = new TextBox(nameRow, "");
    nameBox->setFixedWidth(150);
    nameBox->setFontSize(19);
    nameBox->setEditable(true);
    nameBox->setCallback([this](const std::string& name) { return rename(name); });

    Widget* buttonRow = makeGridRow(window);
    addButton = makeButton(buttonRow, "Add attachment", kAddAttachmentIcon, 20, [this] { addAttachment(); });
    removeButton = makeButton(buttonRow, "Remove attachment", kRemoveAttachmentIcon, 20, [this] { removeAttachment(); });

    Widget* paintRow = makeGridRow(window);
    // The switch is stored in the holder, not here: 1 picks groups of vertices, 0 single points.
    groupPaintCheck = new CheckBox(paintRow, "Vertex Group Paint",
                                   [](bool on) { holder().edit_mode = on ? 1 : 0; });
    groupPaintCheck->setFontSize(20);
    groupPaintCheck->setTooltip("Switch to Painting a Group of Vertices");
    new Label(paintRow, "ALT+CLICK Erases", "sans", 19);

    closeButton = makeButton(window, "Close", kCloseWindowIcon, 18, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (closeDrawing) closeDrawing();
        setVisible(false);
    });
    closeButton->setFixedWidth(300);
}

void NanoVertAttachWindow::setVisible(bool flag)
{
    window->setVisible(flag);
    screen->centerWindow(window);
    // edit_mode lives outside this window, so the box is set from it at each show instead of
    // trusting its last state.
    groupPaintCheck->setChecked(holder().edit_mode == 1);
    refreshFromSelection();
    rebuildList();
}

int NanoVertAttachWindow::selectedRow() const
{
    const std::vector<int>& selection = list->mListBox->getSelection();
    return selection.empty() ? -1 : selection.front();
}

void NanoVertAttachWindow::refreshFromSelection()
{
    addButton->setEnabled(true);
    vertAttachHolder& attachments = holder();
    // Cleared before the row is looked at, so that no selection, or a row past the end of the
    // attachments, leaves -1 and never an old index.
    attachments.selected_idx = -1;
    const int row = selectedRow();
    if (row >= 0 && row < int(attachments.getAttachments().size())) {
        nameBox->setValue(attachments.getAttachments()[size_t(row)].attach_name);
        nameBox->setEnabled(true);
        removeButton->setEnabled(true);
        attachments.selected_idx = row;
    } else {
        nameBox->setValue("");
        nameBox->setEnabled(false);
        removeButton->setEnabled(false);
    }
}

void NanoVertAttachWindow::rebuildList()
{
    ListboxScrollerPanel* rows = list->mListBox;
    rows->clearItems();
    for (const vertAttachPoint& attachment : holder().getAttachments()) {
        Widget* row = rows->newItem();
        // A plain name: the row's selection shows through it.
        auto* cell = new Button(row, attachment.attach_name);
        cell->setFontSize(18);
        cell->setDrawBackground(false);
        rows->commitItem(row);
    }
    // The new rows get their place from a layout pass, which needs the drawing context. The
    // refresh follows because the rows under the selection have been replaced.
    if (nvgContext) screen->performLayout(nvgContext);
    refreshFromSelection();
}

// Serves as the text box's callback, where false refuses the typed text. An empty name and one
// already in use are refused, since removal looks attachments up by name: with "a" and "b"
// present, "a" cannot become "b". Confirming the unchanged name also finds itself and returns
// false, which changes nothing.
bool NanoVertAttachWindow::rename(const std::string& name)
{
    const int row = selectedRow();
    std::vector<vertAttachPoint>& attachments = holder().getAttachments();
    if (row < 0 || row >= int(attachments.size()) || name.empty() || holder().getAttachment(name)) return false;
    attachments[size_t(row)].attach_name = name;
    rebuildList();
    // The renamed attachment stays the one being edited.
    list->mListBox->setSelection({row});
    refreshFromSelection();
    return true;
}

void NanoVertAttachWindow::addAttachment()
{
    holder().addNewAttachment();
    rebuildList();
}

// The row gives the index, but the holder removes by name, which is why rename() keeps names from
// clashing.
void NanoVertAttachWindow::removeAttachment()
{
    const int row = selectedRow();
    std::vector<vertAttachPoint>& attachments = holder().getAttachments();
    if (row < 0 || row >= int(attachments.size())) return;
    holder().removeAttachment(attachments[size_t(row)].attach_name);
    rebuildList();
}
