// The main window's toolbar: the main-mode button and popover, and each page's controls, with
// what the rig-building page's segments set in the engine and its panels.

#include "app/animate/anim_clip_manager.h"
#include "app/animate/anim_menu_commands.h"
#include "app/animate/knot_editor_holder_view.h"
#include "app/animate/playback_view.h"
#include "app/animate/timeline_view.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/panels/shortcut_tips.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/capture/anim_mocap_window.h"
#include "app/controls/disabled_tips.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/segmented_control.h"
#include "app/controls/toolbar_images.h"
#include "app/editing/add_region_window.h"
#include "app/editing/regions_list_view.h"
#include "app/editing/remesh_window.h"
#include "app/editing/repack_atlas_window.h"
#include "app/editing/rig_build_modes.h"
#include "app/editing/texture_region_edit_view.h"
#include "app/editing/texture_region_poly_view.h"
#include "app/editing/texture_regions_window.h"
#include "app/export/video_post_process_window.h"
#include "app/outline/parts_view.h"
#include "app/outline/rig_build_lists.h"
#include "app/shell/animate_host_adapter.h"
#include "app/shell/app_access.h"
#include "app/shell/app_delegate.h"
#include "app/shell/holder_views.h"
#include "app/shell/main_mode_popover.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/split_view.h"
#include "app/shell/tool_window_commands.h"
#include "document/picture_swap.h"
#include "document/project_files.h"
#include "document/undo_snapshots.h"
#include "foundation/file_util.h"
#include "import/ui/sp_convert_window.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/report.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/grid_atlas.h"
#include "state/project_state.h"
#include "video/ui/imager_packer_window.h"
#include "state/qt/picker_folders.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>

namespace {

namespace engine_state = tvk::engine_state;

// Chooses the branch of insertToolbarItem that builds the control and the rule that sizes its
// holder. A view item is either the spinner, built anew each time, or one of the window's own
// long-lived widgets, borrowed by the toolbar.
enum class itemKind { button, mainModeButton, segmented, view };

// One row describes one possible item. How a row is read depends on its kind: width and height are
// a button's least size and a view's fixed size, while a segmented control takes its height alone
// from here.
struct toolbarItemSpec {
    // Also becomes the object name of the item's action, which is how getToolbarItem finds the
    // item again.
    const char* identifier;
    const char* paletteLabel;
    const char* toolTip;
    itemKind kind;
    int width;
    int height;
    const char* title; // button title; "|"-separated segment labels for a segmented control
    // Read for button items only; the main mode button gets its picture from
    // updateMainModeButtons.
    const char* image;
};

// The tip of what the meshing page's edit modes hold off.
constexpr const char* kFinishMeshEdit = "Finish the mesh edit first: the bar beside the canvas ends it.";

// Identifiers are compared as text. The same string must stand in the table, in the branches of
// insertToolbarItem and in the page builders, or the item is not found or gets no handler.
constexpr const char* kMainMode = "MAIN_APP_TOOLBAR_MAIN_MODE_ID";
constexpr const char* kBoneModeEdit = "MAIN_APP_TOOLBAR_BONE_MODE_EDIT_ID";
constexpr const char* kBoneTransform = "MAIN_APP_TOOLBAR_BONE_TRANSFORM_ID";
constexpr const char* kBoneEdit = "MAIN_APP_TOOLBAR_BONE_EDIT_ID";
constexpr const char* kBoneWeightMode = "MAIN_APP_TOOLBAR_BONE_WEIGHT_MODE_ID";
constexpr const char* kBoneAddRegion = "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID";
constexpr const char* kSpinner = "MAIN_APP_TOOLBAR_SPINNER_ID";
constexpr const char* kTexturePicture = "MAIN_APP_TOOLBAR_TEXTURE_PICTURE_ID";
constexpr const char* kTextureRemesh = "MAIN_APP_TOOLBAR_TEXTURE_REMESH_ID";
constexpr const char* kTextureRemeshSelection = "MAIN_APP_TOOLBAR_TEXTURE_REMESH_SELECTION_ID";

// The order of rows has no effect on the toolbar: each page builder names the items it wants and
// their places. A new button also needs its click connected, either in insertToolbarItem or in its
// page builder.
const toolbarItemSpec kItems[] = {
    {kMainMode, "Main Mode", "Main User Mode", itemKind::mainModeButton, 150, 42, "", ""},
    {kBoneModeEdit, "Bone Mode", "Switch between region and bone editing modes", itemKind::segmented, 300, 32,
     "Region|Bone|Test", ""},
    {kBoneTransform, "Transform", "Transform modes for selected entity", itemKind::segmented, 100, 32,
     "Translate|Rotate|Scale", ""},
    {kBoneEdit, "Bone Edit Operations", "Bone Edit operations", itemKind::segmented, 100, 32, "Create|Select|Weight",
     ""},
    {kBoneWeightMode, "Bone Weighting Operations", "Bone Weighting operations", itemKind::segmented, 100, 32,
     "Manual|Auto|Smart", ""},
    {kBoneAddRegion, "Add region", "Add a new region", itemKind::button, 110, 32, "Add Region",
     "ui-toolbar-add-region.png"},
    {kTexturePicture, "Import Texture Image", "Import a new texture image", itemKind::button,
     170, 48, "Import Image", "ui-toolbar-picture.png"},
    {kTextureRemesh, "Meshing Controls", "Regenerate all the meshes with new parameters", itemKind::button, 170,
     48, "Remesh Texture", "ui-toolbar-remesh.png"},
    {kTextureRemeshSelection, "Meshing Controls", "Regenerate all the meshes with defined boundary regions",
     itemKind::button, 170, 48, "BoundaryRemesh", "ui-toolbar-remesh-selection.png"},
    {kSpinner, "", "", itemKind::view, 32, 32, "", ""},
    {"MAIN_APP_TOOLBAR_PLAYBACK_ID", "Playback Controls", "Playback Controls", itemKind::view, 250, 46, "Playback",
     ""},
    {"MAIN_APP_TOOLBAR_ANIM_CLIP_ID", "Animation Clips", "Animation Clips", itemKind::view, 200, 46,
     "Animation clips", ""},
    {"MAIN_APP_TOOLBAR_EXPORT_ID", "Export", "Export animation to video or game engines", itemKind::button, 100, 48,
     "Export", "ui-toolbar-export.png"},
    {"MAIN_APP_TOOLBAR_GHOSTING_ID", "Ghosting",
     "Overlays the next and previous frames of the animation. Also known as Onion Skinning.", itemKind::button, 115,
     48, "Ghosting", "ui-toolbar-ghosting.png"},
    {"MAIN_APP_TOOLBAR_POST_PROCESS_ID", "Post Process", "Runs Video Post Process Effects on the animation",
     itemKind::button, 135, 48, "Post Process", "ui-toolbar-film.png"},
    {"MAIN_APP_TOOLBAR_ANIM_GRAPH_ID", "Anim Rig Graph", "Displays the Animation Rig Graph for your Character",
     itemKind::button, 160, 48, "Anim Rig Graph", "ui-toolbar-animgraph.png"},
    {"MAIN_APP_TOOLBAR_ANIM_MOCAP_ID", "Mocap Transfer", "Runs the Mocap Transfer Studio", itemKind::button, 160, 48,
     "Mocap Transfer", "ui-toolbar-motion.png"},
    {"MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID", "Make Loop", "Makes the animation loop", itemKind::button, 160, 48,
     "Make Loop", "loop-icon.png"},
};

// The size every button item takes in the toolbar, whatever the button's own frame, while the
// window is wide enough for all of them.
constexpr QSize kButtonItemSize(150, 42);
// On a button item's holder: the button's own least size.
constexpr const char* kButtonItemProperty = "toolbarButtonMinimum";
// The segmented controls have three labels each, and three segments of 96 make 288, which fits in
// the 300 of the holder.
constexpr int kSegmentedItemWidth = 300;
constexpr int kSegmentWidth = 96;

// Searches the table from the top and gives null for an unknown identifier, which makes
// insertToolbarItem add nothing.
const toolbarItemSpec* findItem(const QString& identifier)
{
    for (const toolbarItemSpec& item : kItems)
        if (identifier == item.identifier) return &item;
    return nullptr;
}

// A control held off says why in its tip.
void enableControl(QWidget* control, bool flag, const QString& whyDisabled = QString())
{
    // Callers pass the result of findChild straight in, so a null control is let through and
    // ignored.
    if (control) enableSayingWhy(control, flag, whyDisabled);
}

// A menu at the button's lower left, as the toolbar's pop-up menus open, its items the
// commands given.
struct popupItem {
    // A null title stands for a separator, and its run is then never looked at.
    const char* title;
    std::function<void()> run = nullptr;
};
void popUpMenu(QWidget* button, const QString& title, std::initializer_list<popupItem> items)
{
    QMenu menu(title, button);
    menu.setObjectName("toolbarPopUpMenu");
    menu.setToolTipsVisible(true);
    // Keyed by action, so the choice is matched to its command without comparing titles.
    std::map<QAction*, std::function<void()>> commands;
    for (const popupItem& entry : items) {
        if (!entry.title) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        commands[action] = entry.run;
    }
    // exec waits until the menu closes and gives null when it is dismissed, in which case no
    // command runs. The point at x 0 and y equal to the button's height is its lower left corner,
    // turned into screen coordinates.
    QAction* chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    if (chosen && commands[chosen]) commands[chosen]();
}

} // namespace

QToolButton* MainWindowController::getMainModeBtn() const
{
    return mainModeBtn;
}

QToolButton* MainWindowController::getRemeshBoundaryBtn() const
{
    return remeshBoundaryBtn;
}

segmentedControl* MainWindowController::getBoneModeSegmentControl() const
{
    return boneModeSegmentControl;
}

segmentedControl* MainWindowController::getBoneEditSegmentControl() const
{
    return boneEditSegmentControl;
}

segmentedControl* MainWindowController::getRegionTransformSegment() const
{
    return region_tranform_segment;
}

segmentedControl* MainWindowController::getBoneWeightSegmentControl() const
{
    return boneWeightSegmentControl;
}

// Has to run before the first showMainModePopover, which uses both objects without testing them.
// The controller comes first because the popover is built around it.
void MainWindowController::createPopovers()
{
    mainModePopOverController = new MainModePopOverViewController(this);
    mainModePopover = new popover(mainModePopOverController, this);
}

// Builds the control for one table row, puts it in a holder of fixed size and inserts the holder
// at the index. Index 0 is the main mode button, so page items start at 1; an index of -1 or one
// past the end appends. Pointers such as mainModeBtn and boneModeSegmentControl are set here, so
// the code using them depends on the item having been inserted. An unknown identifier gives null
// and changes nothing.
QAction* MainWindowController::insertToolbarItem(const QString& identifier, int index)
{
    const toolbarItemSpec* spec = findItem(identifier);
    if (!spec) return nullptr;
    QWidget* control = nullptr;
    switch (spec->kind) {
    case itemKind::mainModeButton: {
        auto* button = new QToolButton;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(32, 32));
        QFont bold = button->font();
        bold.setBold(true);
        bold.setPixelSize(15);
        button->setFont(bold);
        connect(button, &QToolButton::clicked, this, &MainWindowController::mainModeBtnClick);
        // Stored before updateMainModeButtons runs at the end of this method, since that fills in
        // the title and picture through this pointer.
        mainModeBtn = button;
        control = button;
        break;
    }
    case itemKind::button: {
        auto* button = new QToolButton;
        button->setText(spec->title);
        button->setIcon(toolbarImage(spec->image));
        button->setIconSize(QSize(28, 28));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A border only while the mouse is over it.
        button->setAutoRaise(true);
        // The picture, loop and ghosting buttons match none of these branches. Their clicks are
        // connected by createTextureToolBar and createRigToolBar once the items are in the bar.
        if (identifier == "MAIN_APP_TOOLBAR_EXPORT_ID") {
            connect(button, &QToolButton::clicked, this, &MainWindowController::exportBtnClick);
        } else if (identifier == "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID") {
            connect(button, &QToolButton::clicked, this, [] { showAnimLayoutDialog(true); });
        } else if (identifier == "MAIN_APP_TOOLBAR_POST_PROCESS_ID") {
            connect(button, &QToolButton::clicked, this, [] { showVideoPostProcess(true); });
        } else if (identifier == "MAIN_APP_TOOLBAR_ANIM_MOCAP_ID") {
            connect(button, &QToolButton::clicked, this, [] { showAnimMocapDialog(true, false); });
        } else if (identifier == kBoneAddRegion) {
            connect(button, &QToolButton::clicked, this, &MainWindowController::addRegionBtnClick);
        } else if (identifier == kTextureRemesh) {
            connect(button, &QToolButton::clicked, this, &MainWindowController::remeshBtnClick);
        } else if (identifier == kTextureRemeshSelection) {
            // Pushed on until the boundary bar ends the mode.
            button->setCheckable(true);
            // The button has already toggled when the click arrives, so on tells its new state and
            // only switching it on starts the boundary mode. restoreNormalTextureMeshMode clears
            // the check when the mode ends.
            connect(button, &QToolButton::clicked, this, [this](bool on) {
                if (on) remeshSelectionBtnClick();
            });
            remeshBoundaryBtn = button;
        }
        control = button;
        break;
    }
    case itemKind::segmented: {
        auto* segments = new segmentedControl(QString(spec->title).split('|'), kSegmentWidth, spec->height,
                                              identifier != kBoneModeEdit);
        if (identifier == kBoneModeEdit) {
            // In each branch the first segment is selected before the signal is connected, so
            // building the control cannot run its handler.
            segments->setSelectedSegment(0);
            connect(segments, &segmentedControl::segmentChosen, this, [this, segments] { boneModeSelect(segments); });
            boneModeSegmentControl = segments;
            // Test starts held off, with the reason in its tip, because a new control knows
            // nothing yet of the rig's regions and bones.
            enableSegmentSayingWhy(segments, 2, false, kRigTestNeedsRegionsAndBones);
        } else if (identifier == kBoneTransform) {
            // Transform modes count from 1 and segments from 0: mode 1 shows as segment 0,
            // Translate, and mode 3 as segment 2, Scale. transformBoneRegion adds the 1 back.
            segments->setSelectedSegment(bone_render_view->getTransformMode() - 1);
            connect(segments, &segmentedControl::segmentChosen, this,
                    [this, segments] { transformBoneRegion(segments); });
            region_tranform_segment = segments;
        } else if (identifier == kBoneEdit) {
            segments->setSelectedSegment(1);
            connect(segments, &segmentedControl::segmentChosen, this, [this, segments] { boneEditMode(segments); });
            boneEditSegmentControl = segments;
            // Weight starts held off; setEnableBoneWeightMode switches this same segment on and
            // off later.
            enableSegmentSayingWhy(segments, 2, false, kWeightingNeedsABone);
        } else {
            // Segment 1 is Auto, which agrees with the weight style boneEditMode sets just before
            // it inserts this control. Change the two together.
            segments->setSelectedSegment(1);
            connect(segments, &segmentedControl::segmentChosen, this, [this, segments] { boneWeightMode(segments); });
            boneWeightSegmentControl = segments;
        }
        control = segments;
        break;
    }
    case itemKind::view:
        if (identifier == kSpinner) {
            control = new QWidget;
            auto* spinner = new QProgressBar(control);
            spinner->setObjectName("toolbarSpinner");
            // An equal minimum and maximum make a Qt progress bar run as a busy indicator without
            // a percentage.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            // Centres the bar in the 32 by 32 item: 4 + 24 + 4 across and 12 + 8 + 12 down.
            spinner->setGeometry(4, 12, 24, 8);
            // The spinner is rebuilt with its page, so it takes up the current progress state
            // instead of starting hidden.
            spinner->setVisible(getProgressIndicatorShown());
        } else if (identifier == "MAIN_APP_TOOLBAR_PLAYBACK_ID") {
            // The window's own widget, not a new one. It was hidden when removeToolbarItemsFrom
            // took it back, so it has to be shown again.
            control = playback_view;
            control->show();
        } else {
            anim_clip_view_controller->updateUI();
            control = anim_clip_view_controller;
            control->show();
        }
        control->setFixedSize(spec->width, spec->height);
        break;
    }

    control->setToolTip(spec->toolTip);
    enableControl(control, true);
    // Read back after enableControl has handled the tip, so the action below carries the same text
    // as the control.
    const QString toolTip = control->toolTip();

    // Every button item takes the same room; a segmented one its fixed width at its own height.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the control to the layout makes the holder its parent. removeToolbarItemsFrom relies
    // on this to recognise the playback bar and the clip picker.
    layout->addWidget(control, 0, Qt::AlignCenter);
    if (spec->kind == itemKind::button || spec->kind == itemKind::mainModeButton) {
        // The least size is cut to the common item size: Ghosting, 115 by 48 in the table, gets
        // 115 by 42, and Import Image, 170 by 48, gets 150 by 42.
        qobject_cast<QToolButton*>(control)->setMinimumSize(QSize(spec->width, spec->height).boundedTo(kButtonItemSize));
        qobject_cast<QToolButton*>(control)->setMaximumSize(kButtonItemSize);
        holder->setFixedSize(kButtonItemSize);
        // The uncut table size is kept here for fitToolbarItems. Having this property is also what
        // marks a holder as one whose width may change.
        holder->setProperty(kButtonItemProperty, QSize(spec->width, spec->height));
    } else if (spec->kind == itemKind::segmented) {
        holder->setFixedSize(kSegmentedItemWidth, control->height());
    } else {
        holder->setFixedSize(control->size());
    }

    const QList<QAction*> items = mainToolBar->actions();
    // A null action makes insertWidget append. With two items in the bar, index 1 inserts before
    // the second, while 2 or -1 adds at the end.
    QAction* before = index >= 0 && index < items.size() ? items[index] : nullptr;
    QAction* item = mainToolBar->insertWidget(before, holder);
    item->setObjectName(identifier);
    item->setText(QString());
    item->setIconText(spec->paletteLabel);
    item->setToolTip(toolTip);

    // The mode button gets its title before the widths are shared out, because fitToolbarItems
    // measures what each button shows.
    if (spec->kind == itemKind::mainModeButton) updateMainModeButtons();
    fitToolbarItems();
    // Laid out now: the toolbar keeps a new item hidden until its layout runs, and the layout
    // request of items replaced while a sheet was open (the meshing page rebuilt under the
    // remesh sheet) was never served, leaving the page with its mode button alone.
    mainToolBar->layout()->activate();
    return item;
}

// Shares the toolbar's width among the button items. It first takes off the margins, the spacing
// and the fixed widths of the other items, then tries three forms from widest to narrowest and
// keeps the first that fits. It runs after each insertion and, through eventFilter, at each resize
// of the toolbar.
void MainWindowController::fitToolbarItems()
{
    if (!mainToolBar) return;
    QStyle* style = mainToolBar->style();
    const int spacing = style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, mainToolBar);
    // Both ends' margins and frame, the extension button's room and a little to spare.
    int room = mainToolBar->width() - 2 * (style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, mainToolBar) +
                                           style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, mainToolBar)) -
               style->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, mainToolBar);
    struct buttonItem {
        QWidget* holder;
        QToolButton* button;
        QSize ownMinimum;
    };
    std::vector<buttonItem> buttons;
    for (QAction* item : mainToolBar->actions()) {
        QWidget* holder = mainToolBar->widgetForAction(item);
        if (!holder) continue;
        room -= spacing;
        const QVariant own = holder->property(kButtonItemProperty);
        // Only holders carrying the size property hold a button that may shrink. Segmented
        // controls, the spinner and the other views keep their width, which is taken off the room
        // instead.
        auto* button = own.isValid() ? holder->findChild<QToolButton*>() : nullptr;
        if (button)
            buttons.push_back({holder, button, own.toSize()});
        else
            room -= holder->width();
    }
    // Without buttons there is nothing to share, and the division by their number below would be
    // by zero.
    if (buttons.empty()) return;
    // The widest form that lets every item show: the full size; the button's own title and
    // picture, sharing out what room is left; then the picture alone (its tip names it).
    const auto place = [&](int form) {
        int needed = 0;
        for (const buttonItem& each : buttons) {
            // The main mode button always names the page.
            const bool pictureOnly = form == 2 && each.button != mainModeBtn;
            // The style must be set before sizeHint is read, since the hint depends on whether the
            // title is shown.
            each.button->setToolButtonStyle(pictureOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
            // The narrower forms drop the minimum to zero; otherwise the least size from the table
            // would keep a button wider than its shrunken holder.
            each.button->setMinimumSize(form == 0 ? each.ownMinimum.boundedTo(kButtonItemSize) : QSize(0, 0));
            needed += form == 0 ? kButtonItemSize.width()
                                : std::min(each.button->sizeHint().width(), kButtonItemSize.width());
        }
        // The last form is accepted even when it does not fit, so the loop below always ends with
        // the holders sized.
        if (needed > room && form < 2) return false;
        // An example with four buttons and a room of 560: the full form needs 4 * 150 = 600 and
        // fails. If the hints add up to 520, the next form fits and each button gets (560 - 520) /
        // 4 = 10 more, up to 150. The maximum with 0 keeps a last form that is too wide from
        // shrinking buttons below their hints.
        const int share = form == 0 ? 0 : std::max(0, room - needed) / int(buttons.size());
        for (const buttonItem& each : buttons) {
            const int own = form == 0 ? kButtonItemSize.width() : each.button->sizeHint().width();
            each.holder->setFixedSize(std::min(own + share, kButtonItemSize.width()), kButtonItemSize.height());
        }
        return true;
    };
    for (int form = 0; form < 3; ++form)
        if (place(form)) return;
}

// Empties the bar from the index to its end, working on a copy of the action list so that removals
// do not disturb the loop. Index 1 keeps the main mode button, and index 2 also keeps the first
// control of the page.
void MainWindowController::removeToolbarItemsFrom(int index)
{
    QList<QAction*> items = mainToolBar->actions();
    for (qsizetype i = items.size() - 1; i >= index && i >= 0; --i) {
        // The playback bar and clip picker live as long as the window: taken back first.
        for (QWidget* kept : {static_cast<QWidget*>(playback_view), static_cast<QWidget*>(anim_clip_view_controller)})
            if (kept->parentWidget() == mainToolBar->widgetForAction(items[i])) {
                // Hidden and given back to the window while the holder still exists. Left in the
                // holder, the widget would be deleted with it, and the next visit to the animation
                // page would use a dead pointer.
                kept->hide();
                kept->setParent(this);
            }
        // Removing the action deletes its holder and control.
        mainToolBar->removeAction(items[i]);
        items[i]->deleteLater();
    }
}

// Lists the items from left to right, in the order the toolbar holds its actions.
QStringList MainWindowController::getToolbarItemIdentifiers() const
{
    QStringList identifiers;
    for (QAction* item : mainToolBar->actions())
        identifiers << item->objectName();
    return identifiers;
}

QAction* MainWindowController::getToolbarItem(const QString& identifier) const
{
    for (QAction* item : mainToolBar->actions())
        if (item->objectName() == identifier) return item;
    return nullptr;
}

void MainWindowController::enableToolbarItems(bool flag)
{
    // Each holder's direct child is the control itself. Going deeper would also reach the parts
    // inside it, such as the spinner's progress bar, and set their state one by one.
    for (QAction* item : mainToolBar->actions())
        for (QWidget* control : mainToolBar->widgetForAction(item)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            enableControl(control, flag, kFinishMeshEdit);
}

void MainWindowController::createMainModeToolBar()
{
    mainToolBar = new QToolBar(this);
    mainToolBar->setObjectName("mainToolbar");
    mainToolBar->setMovable(false);
    mainToolBar->setFloatable(false);
    mainToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // A narrower window narrows the button items rather than hiding some.
    mainToolBar->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, mainToolBar);
    // The mode button is put in once and stays at index 0, because createModeToolBar clears from
    // index 1.
    insertToolbarItem(kMainMode, 0);
}

// Replaces the page's controls after the main mode has changed. The mode must already be set in
// the engine state, since it alone decides which builder runs; a mode without a builder leaves
// just the mode button.
void MainWindowController::createModeToolBar()
{
    removeToolbarItemsFrom(1);
    switch (engine_state::getMainMode()) {
    case engine_state::MAIN_MODE_TEXTURE:
        createTextureToolBar();
        break;
    case engine_state::MAIN_MODE_BODY_PART:
        createBoneToolBar();
        break;
    case engine_state::MAIN_MODE_FULL_BODY:
        createRigToolBar();
        break;
    default:
        break;
    }
    updateModeMenuStates();
}

void MainWindowController::createTextureToolBar()
{
    insertToolbarItem(kTexturePicture, 1);
    insertToolbarItem(kTextureRemesh, 2);
    insertToolbarItem(kTextureRemeshSelection, 3);
    insertToolbarItem(kSpinner, 4);
    // The button is fetched through its action, so this has to follow the insertion above.
    auto* picture = mainToolBar->widgetForAction(getToolbarItem(kTexturePicture))->findChild<QToolButton*>();
    connect(picture, &QToolButton::clicked, this, [this, picture] {
        popUpMenu(picture, "Import Image...",
                  {{"Import Single Image", [this] { singleImportPictureClick(); }},
                   {"Import Multiple PNGs/Photoshop PSD File using Image Packer",
                    [this] { myToolsMenuMeshImagerPacker(); }},
                   {nullptr},
                   {"Repack Atlas Texture", [this] { repackAtlasClick(); }}});
    });
}

void MainWindowController::singleImportPictureClick()
{
    QFileDialog panel(this, "Pick the new texture image");
    panel.setObjectName("singleImportPicturePanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    if (!importSinglePicture(panel.selectedFiles().front().toStdString())) return;
    tvk::ui_bridge::alertRequest request;
    request.message = "Remesh because you just imported a new texture image?";
    request.buttons = {"Yes", "No"};
    // Buttons count from 0, so only Yes goes on to the remesh sheet. The import stands whatever
    // the answer.
    if (tvk::ui_bridge::runAlert(request) == 0) remeshBtnClick();
}

// Makes a copy of the file the project's picture and returns whether that happened. Without a
// project folder or a grid it returns false silently; a failed copy is reported to the user. Undo
// state, picture name and PSD data are touched only after the copy has succeeded.
bool MainWindowController::importSinglePicture(const std::string& path)
{
    if (engine_state::getProjectPath().empty() || !engine_state::getGlobalMeshGrid()) return false;
    // The picture as it was stays beside the project, for the regions to be found again.
    AppSideUtil::saveReferenceGridImage();
    // The project takes the new picture only once its copy is there.
    const std::string newName = engine_state::makeUniqueCharacterImageName();
    if (!fileCopy(path, engine_state::getProjectPath() + "/" + newName)) {
        tvk::ui_bridge::showErrorAlert("Cannot import the image", "It could not be copied into the project.");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(*texture_render_view->getDrawLock());
        // Pushed while the picture name and regions are still the old ones, so the step records
        // the state before the import. The draw lock keeps the canvas from drawing meanwhile.
        engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    }
    engine_state::setCharacterImageName(newName);
    // The sheet and layer layout kept so far describe the picture being replaced, so they go with
    // it.
    engine_state::removePsdDataFiles();
    texture_render_view->swapNewTexture(newName);
    // Runs after the swap, on the picture the user picked. The empty function takes the progress
    // reports, which are not shown here.
    AppSideUtil::matchRegionsToNewPicture(path, [](float) {});
    refreshRigRenderView();
    tellUser(QString::fromStdString("The project's picture is now " + path + ", copied in as " + newName));
    return true;
}

void MainWindowController::remeshBtnClick()
{
    AppDelegate* delegate = getAppDelegate();
    RemeshWindowController* sheet = delegate ? delegate->getRemeshWindowController() : nullptr;
    if (!sheet) return;
    sheet->setGlobalRemesh(true);
    // Set at each opening because the packer command hands the sheet a path of its own. The value
    // is read from the project now, so callers that drop the PSD data must do so before calling
    // this.
    sheet->setUseLoadLayoutJson(engine_state::getPsdLayoutDataPath(true));
    showAsSheet(sheet, this);
}

void MainWindowController::addRegionBtnClick()
{
    AppDelegate* delegate = getAppDelegate();
    AddRegionWindowController* sheet = delegate ? delegate->getAddRegionWindowController() : nullptr;
    if (!sheet) return;
    // Started before the sheet is shown.
    sheet->startRender(true);
    // One completion per opening.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Closing the sheet in any other way ends here, and the canvas is given no regions.
        if (sheet->getResponse() != AddRegionWindowController::kAddResponse) return;
        bone_render_view->setDelayAddMeshStringsAsDrawn(sheet->getSelectedMeshes());
    }, Qt::SingleShotConnection);
    showAsSheet(sheet, this);
}

// Repacks a copy of the picture together with the grid and rig that refer to it. Either everything
// changes, or the undo step, the changed flag and the copied file are all put back. On success it
// ends by opening the remesh sheet.
void MainWindowController::repackAtlasClick()
{
    AppDelegate* delegate = getAppDelegate();
    RepackAtlasWindowController* dialog = delegate ? delegate->getRepackAtlasWindow() : nullptr;
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    if (!dialog || !grid || !rig || engine_state::getProjectPath().empty()) return;
    // The fields are set up before exec, which returns only once the dialog has closed.
    dialog->initUI();
    dialog->exec();
    if (!dialog->getResponse()) return;

    // The picture is repacked into a copy under a new name; the project takes the copy only
    // once the repack succeeded, so a failure leaves it as it was.
    const std::string newName = engine_state::makeUniqueCharacterImageName();
    const std::string newPath = engine_state::getProjectPath() + "/" + newName;
    // Read before the undo push and the repack, so a failure can restore the value the project
    // had.
    const bool wasChanged = engine_state::getProjectChanged();
    bool repacked = false;
    {
        std::lock_guard<std::mutex> lock(*texture_render_view->getDrawLock());
        // The imports pass true as the last argument; here it is false, and the redo stacks are
        // cleared further down once the repack has succeeded. A failed try therefore leaves redo
        // to the user.
        engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, false);
        bool nameChanged = false;
        // The second call runs only if the copy was made, so the repack works on the new file and
        // never on the project's current picture.
        repacked = fileCopy(engine_state::getCharacterImagePath(nameChanged), newPath) &&
                   AppSideUtil::repackAtlas(newPath, dialog->getImageWidth(), dialog->getImageHeight(), *grid, *rig,
                                            dialog->getPadding(), false);
        if (!repacked) {
            engine_state::discardLastUndoState(engine_state::UNDO_TEXTURE);
            engine_state::setProjectChanged(wasChanged);
            removeFile(newPath);
        }
    }
    // Reported after the lock's block has closed, so the canvas is not held while the user reads
    // the alert.
    if (!repacked) {
        tvk::ui_bridge::showErrorAlert("Cannot repack atlas with these image size settings!", "");
        return;
    }
    engine_state::clearRedoStacks();
    engine_state::setCharacterImageName(newName);
    texture_render_view->swapNewTexture(newName);
    engine_state::removePsdDataFiles();
    // The rig's regions now sample the new picture.
    refreshRigRenderView();
    // Last, because it reads the layout path, which must reflect the removal of the PSD data
    // above.
    remeshBtnClick();
}

void MainWindowController::myToolsMenuSPConvert()
{
    AppDelegate* delegate = getAppDelegate();
    SPConvertWindowController* convert = delegate ? delegate->getSpConvertWindow() : nullptr;
    if (!convert) return;
    // The size is settled before centring, since the move subtracts half of it. With this window
    // at 100, 100 and 1000 by 600, a 400 by 300 dialog lands at 400, 250.
    convert->adjustSize();
    convert->move(geometry().center() - convert->rect().center());
    convert->show();
    // show alone does not bring forward a window that is already open behind others; raising and
    // activating it does.
    convert->raise();
    convert->activateWindow();
}

void MainWindowController::myToolsMenuMeshImagerPacker()
{
    AppDelegate* delegate = getAppDelegate();
    ImagerPackerWindowController* packer = delegate ? delegate->getImagerPackerWindow() : nullptr;
    RemeshWindowController* remesh = delegate ? delegate->getRemeshWindowController() : nullptr;
    if (!packer || !remesh) return;
    // Placed as every window is: first centred over this one, its frame counted, later where
    // the user left it.
    packer->exec();
    const std::string atlas = packer->getLayoutPngFilename();
    const std::string sheet = packer->getLayoutJsonFilename();
    // The import needs both the picture and its sheet. If either name is empty, the command stops
    // with the project untouched.
    if (atlas.empty() || sheet.empty() || engine_state::getProjectPath().empty()) return;

    // The atlas is copied in under a new picture name; the project takes it only once the
    // copy is there, so a failed copy leaves the picture as it was.
    const std::string newName = engine_state::makeUniqueCharacterImageName();
    if (!fileCopy(atlas, engine_state::getProjectPath() + "/" + newName)) {
        tvk::ui_bridge::showErrorAlert("Cannot import the packed image", "It could not be copied into the project.");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(*texture_render_view->getDrawLock());
        engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
    }
    engine_state::setCharacterImageName(newName);
    texture_render_view->swapNewTexture(newName);
    // An atlas of a PSD file's layers keeps its sheet and layer layout beside it; one of loose
    // pictures has none.
    if (!engine_state::importPsdData(sheet, packer->getPsdFilename())) engine_state::removePsdDataFiles();
    remesh->setGlobalRemesh(true);
    // The packer's own sheet is passed on, not the project's stored layout that remeshBtnClick
    // would read. That way the remesh also has frames to follow for loose pictures, which store
    // none.
    remesh->setUseLoadLayoutJson(sheet);
    showAsSheet(remesh, this);
}

// Starts the boundary mode and holds off the toolbar and the regions list, so neither the page nor
// the selection can be changed from there meanwhile. The way back is restoreNormalTextureMeshMode,
// which must undo whatever is added here; the same goes for the two methods below.
void MainWindowController::remeshSelectionBtnClick()
{
    enableToolbarItems(false);
    enableSayingWhy(texture_regions_view, false, kFinishMeshEdit);
    texture_region_edit_holder_view->setTab(kBoundaryRemeshBar);
    texture_render_view->visAllRegionRenders();
    texture_render_view->setMeshMode(TextureGridRenderView::kBoundaryRemesh);
}

void MainWindowController::switchTextureSculptMeshMode()
{
    enableToolbarItems(false);
    enableSayingWhy(texture_regions_view, false, kFinishMeshEdit);
    texture_region_edit_holder_view->setTab(kSculptBar);
    texture_render_view->setMeshMode(TextureGridRenderView::kSculptAdd);
}

void MainWindowController::switchTextureCustomPolyMeshMode(int editMode)
{
    enableToolbarItems(false);
    enableSayingWhy(texture_regions_view, false, kFinishMeshEdit);
    texture_region_edit_holder_view->setTab(kPolyBar);
    // Edit mode 0 is the one that passes true to acceptPolyCustom. The bar is set up before
    // runPolyCustom starts the canvas, so it already matches when drawing begins.
    if (auto* bar = qobject_cast<TextureRegionPolyView*>(texture_region_edit_holder_view->getTabSubview(kPolyBar))) {
        bar->acceptPolyCustom(editMode == 0);
        bar->selectEditTabView(0);
    }
    texture_render_view->runPolyCustom(editMode);
}

void MainWindowController::reloadRegionsDisplayTables()
{
    // The same regions may be listed in the side list and in a separate window. Either can be
    // absent, so each is tested on its own.
    if (texture_regions_view) texture_regions_view->reloadData();
    AppDelegate* delegate = getAppDelegate();
    if (TextureRegionsWindowController* list = delegate ? delegate->getTextureRegionsController() : nullptr)
        list->reloadData();
}

// Ends the boundary, sculpt and polygon modes alike. The work is queued to the window's event
// loop, so the handler that asked for it returns before the bar it came from is switched away.
void MainWindowController::restoreNormalTextureMeshMode()
{
    QMetaObject::invokeMethod(this, [this] {
        enableToolbarItems(true);
        enableSayingWhy(texture_regions_view, true, QString());
        texture_region_edit_holder_view->setTab(kRegionEditBar);
        texture_render_view->setMeshMode(TextureGridRenderView::kSelect);
        texture_render_view->invisAllRegionRenders();
        if (remeshBoundaryBtn) remeshBoundaryBtn->setChecked(false);
        // Posted last, so those who listen find the select mode and the normal bar already in
        // place.
        tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE,
                                                                      this);
    }, Qt::QueuedConnection);
}

void MainWindowController::createBoneToolBar()
{
    insertToolbarItem(kBoneModeEdit, 1);
    insertToolbarItem(kBoneTransform, 2);
    insertToolbarItem(kBoneAddRegion, 3);
    // Region is the segment a new mode control starts with, so the engine is put in the matching
    // mode. The menus are updated afterwards because they follow from it.
    rig_build_modes->setBoneEditMode(BoneRenderView::kRegionRigMode);
    updateRigSwitchMenuStates();
    updateRigMenuStates();
}

void MainWindowController::createRigToolBar()
{
    const char* items[] = {"MAIN_APP_TOOLBAR_PLAYBACK_ID",     "MAIN_APP_TOOLBAR_ANIM_CLIP_ID",
                           "MAIN_APP_TOOLBAR_EXPORT_ID",       "MAIN_APP_TOOLBAR_GHOSTING_ID",
                           "MAIN_APP_TOOLBAR_POST_PROCESS_ID", "MAIN_APP_TOOLBAR_ANIM_GRAPH_ID",
                           "MAIN_APP_TOOLBAR_ANIM_MOCAP_ID",   "MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID",
                           kSpinner};
    // Starts at 1, after the main mode button, and counts up, so the list above is the order on
    // screen. The spinner ends up at 9.
    int index = 1;
    for (const char* identifier : items)
        insertToolbarItem(identifier, index++);
    auto* loop = mainToolBar->widgetForAction(getToolbarItem("MAIN_APP_TOOLBAR_ANIM_MAKE_LOOP_ID"))
                     ->findChild<QToolButton*>();
    connect(loop, &QToolButton::clicked, this, [this, loop] {
        popUpMenu(loop, "Make Animation Loop...",
                  {{"Loop via FK Conversion ( Easy )", [this] { openAnimLoopWindow(*animate_host); }},
                   {"Auto Loop Inference for Game Engine Export ( Easy, Non-destructive )",
                    [this] { myAnimMenuAutoLoop(); }},
                   {"Loop Analysis ( Advanced, Non-destructive )", [this] { myAnimMenuLoopAnalysis(); }},
                   {"Loop Selected Motors", [this] { myAnimMenuLoopSelectedMotors(); }}});
    });
    auto* ghosting = mainToolBar->widgetForAction(getToolbarItem("MAIN_APP_TOOLBAR_GHOSTING_ID"))
                         ->findChild<QToolButton*>();
    connect(ghosting, &QToolButton::clicked, this, [this] { openGhostingWindow(*animate_host); });
}

void MainWindowController::updateMainModeButtons()
{
    if (!mainModeBtn) return;
    static const struct {
        const char* title;
        const char* image;
    } kModes[] = {{"Meshing", "mode-texture.png"}, {"Rig", "mode-rig.png"}, {"Animate", "mode-animate.png"}};
    // The mode serves as an index: 0 is Meshing, 1 Rig and 2 Animate. Any other value leaves the
    // button as it was.
    const int32_t mode = engine_state::getMainMode();
    if (mode < 0 || mode > 2) return;
    mainModeBtn->setText(kModes[mode].title);
    mainModeBtn->setIcon(toolbarImage(kModes[mode].image));
}

void MainWindowController::resetMainModeButton()
{
    // Releases the pressed look.
    if (mainModeBtn) mainModeBtn->setDown(false);
    updateMainModeButtons();
}

void MainWindowController::mainModeBtnClick()
{
    AppSideUtil::setShortcutTipsMode(false, "", "", "");
    const int32_t rigMode = rig_render_view->getRigMode();
    // In these three rig modes the click clears the shortcut tips and then does nothing, so the
    // page cannot be changed through the popover.
    if (rigMode == 101 || rigMode == 104 || rigMode == 107) return;
    tvk::report() << "Main Mode Btn Clicked";
    showMainModePopover(true);
}

void MainWindowController::showMainModePopover(bool flag)
{
    if (!flag) {
        mainModePopover->close();
        updateModeMenuStates();
        return;
    }
    meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
    // The animation page can be chosen only when the rig has a root bone and at least one region
    // package. This is worked out at each opening, as the rig may have changed since the last one;
    // a missing rig counts as not ready.
    mainModePopOverController->getFullBodyBtn()->setEnabled(rig && rig->getRootBone() &&
                                                           !rig->getTriPackages().empty());
    mainModePopover->showRelativeTo(mainModeBtn);
}

// Rebuilds the page's controls for Region, Bone or Test and then switches the engine mode and the
// side panel. It serves both the user's choice and resetBoneEditSegmentControl.
void MainWindowController::boneModeSelect(segmentedControl* control)
{
    // The side panels lie in the opposite order to the segments: Region shows tab 2, Bone tab 1
    // and Test tab 0.
    static const int kSidePanel[] = {2, 1, 0};
    AppSideUtil::setShortcutTipsMode(false, "", "", "");
    const int segment = control->selectedSegment();
    if (segment < 0 || segment > 2) return;
    // Clearing starts at 2 because item 1 is the very control whose signal may be running this
    // method. Test inserts nothing, so it leaves those first two items alone.
    removeToolbarItemsFrom(2);
    if (segment == 0) {
        insertToolbarItem(kBoneTransform, 2);
        insertToolbarItem(kBoneAddRegion, 3);
    } else if (segment == 1) {
        insertToolbarItem(kBoneEdit, 2);
    }
    // Adding the segment relies on the three rig modes following each other in the order of the
    // labels Region, Bone and Test. The submodes in boneEditMode and the panels in boneWeightMode
    // rest on the same kind of order.
    rig_build_modes->setBoneEditMode(BoneRenderView::kRegionRigMode + segment);
    bone_tab_holder_view->setTab(kSidePanel[segment]);
    bone_tab_holder_view->setVisible(true);
    updateRigSwitchMenuStates();
    updateRigMenuStates();
}

void MainWindowController::boneEditMode(segmentedControl* control)
{
    // Any earlier weighting control goes first, so choosing Weight again does not leave two in the
    // bar. actions returns a copy of the list, so removing inside the loop is allowed.
    for (QAction* item : mainToolBar->actions())
        if (item->objectName() == kBoneWeightMode) {
            mainToolBar->removeAction(item);
            item->deleteLater();
        }
    const int segment = control->selectedSegment();
    if (segment < 0 || segment > 2) return;
    if (segment == 2) {
        // Weighting starts with the automatic tool, as its control shows.
        bone_render_view->setBoneWeightStyle(BoneRenderView::kAutoWeight);
        // -1 appends it behind the Create, Select and Weight control.
        insertToolbarItem(kBoneWeightMode, -1);
    }
    rig_build_modes->setBoneSubmode(BoneRenderView::kAddBones + segment);
    // New bones weight the region chosen in the bones panel.
    if (bone_bone_view) bone_bone_view->enableRegionCreateCombo(segment == 0);
    boneSplitView->adjustSubviews();
    updateRigMenuStates();
}

void MainWindowController::boneWeightMode(segmentedControl* control)
{
    const int segment = control->selectedSegment();
    if (segment >= 0 && segment <= 2) swapBoneSplitView(BoneRenderView::kBrushWeight + segment);
}

void MainWindowController::transformBoneRegion(segmentedControl* control)
{
    const int segment = control->selectedSegment();
    // The reverse of the subtraction made when the control was built: segment 1, Rotate, gives
    // mode 2.
    if (segment >= 0 && segment <= 2) bone_render_view->setTransformMode(segment + 1);
}

void MainWindowController::swapBoneSplitView(int panel)
{
    rig_build_modes->swapBoneSplitView(panel);
    // The panel has just been exchanged, so the split view shares out its space again.
    boneSplitView->adjustSubviews();
}

void MainWindowController::setEnableBoneWeightMode(bool flag)
{
    enableSegmentSayingWhy(boneEditSegmentControl, 2, flag, kWeightingNeedsABone);
}

// Brings the bone tools back to a state that fits the rig after it has changed underneath them. On
// the Bone page this means Select with Weight held off, unless a weighted bone can be picked
// again; on the Region page the controls are rebuilt; Test is left alone.
void MainWindowController::resetBoneEditSegmentControl()
{
    if (!boneModeSegmentControl) return;
    switch (boneModeSegmentControl->selectedSegment()) {
    case 1:
        if (!boneEditSegmentControl) return;
        // Weighting a bone the step kept: the canvas picks it again, so the user sees the
        // weights go back and forth where they were painted.
        if (boneEditSegmentControl->selectedSegment() == 2 && bone_render_view->boneToReselect()) return;
        boneEditSegmentControl->setSelectedSegment(1);
        setEnableBoneWeightMode(false);
        // Called directly so that the submode and toolbar follow the segment set above. It also
        // removes the weighting control.
        boneEditMode(boneEditSegmentControl);
        break;
    case 0:
        // Selecting Region anew runs the whole mode switch, including its side panel and menus.
        boneModeSelect(boneModeSegmentControl);
        break;
    default:
        break;
    }
}

// Holds off editing, export, page changes and clip changes while playback runs. Each line has its
// counterpart in endPlayBackWorker, so a control added here must be added there too, or it stays
// disabled.
void MainWindowController::startPlayBackWorker()
{
    motor_edit_holder_view->enableView(false);
    parts_view->enableView(false);
    for (const char* identifier : {"MAIN_APP_TOOLBAR_EXPORT_ID", "MAIN_APP_TOOLBAR_GHOSTING_ID",
                                   "MAIN_APP_TOOLBAR_POST_PROCESS_ID"})
        if (QAction* item = getToolbarItem(identifier))
            enableControl(mainToolBar->widgetForAction(item)->findChild<QToolButton*>(), false);
    if (mainModeBtn) mainModeBtn->setEnabled(false);
    anim_clip_view_controller->clipBtn->setEnabled(false);
    timeline_view->getKnotHolderView()->disableView(true);
}

// Switches everything on without regard to how it was before playback. A control that was off for
// another reason would need its own check here.
void MainWindowController::endPlayBackWorker()
{
    motor_edit_holder_view->enableView(true);
    parts_view->enableView(true);
    for (const char* identifier : {"MAIN_APP_TOOLBAR_EXPORT_ID", "MAIN_APP_TOOLBAR_GHOSTING_ID",
                                   "MAIN_APP_TOOLBAR_POST_PROCESS_ID"})
        if (QAction* item = getToolbarItem(identifier))
            enableControl(mainToolBar->widgetForAction(item)->findChild<QToolButton*>(), true);
    if (mainModeBtn) mainModeBtn->setEnabled(true);
    anim_clip_view_controller->clipBtn->setEnabled(true);
    timeline_view->getKnotHolderView()->disableView(false);
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainToolBar && event->type() == QEvent::Resize) fitToolbarItems();
    // The event is only observed: the base class decides the result, so the toolbar still handles
    // its own resize.
    return QMainWindow::eventFilter(watched, event);
}
