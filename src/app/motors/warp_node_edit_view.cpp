/*
 * Runs the bar for editing the selected warp: a table of the rig's regions with tick boxes,
 * buttons that bind or release regions in bulk, and drags of the move gizmo. Table and button
 * edits go through changeWarp, which alters the warp under the canvas's draw lock and queues a
 * reload of the table. A mouse release ends the drag and then applies any stage request waiting in
 * the edit module; followStage later brings the controls, timeline and gizmo into line. The warp
 * is fetched from the engine state for each action, so a missing selection turns the action into a
 * no-op.
 */
#include "app/motors/warp_node_edit_view.h"

#include "app/canvas/rig_render_view.h"
#include "app/controls/interface_helpers.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/edit_bar_layout.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "motors/deform/mesh_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "render/components/axis_handles.h"
#include "render/components/warp_render_component.h"
#include "render/warp_node_edit_module.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <vector>

namespace engine_state = tvk::engine_state;
using WarpNodeEditSpace::WarpNodeEditModule;

namespace {

constexpr int kWarpButtonWidth = 150;
constexpr int kWarpButtonHeight = 20;
constexpr int kBoxColumnWidth = 50;
// The move gizmo's handles: the up arrow, the right arrow, the centre.
constexpr int kHandleY = 1, kHandleX = 2, kHandleCentre = 3;

// The posed rig's regions in their order; empty without a character.
std::vector<meshRenderRegion*> rigRegions()
{
    // Regions come from the first render composition alone; the table, the name lookup and the
    // bulk buttons all work on this same list.
    posedCharacterMesh* character = engine_state::getRenderPoseEntity();
    if (!character || character->getRenderCompositions().empty()) return {};
    return character->getRenderCompositions().front()->getRegions();
}

// Returns the first region of that name, or null when the rig no longer has one.
meshRenderRegion* findRegion(const std::string& name)
{
    for (meshRenderRegion* region : rigRegions())
        if (region->getName() == name) return region;
    return nullptr;
}

} // namespace

WarpNodeEditView::WarpNodeEditView(RigRenderView& canvas, editBarHost& host, QWidget* parent)
    : QWidget(parent), canvas(canvas), host(host)
{
    setObjectName("WarpNodeEditView");
    initUI();
}

void WarpNodeEditView::initUI()
{
    // The hold taken here lasts until okClick releases it.
    holdWindow(true);
    region_model = new QStandardItemModel(0, 4, this);
    region_model->setHorizontalHeaderLabels({"Active", "Region", "Attachment", "BackProjection"});
    regionListView = new QTreeView(this);
    regionListView->setObjectName("regionListView");
    regionListView->setModel(region_model);
    regionListView->setRootIsDecorated(false);
    regionListView->setItemsExpandable(false);
    regionListView->setSelectionMode(QAbstractItemView::SingleSelection);
    regionListView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int column : {kActiveColumn, kAttachmentColumn, kBackProjectionColumn})
        regionListView->setColumnWidth(column, kBoxColumnWidth);
    regionListView->header()->setStretchLastSection(false);
    connect(region_model, &QStandardItemModel::itemChanged, this, &WarpNodeEditView::regionItemChanged);

    const auto button = [this](const char* name, const char* title, void (WarpNodeEditView::*action)()) {
        auto* made = new QPushButton(QString::fromUtf8(title), this);
        made->setObjectName(name);
        made->resize(kWarpButtonWidth, kWarpButtonHeight);
        connect(made, &QPushButton::clicked, this, action);
        return made;
    };
    selectAllBtn = button("selectAllBtn", "Select All", &WarpNodeEditView::selectAllClick);
    selectSingleBtn = button("selectSingleBtn", "Select Single", &WarpNodeEditView::selectSingleClick);
    clearAllBtn = button("clearAllBtn", "Clear All", &WarpNodeEditView::clearAllClick);
    okBtn = button("okBtn", "Done", &WarpNodeEditView::okClick);
    reloadData();
}

void WarpNodeEditView::placeUI()
{
    const float w = float(width()), h = float(height());
    // With a height of 600 the list is 300 tall and placed at 250, and the four buttons below it
    // land at 220, 185, 150 and 105.
    const float listY = h / 2.0f - 50.0f;
    regionListView->resize(int(0.8f * w), int(0.5f * h));
    setViewOriginFromBottom(regionListView, 10.0f, listY);
    const float drops[] = {30.0f, 65.0f, 100.0f, 145.0f};
    QPushButton* const buttons[] = {selectAllBtn, selectSingleBtn, clearAllBtn, okBtn};
    for (int i = 0; i < 4; ++i)
        setViewOriginFromBottom(buttons[i], 10.0f, listY - drops[i]);
}

void WarpNodeEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void WarpNodeEditView::holdWindow(bool hold)
{
    host.holdWindow(hold);
}

void WarpNodeEditView::initData()
{
    // -1 means no gizmo handle is held, so a drag moves nothing until a press picks one.
    oper_submode = -1;
    placeGizmoAfterNextFrame();
}

void WarpNodeEditView::reloadData()
{
    canvas.setRecomputeCache(true);
    reloadRegionList();
}

void WarpNodeEditView::reloadRegionList()
{
    const meshWarpMotor* warp = engine_state::getSelectedWarpMotor();
    // While this is set, regionItemChanged returns at once, so refilling the table is never taken
    // for the user's ticks and written back to the warp.
    filling = true;
    region_model->removeRows(0, region_model->rowCount());
    for (meshRenderRegion* region : rigRegions()) {
        // Without a selected warp every box is unticked. The attachment and back projection boxes
        // also need the region to be bound, so an id the warp holds for an unbound region is not
        // shown.
        const bool bound = warp && warp->hasRegion(region->getName());
        const auto box = [](bool ticked) {
            auto* item = new QStandardItem;
            item->setCheckable(true);
            item->setEditable(false);
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            return item;
        };
        auto* name = new QStandardItem(QString::fromStdString(region->getName()));
        name->setEditable(false);
        region_model->appendRow({box(bound), name, box(bound && warp->hasAttachmentId(region->getTagId())),
                                 box(bound && warp->hasBackProjectionId(region->getTagId()))});
    }
    filling = false;
}

void WarpNodeEditView::changeWarp(const std::function<void(meshWarpMotor&)>& change)
{
    meshWarpMotor* warp = engine_state::getSelectedWarpMotor();
    if (!warp) return;
    // Callers pass lambdas that capture their locals by reference, so the change has to run before
    // this returns; only the reload is put off to the event loop.
    canvas.runUnderDrawLock([&] { change(*warp); });
    // The list is not refilled from inside its own change signal.
    QTimer::singleShot(0, this, &WarpNodeEditView::reloadData);
}

void WarpNodeEditView::regionItemChanged(QStandardItem* item)
{
    if (filling || item->column() == kRegionColumn) return;
    // Rows keep no region pointer. The name in the ticked row leads back to the region in the
    // current rig, and a region that has gone since the fill is ignored.
    const std::string name = region_model->item(item->row(), kRegionColumn)->text().toStdString();
    meshRenderRegion* region = findRegion(name);
    if (!region) return;
    const bool on = item->checkState() == Qt::Checked;
    const int column = item->column();
    changeWarp([&](meshWarpMotor& warp) {
        const int32_t id = region->getTagId();
        switch (column) {
        case kActiveColumn:
            // A region is added by pointer but removed by name, while the other two columns work
            // on its tag id.
            on ? warp.addRegion(region) : warp.removeRegion(name);
            break;
        case kAttachmentColumn:
            on ? warp.addAttachmentId(id) : warp.removeAttachmentId(id);
            break;
        case kBackProjectionColumn:
            on ? warp.addBackProjectionId(id) : warp.removeBackProjectionId(id);
            break;
        default:
            break;
        }
    });
}

void WarpNodeEditView::selectAllClick()
{
    changeWarp([](meshWarpMotor& warp) {
        for (meshRenderRegion* region : rigRegions())
            warp.addRegion(region);
    });
}

void WarpNodeEditView::selectSingleClick()
{
    const QModelIndex row = regionListView->currentIndex();
    // A view can keep a current index after its selection is cleared, so both are checked.
    if (!row.isValid() || !regionListView->selectionModel()->hasSelection()) return;
    meshRenderRegion* chosen = findRegion(region_model->item(row.row(), kRegionColumn)->text().toStdString());
    if (!chosen) return;
    changeWarp([&](meshWarpMotor& warp) {
        // The chosen region is removed with the others and then added back, which leaves it as the
        // one rig region bound, whatever was bound before.
        for (meshRenderRegion* region : rigRegions())
            warp.removeRegion(region->getName());
        warp.addRegion(chosen);
    });
}

void WarpNodeEditView::clearAllClick()
{
    changeWarp([](meshWarpMotor& warp) {
        for (meshRenderRegion* region : rigRegions())
            warp.removeRegion(region->getName());
    });
}

void WarpNodeEditView::okClick()
{
    // The gizmo belongs to the editing that ends.
    canvas.runUnderDrawLock([&] {
        if (simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas)) move->setActive(false);
    });
    canvas.switchToWarpEditRender(false);
    holdWindow(false);
    // The signal comes last, once the gizmo is off, the canvas has left warp editing and the
    // window is released; nothing here touches the bar afterwards.
    emit editingFinished();
}

// The Done button is left out, so editing can be ended in either stage.
void WarpNodeEditView::enableControls(bool on)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{regionListView, selectAllBtn, selectSingleBtn, clearAllBtn})
        control->setEnabled(on);
}

int WarpNodeEditView::getMainMode() const
{
    const WarpNodeEditModule* module = canvas.getWarpEditModule();
    return module ? module->getMode() : -1;
}

void WarpNodeEditView::addToKnotEditors()
{
    meshWarpMotor* warp = engine_state::getSelectedWarpMotor();
    if (!warp) return;
    // The warp goes into the keys editor first, as the highlight then finds it by name.
    host.addToKeysEditor(warp);
    host.highlightInKeysEditor(warp->getName());
}

void WarpNodeEditView::placeGizmoAfterNextFrame()
{
    // A frame hides the handles as it rebuilds the canvas's scene for the new mode; inside the
    // frame the draw lock cannot be taken, so the placement follows it.
    QPointer<WarpNodeEditView> bar(this);
    // The task may run after the bar is destroyed, hence the guarded pointer. The queued call then
    // leaves the frame before prepareManipControls asks for the draw lock.
    canvas.getRunTasks()->append([bar] {
        if (bar)
            QMetaObject::invokeMethod(bar.data(), &WarpNodeEditView::prepareManipControls,
                                      Qt::QueuedConnection);
    });
}

// Shows the move gizmo in the setup stage and hides it in the animate stage; in both it hides the
// scale handles and puts the gizmo at the warp's translation. In any other mode, or without a
// gizmo, nothing is changed.
void WarpNodeEditView::prepareManipControls()
{
    const int mode = getMainMode();
    canvas.runUnderDrawLock([&] {
        simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas);
        if (!move || (mode != WarpNodeEditModule::kSetup && mode != WarpNodeEditModule::kAnimate)) return;
        move->setActive(mode == WarpNodeEditModule::kSetup);
        if (axisHandleComponent* scale = canvas.getPickerComponent("node_scale_component"))
            scale->setActive(false);
        if (const meshWarpMotor* warp = engine_state::getSelectedWarpMotor()) {
            move->setConstantProperty("posX", warp->getMeshTranslate().x);
            move->setConstantProperty("posY", warp->getMeshTranslate().y);
        }
    });
}

// ---- Mouse, from the canvas in mode 107 ----

void WarpNodeEditView::mouseActionDown(const b2Vec2& point)
{
    if (getMainMode() == WarpNodeEditModule::kSetup) mouseSetupTranslateActionDown(point);
}

void WarpNodeEditView::mouseActionDragged(const b2Vec2& delta)
{
    if (getMainMode() == WarpNodeEditModule::kSetup) mouseSetupTranslateActionDragged(delta);
}

// The drag is finished before the mode request is applied, because that request can change the
// mode tested here.
void WarpNodeEditView::mouseActionUp(const b2Vec2&)
{
    if (getMainMode() == WarpNodeEditModule::kSetup) mouseSetupTranslateActionUp();
    applyModeRequest();
}

void WarpNodeEditView::mouseSetupTranslateActionDown(const b2Vec2& point)
{
    simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas);
    if (!move) return;
    oper_submode = move->pickHandle(point.x, point.y);
    // Handles are numbered from 1, so zero or less means the press missed them and the drag that
    // follows is ignored.
    if (oper_submode > 0) move->setHandleOffset(oper_submode, editBarLayout::kGrabbedOffset);
}

void WarpNodeEditView::mouseSetupTranslateActionDragged(const b2Vec2& delta)
{
    meshWarpMotor* warp = engine_state::getSelectedWarpMotor();
    simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas);
    if (!warp || !move) return;
    // The vertical part changes sign: a delta of (3, 4) becomes (3, -4) times the drag factor, and
    // the up arrow then keeps just the -4 part.
    float dx = editBarLayout::kDragFactor * delta.x, dy = -editBarLayout::kDragFactor * delta.y;
    // The centre moves freely, each arrow along its own axis.
    switch (oper_submode) {
    case kHandleCentre:
        break;
    case kHandleX:
        dy = 0.0f;
        break;
    case kHandleY:
        dx = 0.0f;
        break;
    default:
        return;
    }
    // Each delta is added to the present translation, so it must be the step since the last event
    // and not the distance from the press. The gizmo gets the same result to stay on the warp.
    const glm::vec3 moved = warp->getMeshTranslate() + glm::vec3(dx, dy, 0.0f);
    warp->setMeshTranslate(moved);
    move->setConstantProperty("posX", moved.x);
    move->setConstantProperty("posY", moved.y);
}

void WarpNodeEditView::mouseSetupTranslateActionUp()
{
    if (simpleAxisMoveComponent* move = editBarLayout::moveGizmo(canvas)) move->resetHandleOffsets();
    oper_submode = -1;
}

// Carries out the request left in the edit module. A request for setup stops the warps, shows the
// overlay and uses the bind pose. A keyed rotation sets the warps active and drops the bind pose
// but leaves the stage and the overlay's visibility alone. Other requests enter the animate stage
// and hide the overlay.
void WarpNodeEditView::applyModeRequest()
{
    WarpNodeEditModule* module = canvas.getWarpEditModule();
    if (!module) return;
    const int request = module->takeModeRequest();
    if (request == WarpNodeEditModule::kNoRequest) return;
    meshWarpMotorManager* warps = engine_state::getWarpMotorManager();
    warpRenderComponent* overlay = canvas.getWarpRender();
    // The warps animate in the animate stage and stand still for their setup.
    const bool animate = request != WarpNodeEditModule::kGoToSetup;
    if (warps) warps->setActive(animate);
    if (request != WarpNodeEditModule::kRotationKeyed) {
        module->setMode(animate ? WarpNodeEditModule::kAnimate : WarpNodeEditModule::kSetup);
        if (overlay) overlay->setShown(!animate);
    }
    if (overlay) overlay->useBindPose = !animate;
    canvas.setRecomputeCache(true);
    // A keyed rotation stays in its stage, so the timeline is not rewound and the controls are not
    // touched.
    if (request == WarpNodeEditModule::kRotationKeyed) return;
    const int stage = animate ? WarpNodeEditModule::kAnimate : WarpNodeEditModule::kSetup;
    // The stage is captured by value and the bar is the timer's context, so the call is dropped if
    // the bar is destroyed first.
    QTimer::singleShot(0, this, [this, stage] { followStage(stage); });
}

void WarpNodeEditView::followStage(int stage)
{
    // Regions can be rebound in setup alone; the list and its buttons are disabled while the warp
    // is animated.
    enableControls(stage == WarpNodeEditModule::kSetup);
    host.rewindTimeline();
    placeGizmoAfterNextFrame();
    if (stage == WarpNodeEditModule::kAnimate) addToKnotEditors();
}
