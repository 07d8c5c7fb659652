/*
 * Keeps a table of the stored rig poses and carries out the commands on it. openModal() starts a
 * one-frame recording of the canvas, fills the table and blocks until the window closes; when the
 * recording is announced, bitmapsRendered() enables Grab and Done and fills the table again. Table
 * rows stand in the order of the manager's captures, so a row number is also an index into that
 * list, and a change to the list must be followed by resyncData(). Between steps a capture is
 * carried by its name and looked up again, which relies on names staying unique and non-empty.
 */
#include "app/capture/pose_capture_window.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "app/motors/motor_panel_hosts.h"
#include "foundation/file_util.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"
#include "state/motion_tools.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

// Asks for a name with the field holding shown; false when anything but OK ends it.
bool askPoseName(const std::string& message, const std::string& shown, std::string& typed)
{
    tvk::ui_bridge::alertRequest request;
    request.message = message;
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = shown;
    // Button 0 is OK; any other result leaves typed as the caller had it.
    if (tvk::ui_bridge::runAlert(request) != 0) return false;
    typed = request.fieldText;
    return true;
}

// The first "pose_capture_img<i>.png" not in the project folder, files of removed captures
// included.
std::string freePictureName(const std::string& folder)
{
    // The search has no upper end and stops at the first gap: with img0 and img2 in the folder, 0
    // is taken, 1 is free and pose_capture_img1.png is returned.
    for (int i = 0;; ++i) {
        const std::string name = "pose_capture_img" + std::to_string(i) + ".png";
        if (!fileExists(folder + "/" + name)) return name;
    }
}

} // namespace

PoseCaptureWindowController::PoseCaptureWindowController(rigMotorEdits& rig, animatePageHost& host,
                                                         QWidget* parent)
    : QDialog(parent), rig(rig), host(host)
{
    setObjectName("PoseCaptureWindowController");
    setWindowTitle("Pose Capture Library");
    setWindowModality(Qt::ApplicationModal);
    poseCaptureList = new QTableWidget(0, 2, this);
    poseCaptureList->setObjectName("poseCaptureList");
    poseCaptureList->setHorizontalHeaderLabels({"Preview", "Name"});
    poseCaptureList->horizontalHeaderItem(0)->setData(Qt::UserRole, "preview");
    poseCaptureList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    poseCaptureList->verticalHeader()->hide();
    poseCaptureList->verticalHeader()->setDefaultSectionSize(72);
    poseCaptureList->setColumnWidth(0, 80);
    poseCaptureList->setIconSize(QSize(64, 64));
    poseCaptureList->setSelectionBehavior(QAbstractItemView::SelectRows);
    poseCaptureList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place, so a name changes only through renameClick(), which turns
    // down empty and taken names.
    poseCaptureList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto button = [this](const char* title, const char* name) {
        auto* made = new QPushButton(title, this);
        made->setObjectName(name);
        made->setAutoDefault(false);
        return made;
    };
    addBtn = button("Add", "addBtn");
    renameBtn = button("Rename", "renameBtn");
    removeBtn = button("Remove", "removeBtn");
    grabBtn = button("Grab", "grabBtn");
    doneBtn = button("Done", "doneBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(poseCaptureList, 1);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {addBtn, renameBtn, removeBtn}) row->addWidget(b);
    row->addStretch(1);
    row->addWidget(grabBtn);
    row->addWidget(doneBtn);
    layout->addLayout(row);
    resize(460, 420);
    connect(addBtn, &QPushButton::clicked, this, &PoseCaptureWindowController::addClick);
    connect(renameBtn, &QPushButton::clicked, this, &PoseCaptureWindowController::renameClick);
    connect(removeBtn, &QPushButton::clicked, this, &PoseCaptureWindowController::removeClick);
    connect(grabBtn, &QPushButton::clicked, this, &PoseCaptureWindowController::grabClick);
    connect(doneBtn, &QPushButton::clicked, this, &PoseCaptureWindowController::doneClick);
    // The lambda holds this, so the destructor has to remove the observer before the window is
    // gone.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { bitmapsRendered(); }, MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED);
}

PoseCaptureWindowController::~PoseCaptureWindowController()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void PoseCaptureWindowController::prepareToShow()
{
    // Set before the recording starts, so that its announcement is not dropped by
    // bitmapsRendered(), however soon it comes.
    notify_aware = true;
    doneBtn->setEnabled(false);
    grabBtn->setEnabled(false);
    if (RigRenderView* canvas = host.canvas()) {
        const int32_t now = engine_state::getCurrentTime();
        // The end frame is exclusive: at frame 12 the range is 12 to 13, which records frame 12
        // alone.
        canvas->startRecord(128, now, now + 1, 1.0f, true, false, false);
    }
}

void PoseCaptureWindowController::bitmapsRendered()
{
    // Once Grab or Done has closed the window, announcements of later recordings leave it alone.
    if (!notify_aware) return;
    doneBtn->setEnabled(true);
    grabBtn->setEnabled(true);
    resyncData();
}

void PoseCaptureWindowController::resyncData()
{
    meshAnimPoseCaptureManager* manager = engine_state::getPoseCaptureManager();
    const std::vector<meshAnimPoseCapture> none;
    const std::vector<meshAnimPoseCapture>& captures = manager ? manager->getCaptures() : none;
    const std::string folder = engine_state::getProjectPath();
    poseCaptureList->setRowCount(int(captures.size()));
    for (int row = 0; row < int(captures.size()); ++row) {
        const meshAnimPoseCapture& capture = captures[std::size_t(row)];
        auto* preview = new QTableWidgetItem;
        // A stored name that is not a plain file name is never joined to the folder. Such a
        // capture, or one whose picture cannot be read, still gets its row, only without an icon,
        // because rows must match list indexes.
        if (isPlainFileName(capture.img_filename)) {
            const QPixmap picture(QString::fromStdString(folder + "/" + capture.img_filename));
            if (!picture.isNull()) preview->setIcon(QIcon(picture));
        }
        poseCaptureList->setItem(row, 0, preview);
        poseCaptureList->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(capture.getName())));
    }
}

void PoseCaptureWindowController::addClick()
{
    RigRenderView* canvas = host.canvas();
    meshAnimPoseCaptureManager* manager = engine_state::getPoseCaptureManager();
    // Hides the member of the same name for the rest of this method: here rig is the bone
    // composition, not the motor edits.
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!canvas || !manager || !rig || !rig->getRootBone()) return;
    const std::vector<std::filesystem::path> pictures = canvas->getRecordBitmaps();
    // Add is not disabled during the recording, so there may be no picture yet; nothing is stored
    // then.
    if (pictures.empty()) return;
    const std::string proposed = manager->getUniqueCaptureName();
    std::string name;
    if (!askPoseName("Enter name of new Pose:", proposed, name)) return;
    // A name taken (or none) becomes the proposed one.
    if (name.empty() || manager->getCapture(name)) name = proposed;
    const std::string folder = engine_state::getProjectPath();
    const std::string picture = freePictureName(folder);
    // The picture is copied before the capture is made, so a failed copy leaves the list as it
    // was.
    if (!fileCopy(pictures.front().string(), folder + "/" + picture)) {
        tvk::ui_bridge::showErrorAlert("Pose Operation Error",
                                        "The preview picture could not be written into the project folder.");
        return;
    }
    meshAnimPoseCapture capture(name, picture);
    capture.captureBones(rig->getRootBone());
    manager->addCapture(capture);
    resyncData();
}

std::string PoseCaptureWindowController::selectedCaptureName()
{
    const int row = poseCaptureList->currentRow();
    meshAnimPoseCaptureManager* manager = engine_state::getPoseCaptureManager();
    // A table can keep a current row with nothing selected, so the row number alone does not prove
    // a selection.
    const bool selected = manager && row >= 0 && row < int(manager->getCaptures().size()) &&
                          !poseCaptureList->selectedItems().isEmpty();
    if (!selected) {
        tvk::ui_bridge::showErrorAlert("Pose Operation Error", "You need to select a pose to run this operation!");
        return {};
    }
    return manager->getCaptures()[std::size_t(row)].getName();
}

void PoseCaptureWindowController::renameClick()
{
    const std::string current = selectedCaptureName();
    if (current.empty()) return;
    meshAnimPoseCaptureManager* manager = engine_state::getPoseCaptureManager();
    std::string name;
    if (!askPoseName("Enter name of Pose:", current, name)) return;
    // The present name counts as taken too, so pressing OK on the unchanged text does nothing.
    // Unlike in addClick(), there is no proposed name to fall back on.
    if (name.empty() || manager->getCapture(name)) return;
    manager->getCapture(current)->setName(name);
    resyncData();
}

void PoseCaptureWindowController::removeClick()
{
    const std::string current = selectedCaptureName();
    if (current.empty()) return;
    engine_state::getPoseCaptureManager()->removeCapture(current);
    resyncData();
}

void PoseCaptureWindowController::grabClick()
{
    const std::string current = selectedCaptureName();
    if (current.empty()) return;
    // A copy, so that the pose being applied does not depend on the manager's list. The name was
    // read from that list just above, hence no null test.
    const meshAnimPoseCapture pose = *engine_state::getPoseCaptureManager()->getCapture(current);
    rig.underDrawLock([&] { engine_state::applyCapturedPoseToFK(pose, float(engine_state::getCurrentTime())); });
    engine_state::setSelectedBoneMotor(nullptr);
    rig.bakeBeforeNextFrame();
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    notify_aware = false;
    closeOutWindow();
}

void PoseCaptureWindowController::doneClick()
{
    notify_aware = false;
    closeOutWindow();
}

void PoseCaptureWindowController::closeOutWindow()
{
    // Calls done() directly: reject() is overridden to end up here, so going through it would
    // recurse without end.
    QDialog::done(0);
}

// Closing the window is always possible, also while the preview is still being recorded.
void PoseCaptureWindowController::reject()
{
    doneClick();
}

void PoseCaptureWindowController::openModal()
{
    prepareToShow();
    resyncData();
    exec();
}
