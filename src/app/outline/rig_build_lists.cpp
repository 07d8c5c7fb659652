/*
 * Implements the two side panels of rig building, one for bones and one for regions, each an
 * outline above a pane of buttons. The outlines build their rows from the global bone composition.
 * What the user selects goes to the selection object, and most edits go to the canvas.
 * Notifications return through the event loop and make the panels reload their rows or select
 * again, without writing that selection back. Button panes are placed by hand, so refreshUI has to
 * run when a panel's size changes.
 */
#include "app/outline/rig_build_lists.h"

#include "app/controls/disabled_tips.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/toolbar_images.h"
#include "app/outline/outline_engine.h"
#include "app/outline/outline_hosts.h"
#include "app/outline/rig_template_window.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>

namespace engine_state = tvk::engine_state;
using namespace outlineEngine;

namespace {

const char* const kCreateModeFirst = "Only while bones are created: choose Create in the Bone Edit control.";
const char* const kSelectBoneFirst = "Select a bone first.";

// The region panel's buttons that act on one selected region, and its Delete on any.
void enableRegionButtons(std::initializer_list<QPushButton*> single, QPushButton* remove, size_t selectedRows)
{
    // These need exactly one region, so none and several are refused with different reasons, while
    // Delete accepts any number from one up.
    for (QPushButton* button : single)
        enableSayingWhy(button, selectedRows == 1,
                        selectedRows == 0 ? "Select a region first." : "Select a single region.");
    enableSayingWhy(remove, selectedRows > 0, "Select a region first.");
}

// Rig-building edits are undone in the rig-building context.
QPushButton* makeButton(const QString& title, const QString& image, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    if (!image.isEmpty()) button->setIcon(toolbarImage(image));
    if (!tip.isEmpty()) button->setToolTip(tip);
    // Only a starting place: the panes have no layout, and refreshUI or placeButtons sets the real
    // geometry.
    button->setGeometry(5, 15, 160, 45);
    return button;
}

// Runs the handler later on the main thread's event loop whenever the notification comes.
void observeQueued(QObject* owner, const char* name, std::function<void()> handler)
{
    // The owner is the key for removing the observer, so each owner must call removeObserver in
    // its destructor.
    tvk::NotificationCenter::defaultCenter().addObserver(
        owner,
        [owner, handler = std::move(handler)](const tvk::Notification&) {
            // With the owner as context, calls still waiting are dropped when it is destroyed. The
            // handler runs after the poster has returned to the event loop, and once for each
            // post.
            QMetaObject::invokeMethod(owner, handler, Qt::QueuedConnection);
        },
        name);
}

} // namespace

// ---- Bones ----

rigBuildBonesOutline::rigBuildBonesOutline(rigBuildEdits& canvas, QWidget* parent)
    : partsOutlineView({{"visible", "Visible", true, kOutlineVisibleWidth}, {"mainData", "Bones", true}},
                       "rigBones", true, false, parent),
      canvas(canvas)
{
}

std::vector<outlineItem> rigBuildBonesOutline::loadOutlineItems()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig) return {};
    std::vector<outlineItem> items;
    for (meshBone* bone : rig->getAllBonesList())
        items.push_back({bone->getName(), bone});
    // The items are a flat list until here; linkBoneTree takes all of them with the root bone, so
    // it must follow the loop.
    linkBoneTree(items, rig->getRootBone());
    return items;
}

std::string rigBuildBonesOutline::outlineCellText(const outlineItem& item, const std::string&)
{
    return item.key;
}

void rigBuildBonesOutline::outlineCellEdited(const outlineItem& item, const std::string&,
                                             const std::string& typed)
{
    // The bone is looked up again by name, so an edit on a row whose bone is gone ends without a
    // change.
    meshBone* bone = findRigBone(item.key);
    if (!bone) return;
    // applyNameEdit is given the present name, the typed text, a test for names already taken, the
    // undo context and the action that carries out the rename; its result tells whether the rows
    // need rebuilding.
    const bool renamed = applyNameEdit(
        bone->getName(), typed, [](const std::string& name) { return findRigBone(name) != nullptr; },
        engine_state::UNDO_RIG, false,
        [this, bone](const std::string& name) {
            // Copied before setName, because afterwards the bone answers with the new name and the
            // weights could not be found under the old one.
            const std::string oldName = bone->getName();
            bone->setName(name);
            // The regions' weights are kept by bone name.
            canvas.renameBoneInWeights(oldName, name);
        });
    // The rows are keyed by name, so they must be rebuilt. This waits for the event loop because
    // the item and the cell being edited belong to the rows that the reload replaces.
    if (renamed) queue([this] { reloadData(); });
}

void rigBuildBonesOutline::outlineVisibilityChanged(const outlineItem&)
{
    post(MAIN_NOTIFY_RIG_VIS_CHANGE, this);
}

BoneBoneView::BoneBoneView(rigBuildSelection& selection, rigBuildEdits& canvas, projectUndo& undo, QWidget* parent)
    : QWidget(parent), selection(selection), canvas(canvas), undo(undo)
{
    setObjectName("BoneBoneView");
    split_view = new QSplitter(Qt::Vertical, this);
    split_view->setChildrenCollapsible(false);
    outline_view = new rigBuildBonesOutline(canvas);
    // The outline is added first and the pane second; refreshUI fetches the pane as widget 1.
    split_view->addWidget(outline_view);
    auto* pane = new QWidget;
    bone_region_create_text = new QLabel("Create with Weight Region:", pane);
    bone_region_create_text->setTextInteractionFlags(Qt::NoTextInteraction);
    bone_region_create_combo = new QComboBox(pane);
    bone_region_create_combo->setEditable(false);
    // Stays disabled until enableRegionCreateCombo is called with true.
    enableSayingWhy(bone_region_create_combo, false, kCreateModeFirst);
    rig_template_btn = makeButton("Run Rig Template", {}, "Run Rig Template", pane);
    remove_btn = makeButton("Delete", "ui-toolbar-delete-button.png", "Remove the bone.", pane);
    enableSayingWhy(remove_btn, false, kSelectBoneFirst);
    split_view->addWidget(pane);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_view);
    split_view->setSizes({500, 150});

    connect(outline_view, &rigBuildBonesOutline::userSelectionChanged, this,
            &BoneBoneView::outlineSelectionDidChange);
    // activated fires only for the user's own choice, so refilling the combo box does not call
    // back into the canvas.
    connect(bone_region_create_combo, &QComboBox::activated, this, &BoneBoneView::comboSelectionDidChange);
    connect(rig_template_btn, &QPushButton::clicked, this, &BoneBoneView::rigTemplateClick);
    connect(remove_btn, &QPushButton::clicked, this, &BoneBoneView::removeClick);
    connect(split_view, &QSplitter::splitterMoved, this, &BoneBoneView::refreshUI);

    observeQueued(this, MAIN_NOTIFY_USER_RIG_BONE_CHANGE, [this] { reloadData(); });
    // A change of selection alone only marks the row again; the other two notifications rebuild
    // the rows.
    observeQueued(this, MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE, [this] { updateSelectedBone(); });
    observeQueued(this, MAIN_NOTIFY_USER_RIG_NEW_BONE_CHANGE, [this] { reloadData(); });
}

BoneBoneView::~BoneBoneView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    // The dialog's parent is the window, not this view, so the view has to delete it itself.
    delete rig_template_controller;
}

void BoneBoneView::refreshUI()
{
    QWidget* pane = split_view->widget(1);
    const int h = pane->height();
    bone_region_create_text->setGeometry(0, 2, 200, 35);
    bone_region_create_combo->setGeometry(170, 7, 120, 25);
    rig_template_btn->setGeometry(0, 40, 120, 35);
    remove_btn->setGeometry(0, 80, 120, 35);
    // The last button ends at 80 + 35 = 115, so 120 shows them all. A pane that is now only 90
    // high gets 90 as its minimum instead of being pushed taller.
    pane->setMinimumHeight(std::min(h, 120));
    reloadBoneRegionCombo();
}

// The order matters: the reload resets the rows and with them the selection, so the selected bone
// is marked last.
void BoneBoneView::reloadData()
{
    outline_view->reloadData();
    reloadBoneRegionCombo();
    updateSelectedBone();
}

void BoneBoneView::updateSelectedBone()
{
    // In any other main mode the outline's selection is left as it stands.
    if (engine_state::getMainMode() != engine_state::MAIN_MODE_BODY_PART) return;
    // selectKeys does not report to outlineSelectionDidChange, so marking the engine's bone here
    // cannot loop back into selectBone.
    if (const meshBone* bone = selection.selectedBone())
        outline_view->selectKeys({bone->getName()});
    else
        outline_view->selectKeys({});
}

void BoneBoneView::reloadBoneRegionCombo()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig) return;
    // Read before clear, which resets the current index to -1.
    const int chosen = bone_region_create_combo->currentIndex();
    bone_region_create_combo->clear();
    bone_region_create_combo->addItem("All Regions");
    for (meshTriPackage* package : rig->getTriPackages())
        bone_region_create_combo->addItem(QString::fromStdString(package->getName()));
    const int regions = int(rig->getTriPackages().size());
    // Entry 0 is "All Regions", so with three regions the indexes 0 to 3 are valid; a remembered
    // 4, or -1 from an empty box, falls back to 0.
    bone_region_create_combo->setCurrentIndex(chosen >= 0 && chosen <= regions ? chosen : 0);
}

void BoneBoneView::comboSelectionDidChange(int index)
{
    if (index < 0) return;
    // Entry 0 is a caption and not a region, so its text must not be sent as a region name.
    canvas.setNewBoneRegion(index == 0 ? std::string() : bone_region_create_combo->itemText(index).toStdString());
}

void BoneBoneView::enableRegionCreateCombo(bool flag)
{
    enableSayingWhy(bone_region_create_combo, flag, kCreateModeFirst);
}

void BoneBoneView::outlineSelectionDidChange()
{
    const std::vector<const outlineItem*> rows = outline_view->selectedItems();
    enableSayingWhy(remove_btn, !rows.empty(), kSelectBoneFirst);
    // Losing the selection disables Delete but leaves the selection object's bone unchanged.
    if (rows.empty()) return;
    // The outline allows a single row, so the front one is the whole selection.
    if (meshBone* bone = findRigBone(rows.front()->key)) selection.selectBone(bone);
}

void BoneBoneView::removeClick()
{
    // Works on the selection object's bone rather than the outline's row, and does nothing when
    // there is none.
    if (const meshBone* bone = selection.selectedBone()) canvas.removeBone(bone->getName());
}

void BoneBoneView::rigTemplateClick()
{
    // At most one template dialog is kept: the previous one goes before a new one is made. The
    // pointer is a member because open returns while the dialog is still up.
    delete rig_template_controller;
    rig_template_controller = new RigTemplateViewController(undo, window());
    rig_template_controller->startGLRenders();
    rig_template_controller->open();
}

// ---- Regions ----

rigBuildRegionsOutline::rigBuildRegionsOutline(rigBuildEdits& canvas, QWidget* parent)
    : partsOutlineView({{"visible", "Visible", true, kOutlineVisibleWidth}, {"mainData", "Meshes", true}},
                       "rigRegions", false, true, parent),
      canvas(canvas)
{
}

// The items follow the order of the rig's regions in a flat list, so a row number is also a region
// index. Selecting, moving and grouping below all depend on this; sorting or nesting the rows
// would make them act on the wrong regions.
std::vector<outlineItem> rigBuildRegionsOutline::loadOutlineItems()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig) return {};
    std::vector<outlineItem> items;
    for (meshTriPackage* package : rig->getTriPackages())
        items.push_back({package->getName(), package});
    return items;
}

std::string rigBuildRegionsOutline::outlineCellText(const outlineItem& item, const std::string&)
{
    return item.key;
}

void rigBuildRegionsOutline::outlineCellEdited(const outlineItem& item, const std::string&,
                                               const std::string& typed)
{
    // The old name is captured as a copy, so it does not depend on the item while the rename runs.
    // Unlike a bone, a region is renamed entirely through the canvas.
    const bool renamed = applyNameEdit(
        item.key, typed, [this](const std::string& name) { return canvas.hasRegion(name); }, engine_state::UNDO_RIG,
        false, [this, oldName = item.key](const std::string& name) { canvas.renameRegion(oldName, name); });
    // Queued for the same reason as in the bones outline: the edited row must outlive this call.
    if (renamed) queue([this] { reloadData(); });
}

void rigBuildRegionsOutline::outlineVisibilityChanged(const outlineItem&)
{
    post(MAIN_NOTIFY_RIG_VIS_CHANGE, this);
}

std::vector<int> rigBuildRegionsOutline::selectedRowIndexes() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order; sorted, the front entry is the topmost region.
    std::sort(rows.begin(), rows.end());
    return rows;
}

BoneRegionView::BoneRegionView(rigBuildSelection& selection, rigBuildEdits& canvas, QWidget* parent)
    : QWidget(parent), selection(selection), canvas(canvas)
{
    setObjectName("BoneRegionView");
    split_view = new QSplitter(Qt::Vertical, this);
    split_view->setChildrenCollapsible(false);
    outline_view = new rigBuildRegionsOutline(canvas);
    outline_view->setStyleSheet(QString("QTreeView::item { height: %1px; }").arg(kRowHeight));
    split_view->addWidget(outline_view);
    button_pane = new QWidget;
    remove_btn = makeButton("Delete", "ui-toolbar-delete-button.png", {}, button_pane);
    move_up_btn = makeButton("Move Back", "ui-toolbar-up-arrow.png",
                             "Move the draw order of the region upwards.", button_pane);
    move_down_btn = makeButton("Move Front", "ui-toolbar-down-arrow.png",
                               "Move the draw order of the region downwards.", button_pane);
    dup_btn =
        makeButton("Duplicate", "ui-toolbar-copy-button.png", "Duplicate the selected region.", button_pane);
    transform_btn = makeButton("Transform", "ui-toolbar-translate-button.png", {}, button_pane);
    global_scale_btn = makeButton("Global Scale All", {}, "Scale ALL Regions.", button_pane);
    // Starts as with nothing selected. Global Scale All is not in the list because it acts on all
    // regions whatever is selected.
    enableRegionButtons({move_up_btn, move_down_btn, dup_btn, transform_btn}, remove_btn, 0);
    split_view->addWidget(button_pane);
    name_filter_field = new QLineEdit(this);
    name_filter_field->setObjectName("regionNameFilterField");
    name_filter_field->setPlaceholderText("Filter regions by name");
    name_filter_field->setClearButtonEnabled(true);
    name_filter_field->setToolTip("Regions whose names do not hold this text are dimmed on the canvas.");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(name_filter_field);
    layout->addWidget(split_view);

    // The constructor's parameter hides the member of the same name; this->canvas makes the lambda
    // use the member, which outlasts the constructor. The filter runs at each change of the text,
    // clearing included.
    connect(name_filter_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { this->canvas.filterRegionsByName(text.toStdString()); });
    connect(outline_view, &rigBuildRegionsOutline::userSelectionChanged, this,
            &BoneRegionView::outlineSelectionDidChange);
    connect(remove_btn, &QPushButton::clicked, this, &BoneRegionView::removeClick);
    connect(move_up_btn, &QPushButton::clicked, this, &BoneRegionView::moveUpClick);
    connect(move_down_btn, &QPushButton::clicked, this, &BoneRegionView::moveDownClick);
    connect(dup_btn, &QPushButton::clicked, this, &BoneRegionView::dupClick);
    connect(transform_btn, &QPushButton::clicked, this, &BoneRegionView::transformClick);
    connect(global_scale_btn, &QPushButton::clicked, this, &BoneRegionView::globalScaleClick);
    // Moving the splitter only places the buttons again, so the sizes the user has just dragged
    // are kept.
    connect(split_view, &QSplitter::splitterMoved, this, &BoneRegionView::placeButtons);

    // The reload drops the selected rows and does not restore them itself, so the selection is
    // marked again right after it.
    observeQueued(this, MAIN_NOTIFY_USER_RIG_REGION_CHANGE, [this] {
        reloadData();
        updateSelectedRegion();
    });
    observeQueued(this, MAIN_NOTIFY_USER_RIG_REGION_SELECTION_CHANGE, [this] { updateSelectedRegion(); });
}

BoneRegionView::~BoneRegionView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void BoneRegionView::refreshUI()
{
    // The split is computed once, on the first call; later calls leave the user's splitter
    // position alone.
    if (first_shown) {
        updateSplitView();
        first_shown = false;
    }
    placeButtons();
}

void BoneRegionView::updateSplitView()
{
    const int total = std::max(split_view->height(), 1);
    // The list gets two thirds of the height, up to 400. A height of 900 gives 400 and 500; a
    // height of 300 gives 200 and 100, where the maximum keeps total - 400 from going negative.
    split_view->setSizes({std::min(400, total * 2 / 3), std::max(total - 400, total / 3)});
}

void BoneRegionView::placeButtons()
{
    // Rows of buttons 115 by 35, 15 apart, wrapping at the pane's width.
    const int width = std::max(button_pane->width(), 115);
    int x = 0, y = 10;
    for (QPushButton* button :
         {remove_btn, move_up_btn, move_down_btn, dup_btn, transform_btn, global_scale_btn}) {
        // The first button of a row is never wrapped, so a narrow pane gets one button to a row.
        // At a width of 250 the second button ends at 130 + 115 = 245 and fits; the third would
        // start at 260, so it moves to x 0 and y 52.
        if (x > 0 && x + 115 > width) {
            x = 0;
            y += 42;
        }
        button->setGeometry(x, y, 115, 35);
        x += 115 + 15;
    }
}

void BoneRegionView::reloadData()
{
    outline_view->reloadData();
}

int BoneRegionView::selectedRow() const
{
    const std::vector<int> rows = outline_view->selectedRowIndexes();
    // With several rows selected this is the topmost one; -1 means none.
    return rows.empty() ? -1 : rows.front();
}

void BoneRegionView::updateSelectedRegion()
{
    const std::vector<int> group = selection.groupRegions();
    // A group counts only from two regions up; otherwise the single selected region decides, and a
    // negative index clears the rows.
    if (group.size() <= 1) {
        const int index = selection.selectedRegion();
        outline_view->selectItemIndexes(index >= 0 ? std::vector<int>{index} : std::vector<int>{});
    } else {
        outline_view->selectItemIndexes(group);
    }
    // Selecting from here is silent, so outlineSelectionDidChange does not run and the buttons
    // have to be updated by hand.
    enableRegionButtons({move_up_btn, move_down_btn, dup_btn, transform_btn}, remove_btn,
                        outline_view->selectedRowIndexes().size());
}

void BoneRegionView::outlineSelectionDidChange()
{
    const std::vector<int> rows = outline_view->selectedRowIndexes();
    enableRegionButtons({move_up_btn, move_down_btn, dup_btn, transform_btn}, remove_btn, rows.size());
    // The rows pass directly as region indexes. An empty list is passed on too, so clearing the
    // outline also reaches the selection object.
    selection.selectRegions(rows);
}

void BoneRegionView::removeClick()
{
    const std::vector<int> group = selection.groupRegions();
    // A single region is removed by name, and an empty name means there is nothing to remove. A
    // group is removed by its indexes in one call.
    if (group.size() < 2) {
        const std::string name = canvas.regionName(selection.selectedRegion());
        if (!name.empty()) canvas.removeRegion(name);
        return;
    }
    canvas.removeRegions(std::set<int>(group.begin(), group.end()));
}

void BoneRegionView::moveUpClick()
{
    const int row = selection.selectedRegion();
    // The first region cannot go further back; asking would only leave an undo step.
    if (row <= 0) return;
    // A moved region changes its index, so the mark follows it: from row 3 it goes to row 2. If
    // the move is refused, the selection stays.
    if (canvas.moveRegion(canvas.regionName(row), true)) outline_view->selectItemIndexes({row - 1});
}

void BoneRegionView::moveDownClick()
{
    const int row = selection.selectedRegion();
    // The mirror of moving up: with five regions, row 4 is the last and goes no further.
    if (row < 0 || row + 1 >= canvas.regionCount()) return;
    if (canvas.moveRegion(canvas.regionName(row), false)) outline_view->selectItemIndexes({row + 1});
}

void BoneRegionView::dupClick()
{
    canvas.duplicateRegion(selection.selectedRegion());
}

void BoneRegionView::transformClick()
{
    // Asks the outline's own rows, so the dialog opens only while a row is selected.
    if (selectedRow() >= 0) canvas.openTransformDialog();
}

void BoneRegionView::globalScaleClick()
{
    tvk::ui_bridge::alertRequest request;
    request.message = "Scale ALL Regions by factor: ( 1.0 is unchanged, 2.0 makes everything twice as large)";
    request.buttons = {"OK", "Cancel"};
    request.hasTextField = true;
    request.fieldText = "1.0";
    // The result is the index of the pressed button, so anything but 0, which is OK, leaves the
    // regions unscaled. The typed text comes back in the request's fieldText.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    std::string text = request.fieldText;
    text = trimString(text);
    // Text that is not a number becomes 0 and so meets the same refusal as a typed 0. The negated
    // comparison below is also true for NaN, and isfinite refuses a value too large for a float,
    // which strtof turns into infinity.
    const float factor = isNumber(text) ? std::strtof(text.c_str(), nullptr) : 0.0f;
    // A factor of 0 or below would collapse or mirror every region.
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        tvk::ui_bridge::showErrorAlert("Invalid Scale", "The scale factor must be a number greater than 0.");
        return;
    }
    canvas.scaleAllRegions(factor);
}
