/*
 * Turns a list selection into the names of mesh grid regions to add to the rig. An opening starts
 * with startRender(true), which refills the list from the grid; from there each selection change
 * rebuilds the chosen names, the refusal note and the Add button, then notifies observers. Both
 * buttons stop the canvas drawing before they end the dialog, and the response and names stay
 * readable after it closes.
 */
#include "app/editing/add_region_window.h"

#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "state/engine_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <set>

namespace engine_state = tvk::engine_state;

namespace {

const meshGrid* openGrid()
{
    return engine_state::getGlobalMeshGrid();
}

// A region is in the rig once a rig region bears its name, as the rig adds it.
bool inRig(const std::string& name)
{
    // Without a rig no region counts as present, so none is marked or refused.
    const meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    return rig && rig->getTriPackageByName(name);
}

const char* const kInRigTip = "Already in the rig";

} // namespace

AddRegionWindowController::AddRegionWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("AddRegionWindowController");
    setWindowTitle("Add Regions");
    resize(1000, 700);

    regionListView = new QListWidget(this);
    regionListView->setObjectName("regionListView");
    regionListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    regionListView->setFixedWidth(220);
    // The list comes first because the picture is built on it.
    regionRenderView = new AddRegionRenderView(regionListView, this);
    okBtn = new QPushButton("Add", this);
    okBtn->setObjectName("okBtn");
    okBtn->setDefault(true);
    cancelBtn = new QPushButton("Cancel", this);
    cancelBtn->setObjectName("cancelBtn");
    // Return means Add, never Cancel, also when Add is refused.
    cancelBtn->setAutoDefault(false);
    refusalLabel = new QLabel(this);
    refusalLabel->setObjectName("refusalLabel");
    refusalLabel->setWordWrap(true);
    refusalLabel->hide();

    auto* hint = new QLabel("Pick the regions to add to the rig: click them on the picture (Ctrl-click adds one) "
                            "or select them in the list.",
                            this);
    hint->setWordWrap(true);
    auto* columns = new QHBoxLayout;
    columns->addWidget(regionRenderView, 1);
    columns->addWidget(regionListView);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refusalLabel, 1);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    connect(regionListView, &QListWidget::itemSelectionChanged, this,
            &AddRegionWindowController::tableViewSelectionDidChange);
    connect(okBtn, &QPushButton::clicked, this, &AddRegionWindowController::okClick);
    connect(cancelBtn, &QPushButton::clicked, this, &AddRegionWindowController::cancelClick);
    // Escape or the window's close button.
    connect(this, &QDialog::rejected, this, [this] { regionRenderView->setDrawActive(false); });
}

void AddRegionWindowController::startRender(bool flag)
{
    regionRenderView->setDrawActive(flag);
    if (!flag) return;
    regionRenderView->framePicture();
    // Set before the user can choose, so that leaving by Escape or the close button, which runs
    // neither okClick nor cancelClick, reads as a cancel.
    response = kCancelResponse;
    // Copied before the refill, since tableViewSelectionDidChange rebuilds ret_strings from the
    // rows. Regions are matched by name, so one renamed or gone from the grid loses its selection.
    std::set<std::string> kept(ret_strings.begin(), ret_strings.end());
    {
        // Without this, changes to a half-filled list could reach tableViewSelectionDidChange and
        // its observers. The call after the block does that work once, on the full list.
        const QSignalBlocker quiet(regionListView);
        regionListView->clear();
        if (const meshGrid* grid = openGrid())
            for (const meshGridEntity& region : grid->getGridEntities()) {
                auto* item = new QListWidgetItem(QString::fromStdString(region.getName()), regionListView);
                item->setSizeHint(QSize(200, 32));
                // Kept selected only while it can still be added: the last ones added are in.
                const bool added = inRig(region.getName());
                // With "arm" and "leg" kept and "arm" now in the rig, only "leg" comes back
                // selected. The item must already belong to the list, as setSelected does nothing
                // on one outside it.
                item->setSelected(!added && kept.count(region.getName()) > 0);
                if (added) {
                    item->setForeground(regionListView->palette().color(QPalette::Disabled, QPalette::Text));
                    item->setToolTip(kInRigTip);
                }
            }
    }
    tableViewSelectionDidChange();
}

void AddRegionWindowController::tableViewSelectionDidChange()
{
    ret_strings.clear();
    for (int row = 0; row < regionListView->count(); ++row)
        if (regionListView->item(row)->isSelected()) ret_strings.push_back(regionListView->item(row)->text().toStdString());
    const QString why = refusal();
    refusalLabel->setText(why);
    refusalLabel->setVisible(!why.isEmpty());
    okBtn->setEnabled(!ret_strings.empty() && why.isEmpty());
    // Posted last, so that an observer asking getSelectedMeshes gets the new names.
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE,
                                                                  this);
}

QString AddRegionWindowController::refusal() const
{
    // Asks the rig afresh at each call. With "arm" and "leg" both present the note begins "arm",
    // "leg" are; with one it begins "arm" is. An empty string means nothing stands in the way.
    QStringList present;
    for (const std::string& name : ret_strings)
        if (inRig(name)) present << "\"" + QString::fromStdString(name) + "\"";
    if (present.isEmpty()) return {};
    return present.join(", ") + (present.size() == 1 ? " is" : " are") +
           " in the rig already: a region is added once. Pick regions the rig does not have.";
}

void AddRegionWindowController::okClick()
{
    // The slot is public and can be called without the button, so the disabled state alone does
    // not keep a refused selection out.
    if (!refusal().isEmpty()) return;
    startRender(false);
    response = kAddResponse;
    // This value is neither Accepted nor Rejected, so QDialog emits only finished; the handler on
    // rejected does not run, which is why drawing is stopped above.
    done(kAddResponse);
}

// Leaves ret_strings alone, so a cancelled selection is offered again at the next opening.
void AddRegionWindowController::cancelClick()
{
    startRender(false);
    response = kCancelResponse;
    done(kCancelResponse);
}
