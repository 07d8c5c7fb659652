/*
 * Runs two application-modal dialogs over the list of named animation captures held by the capture
 * manager. One bakes the selected bones over a frame range into a new capture or removes an
 * existing one; the other lets the user pick a capture and hands its name back to the caller. Both
 * fetch the manager from the engine state whenever they need it and accept that it may be null.
 * They share the helpers for the name table, the buttons and the refusal alerts. Each opening
 * refills the table before exec() blocks, and done() ends that wait.
 */
#include "app/capture/anim_capture_windows.h"

#include "foundation/string_util.h"
#include "model/mesh_anim_data_capture.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace engine_state = tvk::engine_state;

namespace {

// The range fields are filled from the animation range once per run of the program.
bool anim_capture_range_filled = false;

// The table starts with no rows. Whole-row, single selection over one column means at most one
// item is ever selected, which selectedCaptureName relies on when it takes the first.
QTableWidget* captureNameTable(QWidget* parent, const char* name)
{
    auto* table = new QTableWidget(0, 1, parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels({"Animation Capture"});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Edits of a name in its row are not written back.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Rebuilds the rows from the manager's current names, so it has to run again after the captures
// change. A null manager gives an empty table. The table owns its items: setItem deletes the one
// it replaces, and shrinking the row count deletes the surplus.
void fillCaptureNames(QTableWidget* table)
{
    meshAnimCaptureManager* manager = engine_state::getAnimCaptureManager();
    const std::vector<std::string> names = manager ? manager->getCaptureNames() : std::vector<std::string>{};
    table->setRowCount(int(names.size()));
    for (int row = 0; row < int(names.size()); ++row)
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(names[std::size_t(row)])));
}

// The name in the table's selected row; empty without one.
std::string selectedCaptureName(QTableWidget* table)
{
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->text().toStdString();
}

// Callers return straight after this alert without closing their dialog, so the user can correct
// the input and try again.
void showCaptureRefusal(const std::string& message, const std::string& informative)
{
    tvk::ui_bridge::alertRequest request;
    request.message = message;
    request.informativeText = informative;
    request.buttons = {"Ok"};
    tvk::ui_bridge::runAlert(request);
}

QPushButton* captureButton(QWidget* parent, const char* title, const char* name)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then click one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

AnimCaptureWindowController::AnimCaptureWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("AnimCaptureWindowController");
    setWindowTitle("Capture Animation");
    setWindowModality(Qt::ApplicationModal);
    captureList = captureNameTable(this, "captureList");
    auto field = [this](const char* name) {
        auto* made = new QLineEdit(this);
        made->setObjectName(name);
        return made;
    };
    captureText = field("captureText");
    startText = field("startText");
    endText = field("endText");
    // The validators keep letters out but set no limits of their own; addClick clamps the values
    // to the animation range. Each validator is owned by its field.
    startText->setValidator(new QIntValidator(startText));
    endText->setValidator(new QIntValidator(endText));
    cancelBtn = captureButton(this, "Cancel", "cancelBtn");
    addBtn = captureButton(this, "Add", "addBtn");
    removeBtn = captureButton(this, "Remove", "removeBtn");
    auto* form = new QGridLayout;
    form->addWidget(new QLabel("Name:", this), 0, 0);
    form->addWidget(captureText, 0, 1, 1, 3);
    form->addWidget(new QLabel("Start Frame:", this), 1, 0);
    form->addWidget(startText, 1, 1);
    form->addWidget(new QLabel("End Frame:", this), 1, 2);
    form->addWidget(endText, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(removeBtn);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(addBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(captureList, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(400, 360);
    connect(addBtn, &QPushButton::clicked, this, &AnimCaptureWindowController::addClick);
    connect(removeBtn, &QPushButton::clicked, this, &AnimCaptureWindowController::removeClick);
    connect(cancelBtn, &QPushButton::clicked, this, &AnimCaptureWindowController::cancelClick);
}

// The suggested name and the table are renewed on every call, while the range fields are written
// only on the first, so a range the user typed is not overwritten later.
void AnimCaptureWindowController::initData()
{
    if (!anim_capture_range_filled) {
        anim_capture_range_filled = true;
        const auto [start, end] = engine_state::getGlobalTimeRange();
        startText->setText(QString::number(start));
        endText->setText(QString::number(end));
    }
    meshAnimCaptureManager* manager = engine_state::getAnimCaptureManager();
    captureText->setText(QString::fromStdString(manager ? manager->getUniqueCaptureName() : "anim_0"));
    fillCaptureNames(captureList);
}

// Checks the input first and changes state only once everything needed is present. A refused add
// therefore leaves no undo entry and keeps the dialog open.
void AnimCaptureWindowController::addClick()
{
    std::string name = captureText->text().toStdString();
    // Trimming comes before both name checks, so a name of blanks counts as empty and padding
    // cannot disguise a duplicate.
    trimString(name);
    meshAnimCaptureManager* manager = engine_state::getAnimCaptureManager();
    if (name.empty()) return showCaptureRefusal("Cannot add Animation Capture", "Invalid name!");
    if (manager && manager->getCapture(name)) return showCaptureRefusal("Cannot add Animation Capture", "Name already exists!");
    const std::vector<meshBone*> bones = engine_state::getSelectedBones();
    if (bones.empty()) return showCaptureRefusal("Cannot add Animation Capture", "No Bones Selected!");
    posedCharacterMesh* posed = engine_state::getRenderPoseEntity();
    meshBoneCacheManager* cache = posed ? posed->getBoneCacheManager() : nullptr;
    if (!manager || !cache) return;
    // Only the animation range is baked: frames outside it would record zeros, and a mistyped
    // range of billions of frames would never end.
    const auto [first, last] = engine_state::getGlobalTimeRange();
    // With an animation range of 0 to 100, typed values of -5 and 500 become 0 and 100. Text that
    // does not parse, such as an empty field, reads as 0 before the clamp.
    const int start = std::max(startText->text().toInt(), first);
    const int end = std::min(endText->text().toInt(), last);
    // The undo state is pushed before the manager gains the capture, so it precedes the change.
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    meshAnimDataCapture capture(name);
    capture.captureFrameRange(*cache, bones, start, end);
    manager->addCapture(capture);
    closeOutWindow();
}

// The dialog stays open after a removal, and the refill drops the removed name from the table.
void AnimCaptureWindowController::removeClick()
{
    const std::string name = selectedCaptureName(captureList);
    meshAnimCaptureManager* manager = engine_state::getAnimCaptureManager();
    if (name.empty() || !manager)
        return showCaptureRefusal("Cannot remove Animation Capture", "Invalid selection!");
    manager->removeCapture(name);
    fillCaptureNames(captureList);
}

void AnimCaptureWindowController::cancelClick()
{
    closeOutWindow();
}

void AnimCaptureWindowController::closeOutWindow()
{
    QDialog::done(0);
}

AnimCaptureListWindowController::AnimCaptureListWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("AnimCaptureListWindowController");
    setWindowTitle("Animation Captures");
    setWindowModality(Qt::ApplicationModal);
    animList = captureNameTable(this, "animList");
    okBtn = captureButton(this, "OK", "okBtn");
    cancelBtn = captureButton(this, "Cancel", "cancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(animList, 1);
    layout->addLayout(buttons);
    resize(320, 320);
    connect(okBtn, &QPushButton::clicked, this, &AnimCaptureListWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &AnimCaptureListWindowController::cancelClick);
}

// Must run before each exec(), since captures may have been added or removed since the last
// showing.
void AnimCaptureListWindowController::reloadData()
{
    fillCaptureNames(animList);
}

// Stores the pick before closing, because pickName reads it as soon as exec() returns. With no row
// selected the dialog stays open.
void AnimCaptureListWindowController::okClick()
{
    const std::string name = selectedCaptureName(animList);
    if (name.empty()) return showCaptureRefusal("Cannot use Animation Capture", "Nothing selected!");
    selected_anim_name = name;
    closeOutWindow();
}

void AnimCaptureListWindowController::cancelClick()
{
    selected_anim_name.clear();
    closeOutWindow();
}

// Both OK and Cancel finish with result 0, so the outcome is carried by selected_anim_name alone:
// a name after OK, empty after Cancel.
void AnimCaptureListWindowController::closeOutWindow()
{
    QDialog::done(0);
}

// Closing the window is a Cancel, so the caller never reads an earlier pick.
void AnimCaptureListWindowController::reject()
{
    // Escape and the title bar's close button arrive here through QDialog. cancelClick ends in
    // done(), which does not call reject(), so there is no recursion.
    cancelClick();
}

void AnimCaptureWindowController::openModal()
{
    initData();
    exec();
}

// Blocks until the dialog closes, then returns the picked name, or an empty string if the user
// cancelled.
std::string AnimCaptureListWindowController::pickName()
{
    reloadData();
    exec();
    return getSelectedAnimName();
}
