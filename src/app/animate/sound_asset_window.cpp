/*
 * Shows the project's sound assets in a modal list where one can be imported, renamed, deleted,
 * played or picked. Rows carry names only, and each action looks its asset up in the sound asset
 * manager by the selected name. Changes run through undoableSoundEdit, after which the list is
 * rebuilt from the manager. A pick is left in pick_sound_token and pick_val, which are set before
 * the window closes so that they can be read once exec returns.
 */
#include "app/animate/sound_asset_window.h"

#include "app/animate/animate_hosts.h"
#include "document/undo_snapshots.h"
#include "platform/ui_bridge.h"
#include "platform/platform_services.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void soundAssetAlert(const std::string& informativeText)
{
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::critical;
    request.message = "Cannot import Sound Asset";
    request.informativeText = informativeText;
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
}

// The name typed into the prompt; false when it was cancelled.
bool askSoundAssetName(const std::string& message, std::string& name)
{
    tvk::ui_bridge::alertRequest ask;
    ask.message = message;
    ask.informativeText = "Enter New Sound Asset Name:";
    ask.buttons = {"OK", "Cancel"};
    ask.hasTextField = true;
    ask.fieldText = "New Sound Asset";
    // runAlert returns the number of the pressed button, 0 being OK, and leaves the typed text in
    // the request's fieldText. On Cancel the caller's name is not touched.
    if (tvk::ui_bridge::runAlert(ask) != 0) return false;
    name = ask.fieldText;
    return true;
}

// The edit as one undo step of the animate page, as the sound keys are (the step marks the
// project changed); an edit that changes nothing takes its step back and leaves the redo list
// and the changed mark as they were.
template <typename Edit> bool undoableSoundEdit(Edit edit)
{
    namespace engine_state = tvk::engine_state;
    // Read before the push, because the push itself marks the project changed and the old mark
    // could not be recovered afterwards.
    const bool changed = engine_state::getProjectChanged();
    // The snapshot has to be taken before the edit runs, as it holds the state that undo returns
    // to.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, false);
    if (edit()) {
        // The redo list is dropped only once the edit has reported success; a refused one must not
        // cost the user his redo steps.
        engine_state::clearRedoStacks();
        return true;
    }
    engine_state::discardLastUndoState(engine_state::UNDO_ANIMATION);
    engine_state::setProjectChanged(changed);
    return false;
}

} // namespace

SoundAssetWindowController::SoundAssetWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("SoundAssetWindowController");
    setWindowTitle("Sound Assets");
    setModal(true);
    assetList = new QListWidget(this);
    assetList->setObjectName("assetList");
    assetList->setSelectionMode(QAbstractItemView::SingleSelection);
    const auto button = [this](const char* title, const char* name) {
        auto* made = new QPushButton(title, this);
        made->setObjectName(name);
        // In a dialog push buttons are auto-default, so Enter could otherwise press one of them,
        // such as Delete.
        made->setAutoDefault(false);
        return made;
    };
    importBtn = button("Import...", "importBtn");
    renameBtn = button("Rename...", "renameBtn");
    deleteBtn = button("Delete", "deleteBtn");
    playBtn = button("Play", "playBtn");
    setBtn = button("Set", "setBtn");
    closeBtn = button("Close", "closeBtn");

    auto* edits = new QHBoxLayout;
    for (QPushButton* b : {importBtn, renameBtn, deleteBtn, playBtn}) edits->addWidget(b);
    auto* ends = new QHBoxLayout;
    ends->addStretch(1);
    ends->addWidget(closeBtn);
    ends->addWidget(setBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Sound assets of the project:", this));
    layout->addWidget(assetList, 1);
    layout->addLayout(edits);
    layout->addLayout(ends);
    resize(420, 440);

    connect(assetList, &QListWidget::itemSelectionChanged, this, &SoundAssetWindowController::updateUI);
    connect(importBtn, &QPushButton::clicked, this, &SoundAssetWindowController::importClick);
    connect(renameBtn, &QPushButton::clicked, this, &SoundAssetWindowController::renameClick);
    connect(deleteBtn, &QPushButton::clicked, this, &SoundAssetWindowController::deleteClick);
    connect(playBtn, &QPushButton::clicked, this, &SoundAssetWindowController::playClick);
    connect(setBtn, &QPushButton::clicked, this, &SoundAssetWindowController::setClick);
    connect(closeBtn, &QPushButton::clicked, this, &SoundAssetWindowController::closeClick);
    // The window is modal and keeps the main window's menu from being used, so it carries undo and
    // redo keys of its own. They work with the focus on the list or a button.
    for (const bool undo : {true, false}) {
        auto* key = new QAction(this);
        // The Edit menu's keys.
        key->setShortcut(undo ? QKeySequence(QKeySequence::Undo) : QKeySequence("Ctrl+Shift+Z"));
        key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QAction::triggered, this, [this, undo] { undoOrRedo(undo); });
        addAction(key);
    }
    // Escape or the window's own close button close without a pick.
    connect(this, &QDialog::rejected, this, [this] {
        pick_sound_token = -1;
        pick_val = 0;
    });
    // Needs the list and all buttons in place, since it ends in updateUI.
    reloadData();
}

std::vector<std::string> SoundAssetWindowController::getAssetNameList()
{
    soundAssetManager* sounds = tvk::engine_state::getSoundAssetManager();
    // Listing also changes the manager: missing sounds are removed first, so they get no row.
    sounds->removeMissingSounds();
    std::vector<std::string> names;
    for (const auto& [id, asset] : sounds->getSounds()) names.push_back(asset.name);
    return names;
}

void SoundAssetWindowController::reloadData()
{
    // Taken before the list is cleared, which loses the selection. If the name is no longer among
    // the assets, no row is selected.
    const std::string kept = selectedName();
    assetList->clear();
    for (const std::string& name : getAssetNameList()) {
        auto* row = new QListWidgetItem(QString::fromStdString(name), assetList);
        if (!kept.empty() && name == kept) row->setSelected(true);
    }
    // Called directly, because the selection signal cannot be relied on when the list was emptied
    // and no row was selected again.
    updateUI();
}

std::string SoundAssetWindowController::selectedName() const
{
    const QList<QListWidgetItem*> picked = assetList->selectedItems();
    // An empty string stands for no selection, and the callers test for it.
    return picked.isEmpty() ? std::string() : picked.front()->text().toStdString();
}

void SoundAssetWindowController::updateUI()
{
    const bool selected = !assetList->selectedItems().isEmpty();
    // Import and Close need no selected row and stay enabled.
    for (QPushButton* b : {renameBtn, deleteBtn, playBtn, setBtn}) b->setEnabled(selected);
}

void SoundAssetWindowController::importClick()
{
    QFileDialog panel(this, "Import Sound Asset");
    panel.setObjectName("importSoundPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter("WAV Sounds (*.wav)");
    panel.setDirectory(pickerStartFolder(pickedFile::sound));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    // Remembered before the import is tried, so the next panel starts from this choice even if the
    // file or its name is refused.
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::sound);
    importFile(panel.selectedFiles().front().toStdString());
}

void SoundAssetWindowController::importFile(const std::string& path)
{
    // A file the player could never play would sit in the list as a silent asset.
    if (!canDecodeSoundFile(path)) {
        soundAssetAlert("The file could not be read as a sound:\n" + path);
        return;
    }
    std::string name;
    if (!askSoundAssetName("Import Sound Asset", name)) return;
    soundAssetManager* sounds = tvk::engine_state::getSoundAssetManager();
    // A known name has an id of 0 or more. The test comes before undoableSoundEdit, so a duplicate
    // name never creates an undo step.
    if (sounds->getSoundId(name) >= 0) {
        soundAssetAlert("Name already exists!");
        return;
    }
    // A blank name or a project without a folder is refused without a word.
    if (!undoableSoundEdit([&] { return sounds->addSound(name, path); })) return;
    reloadData();
}

void SoundAssetWindowController::renameClick()
{
    const std::string oldName = selectedName();
    soundAssetManager* sounds = tvk::engine_state::getSoundAssetManager();
    // The row may be older than the manager's data, so the name is checked there before the prompt
    // opens.
    if (oldName.empty() || !sounds->hasName(oldName)) return;
    std::string newName;
    if (!askSoundAssetName("Rename Sound Asset", newName)) return;
    // Entering the old name unchanged ends here as well, since that name is still taken.
    if (sounds->getSoundId(newName) >= 0) {
        soundAssetAlert("Name already exists!");
        return;
    }
    if (!undoableSoundEdit([&] { return sounds->renameSound(oldName, newName); })) return;
    // The renamed row stays selected.
    assetList->clearSelection();
    // With the selection cleared, reloadData has no name to keep; the old one would match no row
    // now. The loop below then selects the row by its new name.
    reloadData();
    for (int row = 0; row < assetList->count(); ++row)
        if (assetList->item(row)->text().toStdString() == newName) assetList->item(row)->setSelected(true);
}

void SoundAssetWindowController::deleteClick()
{
    const std::string name = selectedName();
    if (name.empty()) return;
    // There is no question beforehand; the undo step is the way back. After the reload the deleted
    // name matches no row, so the buttons that need a selection are disabled.
    if (!undoableSoundEdit([&] { return tvk::engine_state::getSoundAssetManager()->deleteSound(name); })) return;
    reloadData();
}

void SoundAssetWindowController::playClick()
{
    const std::string name = selectedName();
    if (name.empty()) return;
    soundAssetManager* sounds = tvk::engine_state::getSoundAssetManager();
    const std::string path = sounds->getSoundFilename(sounds->getSoundId(name), true);
    // An empty path means there is nothing to play and is passed over silently.
    if (!path.empty()) playSoundFile(path);
}

void SoundAssetWindowController::setClick()
{
    // Reset first, so that a token from an earlier pick cannot survive. pick_val 1 tells a press
    // of Set from a close, which leaves 0.
    pick_sound_token = -1;
    const std::string name = selectedName();
    if (!name.empty()) pick_sound_token = tvk::engine_state::getSoundAssetManager()->getSoundId(name);
    pick_val = 1;
    closeOutWindow();
}

void SoundAssetWindowController::undoOrRedo(bool undo)
{
    // No host is set until openSoundAssetWindow hands one over.
    if (!host) return;
    host->undoOrRedo(undo);
    // Put off to the next turn of the event loop, after the host's undo call has returned. With
    // this as context, the reload is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, &SoundAssetWindowController::reloadData);
}

void SoundAssetWindowController::closeClick()
{
    pick_sound_token = -1;
    pick_val = 0;
    closeOutWindow();
}

void SoundAssetWindowController::closeOutWindow()
{
    // Both callers have stored the pick by now, as closing the window lets exec return.
    hide();
    // done() would count as a rejection and clear the pick.
    QDialog::done(QDialog::Accepted);
}

void openSoundAssetWindow(animatePageHost& host)
{
    auto* window = host.dialogOf<SoundAssetWindowController>("SoundAssetWindowController");
    if (!window) return;
    // The host must be set before exec, or the undo keys would do nothing. The reload picks up
    // assets changed since the list was last filled.
    window->setHost(&host);
    window->reloadData();
    window->exec();
}
