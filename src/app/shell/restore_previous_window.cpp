/*
 * Lists the checkpoints found in a project's version archive and lets the user return the project
 * to one of them or remove the whole archive. loadChangeList sets the two things the buttons work
 * from, the list of dates and the archive's path, so it has to run before either button can do
 * anything. Table rows match the list one for one, and the row number is what identifies a
 * checkpoint to the main window.
 */
#include "app/shell/restore_previous_window.h"

#include "app/controls/interface_helpers.h"
#include "app/shell/app_access.h"
#include "app/shell/main_window_controller.h"
#include "document/archiver_doc.h"
#include "platform/ui_bridge.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fstream>

RestorePreviousWindowController::RestorePreviousWindowController(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Restore Previous");
    changeListView = new QTableWidget(0, 1, this);
    changeListView->setObjectName("changeListView");
    changeListView->horizontalHeader()->hide();
    changeListView->horizontalHeader()->setStretchLastSection(true);
    changeListView->verticalHeader()->hide();
    changeListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    changeListView->setSelectionMode(QAbstractItemView::SingleSelection);
    changeListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changeListView->setShowGrid(false);
    restoreBtn = new QPushButton("Restore", this);
    restoreBtn->setObjectName("restoreBtn");
    compactBtn = new QPushButton("Compact", this);
    compactBtn->setObjectName("compactBtn");
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compactBtn);
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(restoreBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(changeListView);
    layout->addLayout(buttons);
    resize(360, 420);

    // Follows keyboard and mouse selection alike, so Restore and Compact are on only while a row
    // is selected.
    connect(changeListView, &QTableWidget::itemSelectionChanged, this, &RestorePreviousWindowController::selectionChanged);
    connect(restoreBtn, &QPushButton::clicked, this, &RestorePreviousWindowController::restoreClick);
    connect(compactBtn, &QPushButton::clicked, this, &RestorePreviousWindowController::compactClick);
    connect(cancelBtn, &QPushButton::clicked, this, &RestorePreviousWindowController::cancelClick);
    // The list is still empty here, so this leaves an empty table with both buttons off.
    reloadTable();
}

void RestorePreviousWindowController::loadChangeList(const std::string& archivePath)
{
    // Emptied first, so a missing or unreadable archive shows no dates instead of those of the
    // archive loaded before.
    change_list.clear();
    // A project without an archive is an ordinary case: the file is tried first, and the archiver
    // is not asked to read one that cannot be opened.
    if (std::ifstream(archivePath, std::ios::binary).is_open()) {
        VersionArchiver::archiverDoc archiver;
        if (archiver.readFile(archivePath)) change_list = archiver.getChangeDates();
    }
    reloadTable();
    // compactClick passes archive_filename itself, so archivePath may refer to this very member.
    // Clearing the member earlier in this method would empty the path too.
    archive_filename = archivePath;
}

void RestorePreviousWindowController::reloadTable()
{
    changeListView->clearSelection();
    changeListView->setRowCount(int(change_list.size()));
    for (int row = 0; row < int(change_list.size()); ++row)
        changeListView->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(change_list[size_t(row)])));
    // Called directly because clearSelection sends no signal when nothing was selected, and the
    // buttons must still be brought up to date.
    selectionChanged();
}

void RestorePreviousWindowController::selectionChanged()
{
    const bool selected = !changeListView->selectedItems().isEmpty();
    restoreBtn->setEnabled(selected);
    compactBtn->setEnabled(selected);
}

void RestorePreviousWindowController::showAsSheetOn(QWidget* window)
{
    showAsSheet(this, window);
}

void RestorePreviousWindowController::restoreClick()
{
    const int row = changeListView->currentRow();
    // With no current row the question is not even asked. Otherwise the row is the checkpoint's
    // place in the list, counted from zero: the third line gives 2.
    if (row < 0 || !tvk::ui_bridge::runConfirmAlert("Restore to selected Checkpoint?", "")) return;
    // The dialog is closed before the restore starts, so it no longer covers the window whose
    // project is being replaced.
    close();
    if (MainWindowController* window = getMainWindowController()) window->restoreProject(archive_filename, row);
}

void RestorePreviousWindowController::compactClick()
{
    // Compacting ignores which row is selected: the archive is removed as a whole, and an empty
    // list ends here without a question.
    if (change_list.empty() || !tvk::ui_bridge::runConfirmAlert("Remove all backups to save disk space?", "")) return;
    VersionArchiver::archiverDoc().removeArchive(archive_filename);
    // Reads the file again instead of just emptying the list, so if the archive is still there its
    // dates stay on show.
    loadChangeList(archive_filename);
}

void RestorePreviousWindowController::cancelClick()
{
    close();
}
