/*
 * Lets the user choose a kind of guide, pick a file for it, and adds a guide that shows a copy of
 * that file in the project folder. The rows are drawn by a cell that asks this dialog for icon and
 * texts, and both the drawing and the choice find their entry by its title. A choice runs straight
 * through: file panel, copy, guide, notification, end of the sheet. A step that fails skips the
 * later ones but still ends the sheet.
 */
#include "app/motors/guide_install_window.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/motors/motor_panel_hosts.h"
#include "app/motors/motor_panel_images.h"
#include "foundation/file_util.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"
#include "state/qt/picker_folders.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr int kGuideRowHeight = 56;
// The result for "Cancel" and for a finished choice alike, so it does not tell a caller whether a
// guide was added.
constexpr int kSheetEnded = -1002;
// Copies of one file name a project folder may hold: "clip.mp4", "clip 2.mp4" and so on.
constexpr int kMostCopiesOfOneName = 1000;

} // namespace

GuideInstallWindowController::GuideInstallWindowController(canvasGuides& canvas, QWidget* parent)
    : QDialog(parent), canvas(canvas)
{
    setObjectName("GuideInstallWindowController");
    setWindowTitle("Install Guide");
    resize(560, 260);
    // Filled before the rows, which are made from it. The titles act as keys in itemOf and are
    // passed to the canvas as the guide's kind, so they must stay distinct and equal to the
    // RigRenderView constants.
    guide_items = {
        {RigRenderView::kImageGuide, "Add a guide displaying an image into the scene.", "ui-toolbar-picture.png"},
        {RigRenderView::kVideoGuide, "Add a guide displaying a video into the scene.", "ui-toolbar-cinema.png"},
    };
    guideListView = new QListWidget(this);
    guideListView->setObjectName("guideListView");
    guideListView->setSelectionMode(QAbstractItemView::SingleSelection);
    guideListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* cell = new ImageTextCell(guideListView);
    cell->setDataDelegate(this);
    // setItemDelegate does not take ownership; the cell is freed as a child of the list.
    guideListView->setItemDelegate(cell);
    for (const guideItem& item : guide_items) {
        auto* row = new QListWidgetItem(QString::fromStdString(item.title), guideListView);
        row->setSizeHint(QSize(0, kGuideRowHeight));
    }
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    // Keeps Enter from pressing "Cancel" while the list has the focus.
    cancelBtn->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(guideListView);
    layout->addWidget(cancelBtn, 0, Qt::AlignRight);
    connect(cancelBtn, &QPushButton::clicked, this, &GuideInstallWindowController::cancelClick);
    connect(guideListView, &QListWidget::itemSelectionChanged, this,
            &GuideInstallWindowController::tableViewSelectionDidChange);
}

void GuideInstallWindowController::showSheet(QWidget* window)
{
    if (window)
        showAsSheet(this, window);
    else
        show();
}

void GuideInstallWindowController::cancelClick()
{
    done(kSheetEnded);
}

// Finds the entry whose title is the cell's text, or null when there is none, in which case the
// cell methods return an empty icon or text. The pointer leads into guide_items and would dangle
// if that vector were changed later.
const guideItem* GuideInstallWindowController::itemOf(const QVariant& data) const
{
    for (const guideItem& item : guide_items)
        if (data.toString().toStdString() == item.title) return &item;
    return nullptr;
}

QIcon GuideInstallWindowController::iconForCell(const ImageTextCell&, const QVariant& data) const
{
    const guideItem* item = itemOf(data);
    return item ? motorPanelImage(QString::fromStdString(item->image)) : QIcon();
}

QString GuideInstallWindowController::primaryTextForCell(const ImageTextCell&, const QVariant& data) const
{
    const guideItem* item = itemOf(data);
    return item ? QString::fromStdString(item->title) : QString();
}

QString GuideInstallWindowController::secondaryTextForCell(const ImageTextCell&, const QVariant& data) const
{
    const guideItem* item = itemOf(data);
    return item ? QString::fromStdString(item->description) : QString();
}

// Tries names until one can be created, then copies over the empty file it has made. For
// "clip.mp4" the stem is "clip" and the extension "mp4"; if that name exists, the second round
// tries "clip 2.mp4". A name without an extension gets no dot.
std::string GuideInstallWindowController::copyIntoProject(const std::string& picked)
{
    // The copy is named after the picked file, numbered when the folder holds that name
    // already. Making the file takes the name, so two copies never meet; it gets the mode
    // the user's umask gives new files.
    const std::string fileName = getFileNameFromPath(picked);
    const std::string extension = getFileExtension(fileName);
    const std::string stem = removeFileExtension(fileName);
    const std::string folder = tvk::engine_state::getProjectPath() + "/";
    std::string target;
    int fd = -1;
    for (int number = 1; fd < 0 && number <= kMostCopiesOfOneName; ++number) {
        target = folder + stem + (number > 1 ? " " + std::to_string(number) : "") +
                 (extension.empty() ? "" : "." + extension);
        // O_EXCL makes the call fail on an existing file instead of opening it, so testing for the
        // name and taking it are one step.
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another number. A missing folder or a refused permission
        // would fail the same way for all of them, so the loop stops at once.
        if (fd < 0 && errno != EEXIST) break;
    }
    std::string failure;
    if (fd < 0) {
        failure = "No file could be made in the project folder.";
    } else {
        ::close(fd);
        if (!fileCopy(picked, target)) {
            failure = "The file could not be copied into the project folder.";
            // Removes the reserved file, which would otherwise stay behind empty or half written
            // and hold the name. With the error code argument the removal does not throw, and its
            // own failure is ignored.
            std::error_code error;
            std::filesystem::remove(target, error);
        }
    }
    if (failure.empty()) return target;
    tvk::ui_bridge::showErrorAlert("Could not install the guide", failure + " No guide was added.");
    return {};
}

void GuideInstallWindowController::tableViewSelectionDidChange()
{
    const QList<QListWidgetItem*> selected = guideListView->selectedItems();
    // The signal also comes when a selection is emptied, and then there is nothing to install.
    if (selected.isEmpty()) return;
    // Looked up before the selection is cleared; the result points into guide_items, not into the
    // list.
    const guideItem* item = itemOf(selected.front()->text());
    {
        // Cleared at once, so the same row can be chosen again.
        const QSignalBlocker quiet(guideListView);
        guideListView->clearSelection();
    }
    if (!item) return;
    const bool image = item->title == RigRenderView::kImageGuide;
    QFileDialog panel(this, QString::fromStdString(item->title));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(image ? "Pictures (*.png)" : "Videos (*.mov *.mp4 *.m4v *.3gp)");
    panel.setDirectory(pickerStartFolder(image ? pickedFile::picture : pickedFile::movie));
    if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty()) {
        const QString picked = panel.selectedFiles().front();
        // The folder is remembered as soon as a file is picked, even if the copy then fails, and
        // separately for pictures and movies.
        rememberPickedPath(picked, image ? pickedFile::picture : pickedFile::movie);
        const std::string copy = copyIntoProject(picked.toStdString());
        // The guide is given the path of the copy, so it does not depend on the picked file
        // staying where it was.
        if (!copy.empty() && canvas.addGuide(item->title, copy))
            tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_GUIDE_CHANGE, this);
    }
    // Reached after a cancelled file panel too, so the user does not return to the list.
    done(kSheetEnded);
}
