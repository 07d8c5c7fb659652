/*
 * Edits the project's skin swaps, named sets of region names with one of them active, through a
 * widget window. New, duplicate, rename, remove and the two region edits follow one path: check
 * that the edit applies, call takeUndoStep, change the collection, then call refreshLists to
 * rebuild the rows from it. The window holds no swaps itself, only the names behind its rows, so
 * another refresh is enough after a project reload. Name prompts and the removal question are
 * queued and guarded by `alive`, because the window may be gone before they finish.
 */
#include "app/canvas/panels/nano_skin_swap_window.h"

#include "foundation/ui_translation.h"
#include "model/skin_swap_collection.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/ui_bridge.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/layout.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

#include <algorithm>

using namespace nanogui;
namespace engine_state = tvk::engine_state;

namespace {

constexpr int kFontSize = 18;

// Icons of the buttons, as code points of the icon font.
constexpr int kNewIcon = 128165, kDuplicateIcon = 59190, kRenameIcon = 8646, kRemoveIcon = 9003,
              kSelectRegionIcon = 59146, kAddRegionIcon = 8862, kRemoveRegionIcon = 8863, kCloseIcon = 128281;

Widget* makeRow(Widget* parent)
{
    auto* row = new Widget(parent);
    row->setLayout(new BoxLayout(Orientation::Horizontal, Alignment::Middle, 0, 6));
    return row;
}

// Translates the caption and tooltip itself, so callers pass the untranslated text. An empty
// caption leaves just the icon, and an empty tooltip sets none.
Button* makeButton(Widget* parent, const std::string& caption, int icon, const std::string& tooltip,
                   std::function<void()> callback)
{
    auto* button = new Button(parent, caption.empty() ? "" : translateText(caption), icon);
    button->setFontSize(kFontSize);
    if (!tooltip.empty())
        button->setTooltip(translateText(tooltip));
    button->setCallback(std::move(callback));
    return button;
}

// Looked up on each call, so that no reference is kept across a project reload. The engine state
// must already hold a collection when the window is constructed, since the constructor reads it.
SkinSwapCollection& collection()
{
    return *engine_state::getSkinSwapCollection();
}

} // namespace

NanoSkinSwapWindow::NanoSkinSwapWindow(NVGcontext* ctx, ScreenX* screen, bool editable, skinSwapCanvasLink link)
    : ctx(ctx), screen(screen), editable(editable), link(std::move(link))
{
    // Has to come first: the calls below use the widgets it makes.
    build();
    activeCheck->setChecked(collection().enabled);
    updateButtonStates();
    refreshLists();
    window->setVisible(false);
    // Posted when the project is read again (undo, redo, a clip switch): the swaps may be others.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            if (this->window->visible()) refreshLists();
        },
        MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
}

NanoSkinSwapWindow::~NanoSkinSwapWindow()
{
    // The observer's function captures `this`, so it must not outlive the window.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

// The swap and region buttons are made only for an editable window, which is why
// updateButtonStates tests their pointers before use. The parent widgets own their children; the
// members are plain pointers for later access.
void NanoSkinSwapWindow::build()
{
    window = new Window(screen, translateText("Skin Swap"));
    window->setLayout(new BoxLayout(Orientation::Vertical, Alignment::Middle, 10, 8));

    Widget* top = makeRow(window);
    new Label(top, translateText("Skins:"), "sans", kFontSize);
    swapCombo = new ComboBox(top, {}, true);
    swapCombo->setFontSize(kFontSize);
    // The scrolling popup's list.
    if (swapCombo->popup()->childCount() > 0)
        swapCombo->popup()->childAt(0)->setFixedHeight(350);
    swapCombo->setCallback([this](int index) {
        // The names are fetched again at the pick, and the index is checked against them rather
        // than against the combo's items. Neither a pick nor the Active box takes an undo step.
        const std::vector<std::string> names = collection().getSkinSwapNames();
        if (index < 0 || index >= int(names.size()))
            return;
        collection().activeSwapName = names[size_t(index)];
        refreshLists();
    });
    activeCheck = new CheckBox(top, translateText("Active"), [this](bool value) {
        collection().enabled = value;
        refreshCanvases();
        const int mode = engine_state::getMainMode();
        if ((mode == engine_state::MAIN_MODE_BODY_PART || mode == engine_state::MAIN_MODE_FULL_BODY) && link.rebuildInfoRenders)
            link.rebuildInfoRenders(mode);
    });
    activeCheck->setFontSize(kFontSize);

    if (editable) {
        Widget* swaps = makeRow(window);
        newSwapButton = makeButton(swaps, "", kNewIcon, "New Skin Swap",
                                   [this] { askName([this](const std::string& name) { newSwap(name); }); });
        duplicateSwapButton = makeButton(swaps, "", kDuplicateIcon, "Duplicate Skin Swap",
                                         [this] { askName([this](const std::string& name) { duplicateSwap(name); }); });
        renameSwapButton = makeButton(swaps, "", kRenameIcon, "Rename Skin Swap",
                                      [this] { askName([this](const std::string& name) { renameSwap(name); }); });
        removeSwapButton = makeButton(swaps, "", kRemoveIcon, "Remove Skin Swap", [this] { removeSwap(); });
        selectRegionButton = makeButton(swaps, "", kSelectRegionIcon, "Select Mesh Region", [this] { selectMeshRegion(); });
    }

    regionList = new ListboxPanel(window, 1, 15);
    regionList->setClasses({{translateText("Regions"), 190}});
    regionList->mListBox->setFixedSize(Vector2i(370, 200));
    regionList->mListBox->mMultiSelect = true;
    // Keeps the buttons that depend on the number of selected rows in step with each selection
    // change.
    regionList->mListBox->mSelectionCallback = [this] { updateButtonStates(); };

    if (editable) {
        Widget* regions = makeRow(window);
        addRegionButton = makeButton(regions, "Add Region", kAddRegionIcon, "Adds the selected regions to the swap",
                                     [this] { addRegions(); });
        removeRegionButton = makeButton(regions, "Remove Region", kRemoveRegionIcon, "", [this] { removeRegions(); });
    }

    closeButton = makeButton(window, "Close", kCloseIcon, "", [this] { setVisible(false); });
    closeButton->setFixedWidth(300);
}

// The resync observer skips a hidden window, so what the widgets show may be old by now. Showing
// through this method, rather than on the window directly, brings the box, buttons and rows up to
// date.
void NanoSkinSwapWindow::setVisible(bool flag)
{
    window->setVisible(flag);
    activeCheck->setChecked(collection().enabled);
    updateButtonStates();
    refreshLists();
}

// Row i of the list must always match rowNames[i], because selectedRowNames maps selected rows
// back to names by index. Both are therefore emptied and refilled together; if the active name
// finds no swap, both stay empty.
void NanoSkinSwapWindow::refreshLists()
{
    ListboxScrollerPanel* list = regionList->mListBox;
    list->clearItems();
    rowNames.clear();
    SkinSwapCollection& swaps = collection();
    // The combo's own buttons are kept while the names stay: a pick runs inside one of them.
    const std::vector<std::string> names = swaps.getSkinSwapNames();
    if (!names.empty() && names != swapCombo->items())
        swapCombo->setItems(names);
    if (SkinSwap* active = swaps.getSkinSwap(swaps.activeSwapName)) {
        swapCombo->setSelectedIndex(swaps.getActiveSkinSwapIndex());
        // The set has no order of its own; rows follow the names.
        rowNames.assign(active->swapItems.begin(), active->swapItems.end());
        std::sort(rowNames.begin(), rowNames.end());
        for (const std::string& name : rowNames) {
            Widget* row = list->newItem();
            // A plain name: the row's selection shows through it.
            auto* cell = new Button(row, name);
            cell->setFontSize(kFontSize);
            cell->setDrawBackground(false);
            list->commitItem(row);
        }
    }
    if (ctx)
        screen->performLayout(ctx);
    refreshCanvases();
    // Comes after the rows are rebuilt, so the buttons reflect the selection of the new list.
    updateButtonStates();
}

// Removing a swap needs at least two, so that one is left. Removing regions works on one or more
// rows, while selecting a region on the mesh needs exactly one.
void NanoSkinSwapWindow::updateButtonStates()
{
    const size_t selected = regionList->mListBox->getSelection().size();
    if (removeSwapButton)
        removeSwapButton->setEnabled(collection().swaps.size() >= 2);
    if (removeRegionButton)
        removeRegionButton->setEnabled(selected >= 1);
    if (selectRegionButton)
        selectRegionButton->setEnabled(selected == 1);
}

void NanoSkinSwapWindow::refreshCanvases()
{
    if (engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && engine_state::getBoneEditMode() != 3 && link.refreshVisibleRegions)
        link.refreshVisibleRegions();
}

// Call it after the checks that may abandon an edit and before the first change: earlier would
// push steps for edits that never happen, later would put the change into the snapshot.
void NanoSkinSwapWindow::takeUndoStep()
{
    // The swaps are the project's: an edit of them is a step of the page the window is on.
    const engine_state::undoContext context = engine_state::undoContextOfMode(engine_state::getMainMode());
    engine_state::pushUndoState(context, context == engine_state::UNDO_ANIMATION, true);
}

void NanoSkinSwapWindow::askName(std::function<void(const std::string&)> use)
{
    // Tested twice below, because the window can be destroyed while the task waits in the queue
    // and again while the prompt is open. Using `this` is allowed only after such a test.
    std::weak_ptr<bool> living = alive;
    tvk::ui_bridge::queueOnMain([this, living, use = std::move(use)] {
        if (living.expired())
            return;
        const std::string name =
            tvk::ui_bridge::runTextInputAlert(translateText("New Name:"), collection().getNewSkinSwapName());
        // An empty name ends the request without an edit.
        if (!name.empty() && !living.expired())
            use(name);
    });
}

void NanoSkinSwapWindow::newSwap(const std::string& name)
{
    // A name already in use is refused without a message, and no undo step is taken.
    if (collection().getSkinSwap(name))
        return;
    takeUndoStep();
    collection().addSkinSwap(name, nullptr);
    collection().activeSwapName = name;
    refreshLists();
}

void NanoSkinSwapWindow::duplicateSwap(const std::string& name)
{
    SkinSwapCollection& swaps = collection();
    if (swaps.getSkinSwap(name))
        return;
    takeUndoStep();
    // The source is looked up before activeSwapName moves to the copy. If no swap is active, the
    // source is null, the same call newSwap makes.
    swaps.addSkinSwap(name, swaps.getSkinSwap(swaps.activeSwapName));
    swaps.activeSwapName = name;
    refreshLists();
}

void NanoSkinSwapWindow::renameSwap(const std::string& name)
{
    SkinSwapCollection& swaps = collection();
    // A swap's present name counts as taken too, so renaming it to itself does nothing and leaves
    // no undo step.
    if (!swaps.getSkinSwap(swaps.activeSwapName) || swaps.getSkinSwap(name))
        return;
    takeUndoStep();
    swaps.renameSkinSwap(swaps.activeSwapName, name);
    refreshLists();
}

void NanoSkinSwapWindow::removeSwap()
{
    std::weak_ptr<bool> living = alive;
    tvk::ui_bridge::queueOnMain([this, living] {
        if (living.expired())
            return;
        if (!tvk::ui_bridge::runConfirmAlert(translateText("Remove SkinSwap"),
                                              translateText("Are you sure you want to remove this Skin Swap?")) ||
            living.expired())
            return;
        SkinSwapCollection& swaps = collection();
        // Checked again after the question: the button's enabled state dates from before it was
        // queued, and the swaps may have changed since.
        if (swaps.swaps.size() < 2 || !swaps.getSkinSwap(swaps.activeSwapName))
            return;
        takeUndoStep();
        swaps.removeSkinSwap(swaps.activeSwapName);
        refreshLists();
    });
}

void NanoSkinSwapWindow::addRegions()
{
    SkinSwapCollection& swaps = collection();
    SkinSwap* active = swaps.getSkinSwap(swaps.activeSwapName);
    if (!active || !link.selectedRegionNames)
        return;
    // New names are gathered first, so that an undo step is taken only for a real change. With
    // "arm" in the swap and "arm" and "hand" selected, only "hand" is added; with "arm" alone
    // selected, nothing happens.
    std::vector<std::string> added;
    for (const std::string& name : link.selectedRegionNames())
        if (!active->swapItems.count(name))
            added.push_back(name);
    if (added.empty())
        return;
    takeUndoStep();
    active->swapItems.insert(added.begin(), added.end());
    refreshLists();
}

// Returns copies, so the names stay valid when refreshLists clears rowNames. Indices outside the
// current rows are skipped.
std::vector<std::string> NanoSkinSwapWindow::selectedRowNames() const
{
    std::vector<std::string> names;
    for (int row : regionList->mListBox->getSelection())
        if (row >= 0 && row < int(rowNames.size()))
            names.push_back(rowNames[size_t(row)]);
    return names;
}

void NanoSkinSwapWindow::removeRegions()
{
    SkinSwapCollection& swaps = collection();
    SkinSwap* active = swaps.getSkinSwap(swaps.activeSwapName);
    const std::vector<std::string> names = selectedRowNames();
    if (!active || names.empty())
        return;
    takeUndoStep();
    for (const std::string& name : names)
        active->swapItems.erase(name);
    refreshLists();
}

// Only passes the name on to the canvas link; the swap is not changed, so there is no undo step or
// refresh.
void NanoSkinSwapWindow::selectMeshRegion()
{
    const std::vector<std::string> names = selectedRowNames();
    SkinSwapCollection& swaps = collection();
    if (names.size() != 1 || !swaps.getSkinSwap(swaps.activeSwapName) || !link.selectRegion)
        return;
    link.selectRegion(names.front());
}
