/*
 * Lists the project's animation clips in a filtered dialog and changes which one is active, with a
 * toolbar button that opens the dialog and shows the active name. The rows and the selected name
 * are both computed from engine_state and the filter text, so they agree as long as reloadData
 * follows a change to either. Load, Create, Duplicate and Delete share one path: ask, openChange,
 * change engine_state, closeChange on success, and drawRigCanvas whatever the result. The button
 * hears of the change through the notification that closeChange posts.
 */
#include "app/animate/anim_clip_manager.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "document/clip_operations.h"
#include "document/undo_snapshots.h"
#include "model/mesh_anim_clip.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/post_notification.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

// Multi-byte UTF-8 characters contain no bytes from a to z, so they pass unchanged: "walk" becomes
// "WALK", but "é" and "É" stay different to the filter.
std::string upper(std::string text)
{
    // Per byte, ASCII letters only.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// OK and Cancel with the question: true for OK.
bool ask(const std::string& message)
{
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::informational;
    request.message = message;
    request.buttons = {"OK", "Cancel"};
    return tvk::ui_bridge::runAlert(request) == 0;
}

} // namespace

AnimClipManagerWindowController::AnimClipManagerWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("AnimClipManagerWindowController");
    setWindowTitle("Animation Clips");
    auto* layout = new QVBoxLayout(this);
    filterText = new QLineEdit(this);
    filterText->setObjectName("filterText");
    filterText->setPlaceholderText("Filter");
    clipListView = new QListWidget(this);
    clipListView->setObjectName("clipListView");
    clipListView->setMinimumSize(220, 200);
    layout->addWidget(filterText);
    layout->addWidget(clipListView);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* title) {
        auto* b = new QPushButton(title, this);
        b->setObjectName(name);
        // A push button in a QDialog is auto-default unless told otherwise, and Return typed in
        // the filter field would then click one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    loadBtn = button("loadBtn", "Load");
    createBtn = button("createBtn", "Create");
    duplicateBtn = button("duplicateBtn", "Duplicate");
    deleteBtn = button("deleteBtn", "Delete");
    cancelBtn = button("cancelBtn", "Cancel");
    layout->addLayout(buttons);

    connect(clipListView, &QListWidget::itemSelectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    connect(clipListView, &QListWidget::itemDoubleClicked, this, [this] {
        if (clipListView->currentRow() >= 0) loadClick();
    });
    connect(filterText, &QLineEdit::textChanged, this, [this] { reloadData(); });
    connect(loadBtn, &QPushButton::clicked, this, [this] { loadClick(); });
    connect(createBtn, &QPushButton::clicked, this, [this] { createClick(); });
    connect(duplicateBtn, &QPushButton::clicked, this, [this] { duplicateClick(); });
    connect(deleteBtn, &QPushButton::clicked, this, [this] { deleteClick(); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    resetUI();
    reloadData();
}

std::vector<std::string> AnimClipManagerWindowController::getAnimStrList() const
{
    const std::string filter = upper(filterText->text().toStdString());
    std::vector<std::string> names;
    for (const meshAnimClip& clip : engine_state::getAnimClips())
        if (filter.empty() || upper(clip.getName()).find(filter) != std::string::npos)
            names.push_back(clip.getName());
    // Byte order puts capitals before small letters, so "Walk" comes before "idle"; selectedName
    // relies on getting the same order as the rows.
    std::sort(names.begin(), names.end());
    return names;
}

void AnimClipManagerWindowController::reloadData()
{
    // clear() can drop a selection and fire itemSelectionChanged while the list is half rebuilt.
    // The signals are held back and the buttons are brought up to date once, by the direct call at
    // the end.
    const QSignalBlocker block(clipListView);
    clipListView->clear();
    for (const std::string& name : getAnimStrList())
        clipListView->addItem(QString::fromStdString(name));
    tableViewSelectionDidChange();
}

void AnimClipManagerWindowController::tableViewSelectionDidChange()
{
    const bool selected = !clipListView->selectedItems().isEmpty();
    // The count is taken from the filtered names, so with three clips and a filter matching one,
    // Delete stays disabled.
    deleteBtn->setEnabled(selected && getAnimStrList().size() >= 2);
    duplicateBtn->setEnabled(selected);
    loadBtn->setEnabled(selected);
}

void AnimClipManagerWindowController::resetUI()
{
    deleteBtn->setEnabled(false);
    duplicateBtn->setEnabled(false);
    loadBtn->setEnabled(false);
    clipListView->clearSelection();
}

// Turns the row into a name by building the list again, not by reading the item's text, so the
// answer is right only while the shown rows match the current clips and filter. The current row
// can outlast the selection, hence both checks; an empty result makes the callers do nothing.
std::string AnimClipManagerWindowController::selectedName() const
{
    const std::vector<std::string> names = getAnimStrList();
    const int row = clipListView->currentRow();
    if (clipListView->selectedItems().isEmpty() || row < 0 || size_t(row) >= names.size()) return {};
    return names[size_t(row)];
}

void AnimClipManagerWindowController::cancelClick()
{
    resetUI();
    done(kSheetClosed);
}

// Each caller ends with drawRigCanvas, reached after a failed change too, so that the canvas draws
// again.
void AnimClipManagerWindowController::openChange()
{
    host.stopAllRenders();
}

void AnimClipManagerWindowController::drawRigCanvas()
{
    if (RigRenderView* canvas = host.canvas()) canvas->setDrawActive(true);
}

// The active name is set before the notifications go out, because the toolbar button's observer
// reads it from engine_state for its title. Both undo lists are emptied, so no step recorded
// before the change can be applied to the new clip.
void AnimClipManagerWindowController::closeChange(const std::string& name)
{
    engine_state::setActiveClipByName(name);
    engine_state::clearUndoStacks();
    engine_state::clearRedoStacks();
    host.showActiveClipFromStart();
    done(kSheetClosed);
    resetUI();
    tvk::postNotification(MAIN_NOTIFY_ANIM_CLIP_CHANGE, this);
    tvk::postNotification(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    tvk::postNotification(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, this);
}

void AnimClipManagerWindowController::loadClick()
{
    const std::string name = selectedName();
    if (name.empty() || !ask("Load this animation clip?")) return;
    openChange();
    tvk::postNotification(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, this);
    // A failed switch skips closeChange, so the manager stays open for another choice.
    if (engine_state::switchAnimClip(name, true))
        closeChange(name);
    else
        tvk::ui_bridge::showErrorAlert("Unable to Load Clip",
                                        "The clip \"" + name + "\" could not be read.");
    drawRigCanvas();
}

void AnimClipManagerWindowController::createClick()
{
    const std::string text =
        tvk::ui_bridge::runTextInputAlert("Enter name of new animation clip:", engine_state::makeUniqueClipName());
    if (text.empty()) return;
    openChange();
    if (engine_state::createAnimClip(text)) {
        tvk::postNotification(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, this);
        closeChange(text);
    }
    drawRigCanvas();
}

void AnimClipManagerWindowController::duplicateClick()
{
    const std::string source = selectedName();
    if (source.empty()) return;
    const std::string text = tvk::ui_bridge::runTextInputAlert("Enter name of duplicated animation clip:",
                                                                engine_state::makeUniqueClipName());
    if (text.empty()) return;
    // A taken name is refused before anything is switched: loading the source first would
    // leave its motors live under the other clip's name.
    if (engine_state::hasAnimClip(text)) return;
    openChange();
    // duplicateAnimClip is given only the new name, so the source has to be switched in first; if
    // that switch fails, the copy is not tried.
    if (engine_state::switchAnimClip(source, true) && engine_state::duplicateAnimClip(text)) {
        tvk::postNotification(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, this);
        closeChange(text);
    }
    drawRigCanvas();
}

void AnimClipManagerWindowController::deleteClick()
{
    const std::string victim = selectedName();
    if (victim.empty() || !ask("Delete this animation clip?")) return;
    openChange();
    const std::string previous = engine_state::getActiveClipName();
    if (engine_state::deleteAnimClip(victim)) {
        const std::vector<std::string> left = getAnimStrList();
        // Deleting a clip that isn't active keeps the active one; otherwise the first name left in
        // the filtered list is taken. With A, B and C listed and A active, deleting C stays on A,
        // while deleting A moves to B.
        std::string next = victim != previous ? previous : left.empty() ? std::string() : left.front();
        // A filter that hides every other clip still leaves the project one to go to.
        if (next.empty() && !engine_state::getAnimClips().empty()) next = engine_state::getAnimClips().front().getName();
        engine_state::switchAnimClip(next, false);
        closeChange(next);
    }
    drawRigCanvas();
}

AnimClipViewController::AnimClipViewController(animatePageHost& host, QWidget* parent)
    : QWidget(parent), host(host)
{
    setObjectName("AnimClipViewController");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    clipBtn = new QPushButton(this);
    clipBtn->setObjectName("clipBtn");
    layout->addWidget(clipBtn);
    connect(clipBtn, &QPushButton::clicked, this, [this] { clipClick(); });
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { updateUI(); }, MAIN_NOTIFY_ANIM_CLIP_CHANGE);
    if (!engine_state::getAnimClips().empty()) updateUI();
}

// The observer's lambda holds this, so it must be removed here or a later clip change would call
// into a destroyed object.
AnimClipViewController::~AnimClipViewController()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void AnimClipViewController::updateUI()
{
    clipBtn->setText(QString::fromStdString(engine_state::getActiveClipName()));
}

void AnimClipViewController::clipClick()
{
    auto* manager = host.dialogOf<AnimClipManagerWindowController>("AnimClipManagerWindowController");
    if (!manager) return;
    // The rows may date from an earlier showing, and selectedName needs them to match the clips as
    // they are now.
    manager->reloadData();
    showAsSheet(manager, window());
}
