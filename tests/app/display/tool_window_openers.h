#pragma once

// The tool windows as the user opens them from the main window: the page shown from the Edit
// menu, then the menu items, toolbar buttons and other controls clicked one after another. The
// clicks go through controlClicks, so that the same road is made with synthetic events in this
// process, or noted here to be made again with the real pointer on the program started alone.

#include "app/app_test_support.h"
#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/segmented_control.h"
#include "app/outline/rig_build_lists.h"
#include "app/shell/main_window_controller.h"
#include "state/engine_state.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace tvk::test {

// The user's clicks on the program's controls.
class controlClicks {
public:
    virtual ~controlClicks() = default;
    // A left click in the middle of the area of the control (a button's whole rectangle, a menu
    // item's row), in the control's own points.
    virtual void click(QWidget& control, const QRect& area) = 0;
};

// The clicks made here, with synthetic events through the control.
class syntheticClicks : public controlClicks {
public:
    void click(QWidget& control, const QRect& area) override
    {
        QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, area.center());
    }
};

// The menu bar's menu of the path's first title opened with a click, then each submenu of the
// path, and the path's last item clicked.
inline testing::AssertionResult chooseMenuPath(controlClicks& clicks, QMainWindow& window,
                                               const std::vector<std::string>& path)
{
    QMenuBar* bar = window.menuBar();
    QMenu* menu = nullptr;
    for (QAction* candidate : bar->actions())
        if (QString(candidate->text()).remove('&').toStdString() == path.front()) menu = candidate->menu();
    if (!menu) return testing::AssertionFailure() << "no menu " << path.front();
    clicks.click(*bar, bar->actionGeometry(menu->menuAction()));
    if (!processEventsUntil([&] { return menu->isVisible(); }))
        return testing::AssertionFailure() << path.front() << " did not open";
    for (auto title = path.begin() + 1; title != path.end(); ++title) {
        QAction* item = nullptr;
        for (QAction* candidate : menu->actions())
            if (QString(candidate->text()).remove('&').toStdString() == *title) item = candidate;
        if (!item) return testing::AssertionFailure() << "no item " << *title;
        if (!item->isEnabled())
            return testing::AssertionFailure() << *title << " is disabled: " << item->toolTip().toStdString();
        clicks.click(*menu, menu->actionGeometry(item));
        if (QMenu* submenu = item->menu()) {
            if (!processEventsUntil([&] { return submenu->isVisible(); }))
                return testing::AssertionFailure() << *title << " did not open";
            menu = submenu;
        }
    }
    return testing::AssertionSuccess();
}

// The main window's page of that name ("Meshing", "Rig", "Animate") picked from the Edit menu,
// shown with its canvas.
inline testing::AssertionResult showPage(controlClicks& clicks, MainWindowController& window, const std::string& page)
{
    namespace engine_state = tvk::engine_state;
    if (testing::AssertionResult chosen = chooseMenuPath(clicks, window, {"Edit", page}); !chosen)
        return chosen;
    const int mode = page == "Meshing" ? engine_state::MAIN_MODE_TEXTURE
                     : page == "Rig"   ? engine_state::MAIN_MODE_BODY_PART
                                       : engine_state::MAIN_MODE_FULL_BODY;
    const QWidget* canvas = mode == engine_state::MAIN_MODE_TEXTURE ? static_cast<QWidget*>(window.getTextureRenderView())
                            : mode == engine_state::MAIN_MODE_BODY_PART ? static_cast<QWidget*>(window.getBoneRenderView())
                                                                        : static_cast<QWidget*>(window.getRigRenderView());
    if (processEventsUntil([&] { return engine_state::getMainMode() == mode && canvas->isVisible(); }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the " << page << " page did not show";
}

// The button clicked once it shows, enabled (work that just ended enables it from the event
// queue).
inline testing::AssertionResult clickButton(controlClicks& clicks, QAbstractButton* button, const char* what)
{
    if (!button) return testing::AssertionFailure() << "no " << what;
    if (!processEventsUntil([&] { return button->isVisible() && button->isEnabled(); }))
        return testing::AssertionFailure() << what << " cannot be clicked: " << button->toolTip().toStdString();
    clicks.click(*button, button->rect());
    return testing::AssertionSuccess();
}

using toolWindowOpener = std::function<testing::AssertionResult(controlClicks&, MainWindowController&)>;

inline toolWindowOpener menuItem(std::vector<std::string> path)
{
    return [path = std::move(path)](controlClicks& clicks, MainWindowController& window) {
        return chooseMenuPath(clicks, window, path);
    };
}

inline toolWindowOpener toolbarButton(const char* identifier)
{
    return [identifier](controlClicks& clicks, MainWindowController& window) {
        QAction* item = window.getToolbarItem(identifier);
        QWidget* shown = item ? window.getMainToolBar()->widgetForAction(item) : nullptr;
        return clickButton(clicks, shown ? shown->findChild<QToolButton*>() : nullptr, identifier);
    };
}

// The toolbar's Export button, then the chooser's button of that object name.
inline toolWindowOpener exportChoice(const char* button)
{
    return [button](controlClicks& clicks, MainWindowController& window) -> testing::AssertionResult {
        if (testing::AssertionResult opened = toolbarButton("MAIN_APP_TOOLBAR_EXPORT_ID")(clicks, window); !opened)
            return opened;
        popover* chooser = window.getExportModePopover();
        if (!processEventsUntil([&] { return chooser->isVisible(); }))
            return testing::AssertionFailure() << "the export chooser did not open";
        return clickButton(clicks, chooser->findChild<QPushButton*>(button), button);
    };
}

// The rig page's Bone mode picked with the toolbar's segment, then its bones list's "Run Rig
// Template".
inline testing::AssertionResult runRigTemplate(controlClicks& clicks, MainWindowController& window)
{
    if (testing::AssertionResult picked =
            clickButton(clicks, window.getBoneModeSegmentControl()->segmentButton(1), "the Bone mode segment");
        !picked)
        return picked;
    return clickButton(clicks, window.getBoneBoneView()->getRigTemplateButton(), "Run Rig Template");
}

// A tool window, the page of the main window it is opened from and what the user does there.
struct toolWindow {
    const char* name;
    const char* title;
    const char* page;
    toolWindowOpener open;
    // Opened where the program places it, beside the canvas, rather than centred.
    bool placedBesideTheCanvas = false;
};

// Every window with a GL view the main window opens.
inline const toolWindow kToolWindows[] = {
    {"texture_grid", "Texture Grid", "Meshing", menuItem({"Tools", "Texture Grid Window"}), true},
    {"add_regions", "Add Regions", "Rig", toolbarButton("MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID")},
    {"rig_template", "Rig Template", "Rig", runRigTemplate},
    {"anim_rig_graph", "Animation Rig Layout Graph", "Animate", toolbarButton("MAIN_APP_TOOLBAR_ANIM_GRAPH_ID")},
    {"region_ordering", "Region Ordering and Event Triggers", "Animate",
     menuItem({"Animate", "Animate Region Ordering/Event Triggers"})},
    {"animation_controllers", "Animation Controllers", "Animate",
     menuItem({"Animate", "Motors/Swaps/Effects", "Animation Controllers"})},
    {"region_node_graph", "Region Node Execution Graph", "Animate",
     menuItem({"Animate", "Motors/Swaps/Effects", "Region Node Execution Graph"})},
    {"particle_fx", "Particle FX", "Animate", menuItem({"Animate", "Motors/Swaps/Effects", "Flow: Advanced Particle FX"})},
    {"compositor", "Animation Compositor", "Animate",
     menuItem({"Animate", "Motors/Swaps/Effects", "Animation Compositor"})},
    {"post_process", "Video Post Process", "Animate", toolbarButton("MAIN_APP_TOOLBAR_POST_PROCESS_ID")},
    {"mocap_transfer", "Mocap Transfer", "Animate", toolbarButton("MAIN_APP_TOOLBAR_ANIM_MOCAP_ID")},
    {"export_to_game_engines", "Export to Game Engines", "Animate", exportChoice("gameEngineExportBtn")},
    {"game_engine_export", "Game Engine Export", "Animate", exportChoice("gameExportToolBtn")},
};

inline void PrintTo(const toolWindow& window, std::ostream* out)
{
    *out << window.name;
}

// A visible window of the application with that title, other than the main window.
inline QWidget* shownWindowTitled(const QString& title)
{
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->isVisible() && candidate->windowTitle() == title &&
            !qobject_cast<MainWindowController*>(candidate))
            return candidate;
    return nullptr;
}

} // namespace tvk::test
