/*
 * Builds the panel of one weighting tool and passes the user's actions on to the canvas. After
 * construction, one of the three create calls must run: it makes the splitter, the bone tree and
 * the tool's controls, which refreshUI() then places. Changes come back as notifications, which
 * queue a rebuild of the tree or refresh the selection and the affected-regions button. The
 * reloading flag separates the two directions: while it is set, changes to the tree are the
 * panel's own and are not sent to the canvas or the visibility store.
 */
#include "app/editing/rig_build_weight_panel.h"

#include "app/canvas/rig_build/rig_build_view.h"
#include "app/controls/disabled_tips.h"
#include "app/editing/editing_hosts.h"
#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_util.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/bone_render_component.h"
#include "render/components/deform_render_component.h"
#include "state/engine_state.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// QSlider holds integers, so a value is kept in hundredths: 0.6 is position 60.
constexpr float kSliderSteps = 100.0f;
// Fixed strength for the smoothing button, as the brush tool has no slider for it.
constexpr float kSmoothInfluence = 0.5f;
constexpr const char* kRigHasNoBones = "The rig has no bones to weight: draw bones first.";

// The format must hold exactly one floating-point conversion, as asprintf reads the argument by
// it.
QString valueText(const char* format, double value)
{
    return QString::asprintf(format, value);
}

} // namespace

// The observers are live before any control exists; refreshUI() and the reload check for that, but
// the group handler uses its buttons directly, so the create call has to follow before a group
// change is posted.
BoneWeightView::BoneWeightView(BoneRenderView* canvas, weightingPanelHost& host, QWidget* parent)
    : QWidget(parent), canvas(canvas), host(host)
{
    auto& centre = tvk::NotificationCenter::defaultCenter();
    centre.addObserver(
        this, [this](const tvk::Notification&) { weightsAssociationChange(); },
        MAIN_NOTIFY_REGION_WEIGHT_ASSOCIATION_CHANGE);
    centre.addObserver(
        this, [this](const tvk::Notification&) { weightGroupBoneSelectionChange(); },
        MAIN_NOTIFY_WEIGHT_GROUP_BONE_SELECTION_CHANGE);
    // The bone list follows the rig as the canvas changes it.
    for (const char* name : {MAIN_NOTIFY_USER_RIG_BONE_CHANGE, MAIN_NOTIFY_USER_RIG_BONE_SELECTION_CHANGE,
                             MAIN_NOTIFY_USER_RIG_NEW_BONE_CHANGE})
        centre.addObserver(
            this, [this](const tvk::Notification&) { reloadData(); }, name);
}

// The observers capture this as a plain pointer, so they must be gone before the panel is. All
// were added under this, and one call removes them.
BoneWeightView::~BoneWeightView()
{
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

// For sliders from makeSlider(). The iteration sliders hold plain counts and are read with
// value().
float BoneWeightView::sliderValue(const QSlider* slider)
{
    return float(slider->value()) / kSliderSteps;
}

// Rounds to the nearest step, so 0.356 becomes 36. Qt clamps the position to the slider's range
// and emits valueChanged if it moved.
void BoneWeightView::setSliderValue(QSlider* slider, float value)
{
    slider->setValue(int(std::lround(value * kSliderSteps)));
}

// Like the other two makers it parents to editView, which initOutlineUI() must have created first.
QLabel* BoneWeightView::makeLabel(const QString& text)
{
    auto* label = new QLabel(text, editView);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QSlider* BoneWeightView::makeSlider(float low, float high, float value)
{
    auto* slider = new QSlider(Qt::Horizontal, editView);
    // The range comes before the value: with Qt's default upper limit of 99, a value of 2.5
    // (position 250) would be cut to 99.
    slider->setRange(int(std::lround(low * kSliderSteps)), int(std::lround(high * kSliderSteps)));
    setSliderValue(slider, value);
    return slider;
}

QPushButton* BoneWeightView::makeButton(const QString& title)
{
    return new QPushButton(title, editView);
}

// Makes the two halves but leaves them out of the splitter until finishOutlineUI(), so the create
// calls can fill editView in between.
void BoneWeightView::initOutlineUI()
{
    splitView = new QSplitter(Qt::Vertical, this);
    splitView->setChildrenCollapsible(false);
    outlineView = new QTreeWidget;
    outlineView->setColumnCount(2);
    outlineView->setHeaderLabels({"Visible", "Bones"});
    // Puts the branches and indentation in the bone name column, leaving column 0 as a plain row
    // of check boxes.
    outlineView->setTreePosition(1);
    outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    outlineView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(outlineView, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!reloading) outlineViewSelectionDidChange();
    });
    connect(outlineView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Filling the tree emits itemChanged as well; without this test each reload would write
        // the visibility back and post a change per row.
        if (reloading || column != 0) return;
        // Visibility is stored by bone name, the same key addRows() reads it with.
        engine_state::setItemVisible("rigBones", item->text(1).toStdString(), item->checkState(0) == Qt::Checked);
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_RIG_VIS_CHANGE, this);
    });
    editView = new QWidget;
    // Built 100 below the top; refreshUI places them.
    titleLabel = makeLabel("");
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    titleLabel->setFont(bold);
}

// The order of adding matters: the tree becomes the upper pane and the controls the lower, as
// sizeSplitOnce() assumes when it sets the sizes.
void BoneWeightView::finishOutlineUI()
{
    splitView->addWidget(outlineView);
    splitView->addWidget(editView);
    splitView->setGeometry(rect());
    split_unsized = true;
    // Does nothing if the panel is not visible yet; the resize and show events then try again.
    sizeSplitOnce();
    connect(splitView, &QSplitter::splitterMoved, this, [this] { refreshUI(); });
}

void BoneWeightView::createCommonControls()
{
    affectedLabel = makeLabel("Affected Regions:");
    affectedBtn = makeButton("All");
    affectedBtn->setFlat(true);
    groupAffectBtn = makeButton("Group Region Assign");
    // Starts disabled, like the cancel button, until weightGroupBoneSelectionChange() finds bones
    // in the canvas's group.
    groupAffectBtn->setEnabled(false);
    for (QPushButton* button : {affectedBtn, groupAffectBtn})
        connect(button, &QPushButton::clicked, this, [this] { host.openAffectedRegions(); });
    cancelGroupAffectBtn = makeButton("Cancel");
    cancelGroupAffectBtn->setEnabled(false);
    connect(cancelGroupAffectBtn, &QPushButton::clicked, this, [this] {
        canvas->clearGroupBones();
        QPointer<BoneWeightView> self(this);
        // The group is cleared at once but announced on the next turn of the event loop, because
        // the panel's own handler disables this button, which is still in the middle of its click.
        QTimer::singleShot(0, this, [self] {
            if (self)
                tvk::NotificationCenter::defaultCenter().postNotificationName(
                    MAIN_NOTIFY_WEIGHT_GROUP_BONE_SELECTION_CHANGE, self.data());
        });
    });
    weightAutoAssignRegionsBtn = makeButton("Auto Region Assign");
    connect(weightAutoAssignRegionsBtn, &QPushButton::clicked, this, &BoneWeightView::autoRegionAssignClick);
}

// The brush circle owns the values and the sliders start from it, with fixed defaults when there
// is none. A value outside a slider's range is clamped on the slider alone, since the setters are
// connected afterwards.
void BoneWeightView::createManualWeightControls()
{
    initOutlineUI();
    mode = kManual;
    titleLabel->setText("Manual Weighting");
    boneWeightCircleRender* circle = canvas->getBoneWeightCircle();
    brushSizeLabel = makeLabel("Radius:");
    brushSizeValue = makeLabel("Value: 0");
    brushSizeSlider = makeSlider(0.1f, 2.5f, circle ? circle->getRadius() : 0.35f);
    brushHardnessLabel = makeLabel("Hardness:");
    brushHardnessValue = makeLabel("Value: 0");
    brushHardnessSlider = makeSlider(0.1f, 2.5f, circle ? circle->getHardness() : 0.1f);
    brushValueLabel = makeLabel("Weight:");
    brushValue = makeLabel("Value: 0");
    brushValueSlider = makeSlider(0.0f, 1.0f, circle ? circle->getStrength() : 1.0f);
    // Ties a slider to one setter of the circle. The circle is asked for anew on each change, not
    // captured, so a replaced or absent one is handled.
    const auto store = [this](void (boneWeightCircleRender::*setter)(float), QSlider* slider) {
        connect(slider, &QSlider::valueChanged, this, [this, setter, slider] {
            if (boneWeightCircleRender* circle = canvas->getBoneWeightCircle())
                (circle->*setter)(sliderValue(slider));
            updateManualWeightControls();
        });
    };
    store(&boneWeightCircleRender::setRadius, brushSizeSlider);
    store(&boneWeightCircleRender::setHardness, brushHardnessSlider);
    store(&boneWeightCircleRender::setStrength, brushValueSlider);
    weightSmoothBtn = makeButton("Smooth Weights");
    connect(weightSmoothBtn, &QPushButton::clicked, this, [this] {
        const std::string bone = canvas->runSmoothWeightsForActiveBone(kSmoothInfluence);
        // An empty name from the canvas is taken to mean that no bone was there to smooth.
        host.tellUser(bone.empty() ? kWeightingNeedsABone : "Smoothed the weights of the bone \"" + bone + "\"");
    });
    createCommonControls();
    finishOutlineUI();
    updateManualWeightControls();
}

void BoneWeightView::createAutoWeightControls()
{
    initOutlineUI();
    mode = kAuto;
    titleLabel->setText("Auto Weighting");
    smoothIterationsLabel = makeLabel("Iterations:");
    smoothIterationsValue = makeLabel("Value: 0");
    // Made without makeSlider() because it counts whole iterations, 0 to 20, not hundredths.
    smoothIterationsSlider = new QSlider(Qt::Horizontal, editView);
    smoothIterationsSlider->setRange(0, 20);
    smoothIterationsSlider->setValue(20);
    influenceLabel = makeLabel("Influence:");
    influenceValue = makeLabel("Value: 0");
    influenceSlider = makeSlider(0.0f, 1.0f, 0.6f);
    brushSizeLabel = makeLabel("Radius:");
    brushSizeValue = makeLabel("Value: 0");
    brushSizeSlider = makeSlider(0.1f, 10.5f, 0.6f);
    // Connected once all three sliders exist and have their values, since the handler reads every
    // one of them whichever moved.
    for (QSlider* slider : {smoothIterationsSlider, influenceSlider, brushSizeSlider})
        connect(slider, &QSlider::valueChanged, this, &BoneWeightView::updateAutoWeightControls);
    autoWeightBtn = makeButton("Apply");
    connect(autoWeightBtn, &QPushButton::clicked, this, &BoneWeightView::autoWeightClicked);
    autoWeightAllBtn = makeButton("Apply to All");
    // Passes over the bone group and the selection; the Apply button is the one that respects
    // them.
    connect(autoWeightAllBtn, &QPushButton::clicked, this, [this] {
        tellWeighted(canvas->runAutoWeightingForAllBones(sliderValue(brushSizeSlider), smoothIterationsSlider->value(),
                                                         sliderValue(influenceSlider)),
                     "by auto weighting", kRigHasNoBones);
    });
    createCommonControls();
    finishOutlineUI();
    // Does more than fill the labels: it gives the selected bone the slider's radius, so opening
    // this panel already sets that bone to 0.6.
    updateAutoWeightControls();
}

// The slider has no value label and no handler; its position is read when the button is clicked.
void BoneWeightView::createSmartWeightControls()
{
    initOutlineUI();
    mode = kSmart;
    titleLabel->setText("Smart Weighting");
    smartSmoothIterationsLabel = makeLabel("Smooth Iterations:");
    smartSmoothIterationsSlider = new QSlider(Qt::Horizontal, editView);
    smartSmoothIterationsSlider->setRange(0, 30);
    smartSmoothIterationsSlider->setValue(20);
    smartWeightAllBtn = makeButton("Apply to All");
    connect(smartWeightAllBtn, &QPushButton::clicked, this, [this] {
        tellWeighted(canvas->runSmartWeightingForAllBones(smartSmoothIterationsSlider->value()), "by smart weighting",
                     kRigHasNoBones);
    });
    createCommonControls();
    finishOutlineUI();
    updateAffectedStatus();
}

// Turns a bottom-up y into Qt's top-down one. In a view 400 high, t is 350, so the radius label at
// t - 50 = 300 with height 15 lands at 400 - 300 - 15 = 85 from the top. A control the tool lacks
// is null and is skipped.
void BoneWeightView::place(QWidget* control, int x, int y, int width, int height)
{
    if (control) control->setGeometry(x, editView->height() - y - height, width, height);
}

void BoneWeightView::refreshUI()
{
    if (!editView) return;
    // Measuring from the view's height cancels out in place(), so the controls keep their distance
    // from the top edge however high the view is.
    const int t = editView->height() - 50;
    // As wide as the panel: the bold titles outgrow a fixed width.
    place(titleLabel, 10, t, std::max(150, editView->width() - 20), 35);
    if (mode == kManual) {
        place(brushSizeLabel, 10, t - 50, 50, 15);
        place(brushSizeValue, 110, t - 65, 90, 15);
        place(brushSizeSlider, 80, t - 55, 100, 20);
        place(brushHardnessLabel, 10, t - 110, 90, 15);
        place(brushHardnessValue, 110, t - 125, 90, 15);
        place(brushHardnessSlider, 80, t - 115, 100, 20);
        place(brushValueLabel, 10, t - 170, 90, 15);
        place(brushValue, 110, t - 190, 90, 15);
        place(brushValueSlider, 80, t - 180, 100, 20);
        place(weightSmoothBtn, 10, t - 230, 150, 22);
        place(affectedLabel, 10, t - 260, 150, 15);
        place(affectedBtn, 120, t - 265, 70, 22);
        place(groupAffectBtn, 10, t - 305, 150, 22);
        place(cancelGroupAffectBtn, 180, t - 305, 70, 22);
        place(weightAutoAssignRegionsBtn, 10, t - 345, 150, 22);
    } else {
        if (mode == kAuto) {
            place(smoothIterationsLabel, 10, t - 50, 90, 15);
            place(smoothIterationsValue, 110, t - 65, 90, 15);
            place(smoothIterationsSlider, 80, t - 55, 100, 20);
            place(influenceLabel, 10, t - 110, 90, 15);
            place(influenceValue, 110, t - 125, 90, 15);
            place(influenceSlider, 80, t - 115, 100, 20);
            place(brushSizeLabel, 10, t - 170, 50, 15);
            place(brushSizeValue, 110, t - 185, 90, 15);
            place(brushSizeSlider, 80, t - 175, 100, 20);
            place(autoWeightBtn, 10, t - 235, 100, 30);
            place(autoWeightAllBtn, 110, t - 235, 100, 30);
        } else {
            // Its label is the longest of the three modes': the slider starts after it.
            place(smartSmoothIterationsLabel, 10, t - 50, 125, 15);
            place(smartSmoothIterationsSlider, 140, t - 55, 100, 20);
            place(smartWeightAllBtn, 10, t - 110, 100, 30);
        }
        place(affectedLabel, 10, t - 300, 150, 15);
        place(affectedBtn, 120, t - 305, 70, 22);
        place(groupAffectBtn, 10, t - 345, 150, 22);
        place(cancelGroupAffectBtn, 180, t - 345, 70, 22);
        place(weightAutoAssignRegionsBtn, 10, t - 375, 150, 22);
    }
    splitView->setGeometry(rect());
    // Each resize and each move of the divider therefore also queues a rebuild of the tree.
    reloadData();
}

// Called from finishOutlineUI() and from the resize and show events; the first call that finds the
// panel visible with a height does the work and clears the flag.
void BoneWeightView::sizeSplitOnce()
{
    // The outline takes the top quarter once the panel is shown at its size; the user's
    // dragging of the divider is kept from then on.
    if (!split_unsized || !isVisible() || height() <= 0) return;
    split_unsized = false;
    // The lower pane gets the remainder, so no pixel is lost in the division: 801 splits into 200
    // and 601.
    splitView->setSizes({height() / 4, height() - height() / 4});
}

void BoneWeightView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshUI();
    sizeSplitOnce();
}

// Covers a panel that got its size before it was shown, when the resize event had to leave the
// split alone.
void BoneWeightView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sizeSplitOnce();
}

// Waits for the event loop, so a call that starts from one of the tree's own signals does not
// delete rows still in use. Calls are not merged: each queues its own rebuild. The selection comes
// second because the rebuild drops it.
void BoneWeightView::reloadData()
{
    QPointer<BoneWeightView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->reloadDataWorker();
        self->updateSelectedBone();
    });
}

// Adds the bone, then its children below it, depth first. Call it with reloading set, as setting
// the text and the check state emits itemChanged.
QTreeWidgetItem* BoneWeightView::addRows(meshBone* bone, QTreeWidgetItem* parent)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outlineView);
    item->setText(1, QString::fromStdString(bone->getName()));
    item->setCheckState(0, engine_state::isItemVisible("rigBones", bone->getName()) ? Qt::Checked : Qt::Unchecked);
    for (meshBone* child : bone->getChildren())
        addRows(child, item);
    return item;
}

// Without a rig the old rows stay. The cache comes from the rig's full list, the tree from walking
// down from the root bone. The cached bone pointers are borrowed from the rig, so they hold no
// longer than its bones do.
void BoneWeightView::reloadDataWorker()
{
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!rig || !outlineView) return;
    reloading = true;
    cached_data.clear();
    for (meshBone* bone : rig->getAllBonesList())
        cached_data.push_back({bone->getName(), bone});
    outlineView->clear();
    if (rig->getRootBone()) addRows(rig->getRootBone(), nullptr);
    reloading = false;
}

// Passes the chosen row to the canvas, finding its bone by name from the root. An empty selection
// is ignored, so clearing the tree does not deselect the canvas's bone.
void BoneWeightView::outlineViewSelectionDidChange()
{
    const QList<QTreeWidgetItem*> rows = outlineView->selectedItems();
    if (rows.isEmpty()) return;
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    meshBone* root = rig ? rig->getRootBone() : nullptr;
    canvas->selectWeightBone(root ? root->findBoneByName(rows.front()->text(1).toStdString()) : nullptr);
}

// The reverse of outlineViewSelectionDidChange(): the canvas's bone picks the row. The flag keeps
// the row change from being sent back to the canvas as a new choice.
void BoneWeightView::updateSelectedBone()
{
    if (!outlineView) return;
    reloading = true;
    boneRenderComponent* selected = canvas->getSelectedBoneRender();
    outlineView->clearSelection();
    if (selected) {
        outlineView->expandAll();
        // Searches column 1, where the names are, through all levels. If several bones share the
        // name, the first row found is taken.
        const QList<QTreeWidgetItem*> found = outlineView->findItems(
            QString::fromStdString(selected->getBone()->getName()), Qt::MatchExactly | Qt::MatchRecursive, 1);
        if (!found.isEmpty()) found.front()->setSelected(true);
    }
    reloading = false;
    updateAffectedStatus();
}

// With no selected bone the button keeps its last text and the canvas's display data is not
// refreshed.
void BoneWeightView::updateAffectedStatus()
{
    boneRenderComponent* selected = canvas->getSelectedBoneRender();
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!selected || !rig || !affectedBtn) return;
    const size_t weighted = meshBoneUtil::getBoneTriPackages(rig, selected->getBone()).size();
    // Compares counts, not members: with 5 triangle packages in the rig, a bone that has 5 reads
    // "All" and one that has 3 reads "Some".
    affectedBtn->setText(weighted == rig->getTriPackages().size() ? "All" : "Some");
    canvas->updateRigDisplayModuleData();
}

// Shows what the circle holds, not the slider positions, to one decimal: 1.27 reads 1.3. Without a
// circle the labels keep their text.
void BoneWeightView::updateManualWeightControls()
{
    if (boneWeightCircleRender* circle = canvas->getBoneWeightCircle()) {
        brushSizeValue->setText(valueText("Value: %.1f", circle->getRadius()));
        brushHardnessValue->setText(valueText("Value: %.1f", circle->getHardness()));
        brushValue->setText(valueText("Value: %.1f", circle->getStrength()));
    }
    updateAffectedStatus();
}

// The radius is applied to the selected bone as the slider moves; the iterations and the influence
// take effect when a weighting button is clicked.
void BoneWeightView::updateAutoWeightControls()
{
    smoothIterationsValue->setText(QString::asprintf("Value: %ld", long(smoothIterationsSlider->value())));
    influenceValue->setText(valueText("Value:  %.1f", sliderValue(influenceSlider)));
    brushSizeValue->setText(valueText("Value:  %.1f", sliderValue(brushSizeSlider)));
    if (boneRenderComponent* selected = canvas->getSelectedBoneRender()) {
        selected->setWeightRadius(sliderValue(brushSizeSlider));
        updateAffectedStatus();
    }
}

// A bone group takes precedence over the active bone. The count returned decides the message, so
// zero reports that a bone is needed.
void BoneWeightView::autoWeightClicked()
{
    const float radius = sliderValue(brushSizeSlider), influence = sliderValue(influenceSlider);
    const int iterations = smoothIterationsSlider->value();
    const int bones = !canvas->areGroupBonesEmpty()
                          ? canvas->runAutoWeightingForBones(canvas->getGroupBones(), radius, iterations, influence)
                          : canvas->runAutoWeightingForActiveBone(radius, iterations, influence);
    tellWeighted(bones, "by auto weighting", kWeightingNeedsABone);
}

// With 1 and "by auto weighting" it says "Weighted 1 bone by auto weighting", with 3 "Weighted 3
// bones by auto weighting"; zero or less gives whenNone alone.
void BoneWeightView::tellWeighted(int bones, const QString& how, const QString& whenNone)
{
    host.tellUser((bones > 0 ? QString("Weighted %1 bone%2 %3").arg(bones).arg(bones == 1 ? "" : "s").arg(how) : whenNone)
                      .toStdString());
}

void BoneWeightView::autoRegionAssignClick()
{
    tvk::ui_bridge::alertRequest request;
    request.message = "Auto Assign Regions";
    request.informativeText = "Auto assign regions for all bones?";
    request.buttons = {"OK", "Cancel"};
    // The answer is compared as an index into the buttons: 0 is "OK", and any other result leaves
    // the regions untouched.
    if (tvk::ui_bridge::runAlert(request) != 0) return;
    const int bones = canvas->autoAssignBoneRegions();
    host.tellUser(bones > 0 ? QString("Assigned each of %1 bone%2 the regions it overlaps")
                                  .arg(bones)
                                  .arg(bones == 1 ? "" : "s")
                                  .toStdString()
                            : kRigHasNoBones);
}

// Refreshes at once and again from the event loop, where the selected row is also matched to the
// canvas. The rows are not rebuilt, as the bones are the same.
void BoneWeightView::weightsAssociationChange()
{
    updateAffectedStatus();
    update();
    QPointer<BoneWeightView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->updateSelectedBone();
        self->update();
    });
}

// While bones are grouped, the two group buttons are on and the tool's main sliders off; an empty
// group reverses both.
void BoneWeightView::weightGroupBoneSelectionChange()
{
    const bool grouping = !canvas->areGroupBonesEmpty();
    groupAffectBtn->setEnabled(grouping);
    cancelGroupAffectBtn->setEnabled(grouping);
    enableMainControls(!grouping);
    // Back to a single bone: gives the selected bone the slider's radius again and refreshes the
    // labels.
    if (!grouping && mode == kAuto) updateAutoWeightControls();
}

// In the auto tool just the iterations slider follows the flag; radius and influence stay usable
// for a group, as do the apply buttons.
void BoneWeightView::enableMainControls(bool flag)
{
    const auto follow = [flag](std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls)
            if (control) control->setEnabled(flag);
    };
    if (mode == kManual) follow({brushSizeSlider, brushHardnessSlider, brushValueSlider});
    if (mode == kAuto) follow({smoothIterationsSlider});
    if (mode == kSmart) follow({smartSmoothIterationsSlider});
}
