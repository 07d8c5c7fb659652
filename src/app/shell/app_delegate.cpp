/*
 * Start-up, shutdown and project opening are run from here, and the application's secondary
 * windows are made and looked up. applicationDidFinishLaunching sets the theme and window
 * behaviour, registers the delegate and the interface host, and then builds the auxiliary windows
 * before the main one. Those auxiliary windows live in a controller table keyed by class name,
 * while the preferences, texture and test windows are members made on demand or at start-up.
 * Opening a file and quitting share one path, settleUnsavedChanges, whose false answer stops
 * either.
 */
#include "app/shell/app_delegate.h"

#include "app/animate/anim_clip_manager.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/data_input_window.h"
#include "app/controls/interface_helpers.h"
#include "app/controls/window_escape.h"
#include "app/controls/file_picker_columns.h"
#include "app/controls/window_placement.h"
#include "app/editing/add_region_window.h"
#include "app/editing/lip_sync_window.h"
#include "app/editing/psd_window.h"
#include "app/editing/remesh_window.h"
#include "app/editing/repack_atlas_window.h"
#include "app/editing/sprite_size_window.h"
#include "app/editing/sprite_swap_window.h"
#include "app/editing/swap_image_window.h"
#include "app/editing/texture_grid_window.h"
#include "app/editing/texture_regions_window.h"
#include "app/export/export_json_window.h"
#include "app/export/export_video_window.h"
#include "app/motors/anim_loop_motor_window.h"
#include "app/motors/convert_fk_window.h"
#include "app/motors/curve_import_window.h"
#include "app/motors/deform_motor_window.h"
#include "app/motors/force_field_windows.h"
#include "app/motors/guide_install_window.h"
#include "app/motors/motor_install_window.h"
#include "app/motors/path_transfer_windows.h"
#include "app/shell/app_access.h"
#include "app/shell/app_interface_host.h"
#include "app/shell/create_project_window.h"
#include "app/shell/main_window_controller.h"
#include "app/shell/preferences_window.h"
#include "app/shell/restore_previous_window.h"
#include "app/shell/test_window_controller.h"
#include "app/start/create_project_psd_window.h"
#include "app/start/mesh_project_window.h"
#include "app/start/splash_screen.h"
#include "app/start/start_screen_window.h"
#include "document/app_preferences.h"
#include "document/ui_bridge_edits.h"
#include "import/ui/sp_convert_window.h"
#include "platform/qt/window_colormaps.h"
#include "platform/ui_bridge.h"
#include "platform/report.h"
#include "platform/version.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "video/ui/imager_packer_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>

#include <filesystem>

void AppHelper::HelperApplyTheme()
{
    // The style goes on before the palette, since changing the application style can reset the
    // palette.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The same family as the widget toolkit's own dark theme.
    const QColor window(53, 53, 53), base(25, 25, 25), text(235, 235, 235), highlight(42, 130, 218);
    QPalette palette;
    // setColor without a group sets the role for the active, inactive and disabled groups alike,
    // so the disabled colours further down have to come after these lines.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, highlight);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    // Bevels and shades from the dark ground. The style etches disabled text with the light
    // shade; a white one made disabled menu items look brighter than enabled ones.
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(66, 66, 66));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(30, 30, 30));
    palette.setColor(QPalette::Shadow, QColor(15, 15, 15));
    // Alpha 0 makes the disabled light shade fully transparent, so the etched copy of disabled
    // text does not show.
    palette.setColor(QPalette::Disabled, QPalette::Light, QColor(0, 0, 0, 0));
    // Disabled text drops from 235 to 120 grey, still readable against the window's 53.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    QApplication::setPalette(palette);
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    // Both globals are cleared only if they still point here, so a delegate that has been replaced
    // does not remove its successor. This runs before the members are destroyed, so the interface
    // host is unregistered while it still exists.
    if (tvk::ui_bridge::getInterfaceHost() == interfaceHost.get())
        tvk::ui_bridge::setInterfaceHost(nullptr);
    if (getAppDelegate() == this) setAppDelegate(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The theme is in place before the first window is built further down.
    AppHelper::HelperApplyTheme();
    keepWindowsOnScreen();
    closeWindowsWithEscape();
    keyboardFollowsWindows();
    fitFilePickerColumns();
    tvk::qt::giveEachWindowItsOwnColormap();
    // From here on getAppDelegate answers this object: openFile stops storing paths for later, and
    // code run by the windows made below can reach the application.
    setAppDelegate(this);
    interfaceHost = std::make_unique<qtInterfaceHost>();
    // The bridge gets a bare pointer while this object keeps ownership, which is why the
    // destructor has to withdraw it.
    tvk::ui_bridge::setInterfaceHost(interfaceHost.get());
    loadAppPreferences();
    tvk::ui_bridge::registerHotKeyActions();
    loadUtilWindows();
    showMainWindow();
}

void AppDelegate::loadUtilWindows()
{
    // The controllers are registered before they are created, and the check for missing ones
    // follows both. A missing window is reported but does not stop start-up; its getter below then
    // has nothing to cast.
    registerAuxiliaryControllers(controllers);
    controllers.createControllers();
    // Every slot has its window; a factory that made none is named.
    for (const std::string& name : controllers.getMissingControllers())
        tvk::reportError() << "AppDelegate::loadUtilWindows() - ERROR! No window for " << name;
    loadPreferencesUI();
}

void AppDelegate::loadPreferencesUI()
{
    if (!preferencesWindow) preferencesWindow = std::make_unique<PreferencesWindowController>();
}

void AppDelegate::showPreferencesWindow()
{
    // Does nothing until loadPreferencesUI has made the window; it is not made here.
    if (!preferencesWindow) return;
    preferencesWindow->show();
    preferencesWindow->raise();
    preferencesWindow->activateWindow();
}

QPoint AppDelegate::toolWindowPlace(const QWidget& toolWindow) const
{
    // Without a main window to measure against, the place is the origin.
    if (!mainWindow) return QPoint(0, 0);
    // QRect::right() is left plus width minus 1. A main window at x 100 and 1000 wide has its
    // right at 1099, so a tool window 300 wide goes to x 799 less kToolWindowInset, inside the
    // main window's right edge.
    const QRect main = mainWindow->frameGeometry();
    return QPoint(main.right() - toolWindow.frameGeometry().width() - kToolWindowInset, main.top() + kToolWindowTop);
}

void AppDelegate::showWindowTextureGrid()
{
    // Made at the first request and kept, so later requests show the same window again.
    if (!windowTextureGrid) windowTextureGrid = std::make_unique<TextureGridWindowController>();
    showToolWindowOnScreen(windowTextureGrid.get(), toolWindowPlace(*windowTextureGrid));
}

void AppDelegate::showWindowRegionsList()
{
    if (!windowRegionsList)
        windowRegionsList =
            std::make_unique<TextureRegionsWindowController>([this]() -> TextureGridRenderView* {
                // Looked up at each call rather than captured, because the regions list can be
                // made before the texture grid window exists.
                return windowTextureGrid ? windowTextureGrid->getRenderView() : nullptr;
            });
    // Left of the texture grid window whose canvas shows the region picked.
    QPoint place = toolWindowPlace(*windowRegionsList);
    // The list lines up with the top of the grid window. A grid at x 900 and a list 250 wide give
    // x 650 less kToolWindowGap. A grid that is hidden or not yet made leaves the usual tool
    // window place.
    if (windowTextureGrid && windowTextureGrid->isVisible())
        place = windowTextureGrid->frameGeometry().topLeft() -
                QPoint(windowRegionsList->frameGeometry().width() + kToolWindowGap, 0);
    showToolWindowOnScreen(windowRegionsList.get(), place);
}

void AppDelegate::showWindowTest()
{
    if (!window_test)
        window_test = std::make_unique<TestWindowController>();
    window_test->show();
    window_test->raise();
}

// This getter and those below look a window up by class name and cast it. qobject_cast turns null
// or an object of another class into null, so callers must check the answer. The cast needs the
// complete class, which is why each window's header is included above.
RestorePreviousWindowController* AppDelegate::getRestorePreviousWindowController() const
{
    return qobject_cast<RestorePreviousWindowController*>(controllers.getController("RestorePreviousWindowController"));
}

DataInputWindowController* AppDelegate::getDataInputWindow() const
{
    return qobject_cast<DataInputWindowController*>(controllers.getController("DataInputWindowController"));
}

MotorInstallWindowController* AppDelegate::getMotorInstallWindowController() const
{
    return qobject_cast<MotorInstallWindowController*>(controllers.getController("MotorInstallWindowController"));
}

// The method name says Install, but the class and the key are DeformMotorWindowController.
DeformMotorWindowController* AppDelegate::getDeformMotorInstallWindowController() const
{
    return qobject_cast<DeformMotorWindowController*>(controllers.getController("DeformMotorWindowController"));
}

ConvertFKViewController* AppDelegate::getConvertFKWindowController() const
{
    return qobject_cast<ConvertFKViewController*>(controllers.getController("ConvertFKViewController"));
}

CurveImportWIndowController* AppDelegate::getCurveImportWindow() const
{
    return qobject_cast<CurveImportWIndowController*>(controllers.getController("CurveImportWIndowController"));
}

FieldInstallMotorWindowController* AppDelegate::getFieldInstallWindow() const
{
    return qobject_cast<FieldInstallMotorWindowController*>(
        controllers.getController("FieldInstallMotorWindowController"));
}

FieldAssignWindowController* AppDelegate::getFieldAssignWindow() const
{
    return qobject_cast<FieldAssignWindowController*>(controllers.getController("FieldAssignWindowController"));
}

GuideInstallWindowController* AppDelegate::getGuideInstallWindowController() const
{
    return qobject_cast<GuideInstallWindowController*>(controllers.getController("GuideInstallWindowController"));
}

AnimLoopMotorWindowController* AppDelegate::getAnimLoopMotorWindow() const
{
    return qobject_cast<AnimLoopMotorWindowController*>(controllers.getController("AnimLoopMotorWindowController"));
}

// Answers the parts transfer window, although the method speaks of paths; the key follows the
// class name.
PartsTransferWindowController* AppDelegate::getPathTransferWindowController() const
{
    return qobject_cast<PartsTransferWindowController*>(controllers.getController("PartsTransferWindowController"));
}

PathBonesListWindowController* AppDelegate::getPathBonesMotorWindow() const
{
    return qobject_cast<PathBonesListWindowController*>(controllers.getController("PathBonesListWindowController"));
}

RemeshWindowController* AppDelegate::getRemeshWindowController() const
{
    return qobject_cast<RemeshWindowController*>(controllers.getController("RemeshWindowController"));
}

ExportVideoWindowController* AppDelegate::getExportVideoWindowController() const
{
    return qobject_cast<ExportVideoWindowController*>(controllers.getController("ExportVideoWindowController"));
}

AddRegionWindowController* AppDelegate::getAddRegionWindowController() const
{
    return qobject_cast<AddRegionWindowController*>(controllers.getController("AddRegionWindowController"));
}

SwapImageWindowController* AppDelegate::getSwapImageWindowController() const
{
    return qobject_cast<SwapImageWindowController*>(controllers.getController("SwapImageWindowController"));
}

SpriteSwapWindowController* AppDelegate::getSpriteSwapWindowController() const
{
    return qobject_cast<SpriteSwapWindowController*>(controllers.getController("SpriteSwapWindowController"));
}

// The lower-case w in the key matches the class name, so it has to stay while the class is spelled
// that way.
LipSyncwindowController* AppDelegate::getLipSyncWindow() const
{
    return qobject_cast<LipSyncwindowController*>(controllers.getController("LipSyncwindowController"));
}

SpriteSizeWindowController* AppDelegate::getSpriteAutoSizeWindow() const
{
    return qobject_cast<SpriteSizeWindowController*>(controllers.getController("SpriteSizeWindowController"));
}

ExportJSONWindowController* AppDelegate::getExportJSONWindowController() const
{
    return qobject_cast<ExportJSONWindowController*>(controllers.getController("ExportJSONWindowController"));
}

RepackAtlasWindowController* AppDelegate::getRepackAtlasWindow() const
{
    return qobject_cast<RepackAtlasWindowController*>(controllers.getController("RepackAtlasWindowController"));
}

ImagerPackerWindowController* AppDelegate::getImagerPackerWindow() const
{
    return qobject_cast<ImagerPackerWindowController*>(controllers.getController("ImagerPackerWindowController"));
}

SPConvertWindowController* AppDelegate::getSpConvertWindow() const
{
    return qobject_cast<SPConvertWindowController*>(controllers.getController("SPConvertWindowController"));
}

AnimClipManagerWindowController* AppDelegate::getAnimClipManagerWindowController() const
{
    return qobject_cast<AnimClipManagerWindowController*>(controllers.getController("AnimClipManagerWindowController"));
}

CreateProjectWindowController* AppDelegate::getCreateProjectWindowController() const
{
    return qobject_cast<CreateProjectWindowController*>(controllers.getController("CreateProjectWindowController"));
}

CreateProjectPSDWindowController* AppDelegate::getCreateProjectPSDWindowController() const
{
    return qobject_cast<CreateProjectPSDWindowController*>(controllers.getController("CreateProjectPSDWindowController"));
}

PSDWindowController* AppDelegate::getPSDWindow() const
{
    return qobject_cast<PSDWindowController*>(controllers.getController("PSDWindowController"));
}

SplashScreenGLController* AppDelegate::getSplashScreenWindow() const
{
    return qobject_cast<SplashScreenGLController*>(controllers.getController("SplashScreenGLController"));
}

StartScreenWindowController* AppDelegate::getStartScreenWindowController() const
{
    return qobject_cast<StartScreenWindowController*>(controllers.getController("StartScreenWindowController"));
}

MeshProjectCreateGLWindowController* AppDelegate::getMeshProjectCreateGLWindow() const
{
    return qobject_cast<MeshProjectCreateGLWindowController*>(
        controllers.getController("MeshProjectCreateGLWindowController"));
}

void AppDelegate::showMainWindow()
{
    // The window is made once. Later calls show the existing one, bring it to the front and give
    // it the focus.
    if (!mainWindow) mainWindow = std::make_unique<MainWindowController>();
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}

bool AppDelegate::openFile(const std::string& path)
{
    // A request that arrives before start-up has registered the delegate is stored as the start
    // file path, and false tells the caller that nothing was opened yet.
    if (!getAppDelegate()) {
        setStartFilePath(path);
        return false;
    }
    if (!mainWindow) return false;
    RigRenderView* canvas = mainWindow->getRigRenderView();
    // In full body mode a request is refused while the canvas is playing back, before the user is
    // asked anything.
    if (tvk::engine_state::getMainMode() == tvk::engine_state::MAIN_MODE_FULL_BODY && canvas &&
        canvas->getShouldPlayback())
        return false;
    tvk::report() << "Appdelegate::openFile() - Trying to save out current changes if required";
    // Cancel, or a save that fails, leaves the current project open and the new one untouched.
    if (!settleUnsavedChanges()) return false;
    // A project opened while the start screen is up closes it; with a project open, closing
    // the start screen no longer means quitting.
    if (mainWindow->loadProjectFromPath(path, false) && !mainWindow->getAllowMenus())
        if (SplashScreenGLController* splash = getSplashScreenWindow())
            QMetaObject::invokeMethod(
                splash,
                [splash] {
                    // Runs from the event loop after openFile has returned, and Qt drops the call
                    // if the splash window is destroyed first. The count is set before closing so
                    // that closeOutWindow runs with it in place.
                    splash->setDismissCnt(1);
                    splash->closeOutWindow();
                },
                Qt::QueuedConnection);
    return true;
}

// Makes the first argument absolute against the current folder and folds dots in the text alone,
// without following symbolic links: started in /work, ../rigs/./cat becomes /rigs/cat.
std::string AppDelegate::commandLineProjectFolder(int argc, char** argv)
{
    // The first entry is the program itself, so fewer than two means no folder was named, and the
    // answer is empty.
    if (argc < 2) return {};
    // The bytes themselves: a QString would put a replacement mark in place of each byte that
    // is not UTF-8, naming another folder.
    return std::filesystem::absolute(std::filesystem::path(argv[1])).lexically_normal().string();
}

bool AppDelegate::applicationShouldTerminate()
{
    // True lets the application quit; false keeps it running, after Cancel or a failed save.
    return settleUnsavedChanges();
}

bool AppDelegate::settleUnsavedChanges()
{
    // Comes before the question, because a value still being typed into a cell has to reach the
    // project before its changed flag is read.
    commitCellBeingEdited();
    switch (askAboutUnsavedChanges()) {
    case unsavedChangesAnswer::cancel:
        return false;
    case unsavedChangesAnswer::save:
        // With a main window the save's own result decides, so a failed save counts like Cancel
        // and the changes stay in memory. Without one there is nothing to save through, and the
        // caller goes on.
        return !mainWindow || mainWindow->tryToSaveProject();
    case unsavedChangesAnswer::dontSave:
        return true;
    }
    // Each of the three answers returns inside the switch; this covers a value outside the
    // enumeration.
    return true;
}

unsavedChangesAnswer AppDelegate::askAboutUnsavedChanges()
{
    // No alert is shown when nothing has changed or no project path is set. Both cases count as
    // not saving, so the caller goes on at once.
    if (!tvk::engine_state::getProjectChanged() || tvk::engine_state::getProjectPath().empty())
        return unsavedChangesAnswer::dontSave;
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::warning;
    request.message = "Do you want to save the changes made to the project?";
    request.informativeText = "Your changes will be lost if you don't save them.";
    // The order matters: the switch below reads the answer as an index into this list, 0 for Save
    // and 1 for Don't Save.
    request.buttons = {"Save", "Don't Save", "Cancel"};
    switch (tvk::ui_bridge::runAlert(request)) {
    case 0:
        return unsavedChangesAnswer::save;
    case 1:
        return unsavedChangesAnswer::dontSave;
    // Index 2 is Cancel, and any other answer is treated the same way, so an unexpected result
    // neither saves nor discards the changes.
    default:
        return unsavedChangesAnswer::cancel;
    }
}

void AppDelegate::aboutAction()
{
    tvk::report() << "Showing about...";
    // The parent is null before the main window exists, which QMessageBox accepts. Passing both
    // texts to one arg() call replaces the two marks in a single pass, so a percent sign in the
    // program name is not taken for a mark.
    QMessageBox::about(mainWindow.get(), QString::fromUtf8(tvk::programName()),
                       QStringLiteral("%1 %2").arg(QString::fromUtf8(tvk::programName()),
                                                   QString::fromUtf8(tvk::versionString())));
}
