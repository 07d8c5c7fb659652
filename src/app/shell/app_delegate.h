#pragma once

// The root of the desktop application: the start-up sequence, the main window, the auxiliary
// window controllers, and the answers to open-file and quit requests. Every other part of the
// program reaches a window through it (getAppDelegate, app_access.h). Main thread only.
//
// On Linux the platform's open-file request is a project folder given on the command line:
// main hands it to openFile before start-up, which keeps it as the start file; the main
// window opens it at its first activation.

#include "app/shell/controller_registry.h"

#include <memory>
#include <string>

class AnimClipManagerWindowController;
class AnimLoopMotorWindowController;
class ConvertFKViewController;
class CreateProjectWindowController;
class CreateProjectPSDWindowController;
class PSDWindowController;
class CurveImportWIndowController;
class FieldAssignWindowController;
class FieldInstallMotorWindowController;
class GuideInstallWindowController;
class DataInputWindowController;
class MainWindowController;
class MeshProjectCreateGLWindowController;
class MotorInstallWindowController;
class PartsTransferWindowController;
class PathBonesListWindowController;
class DeformMotorWindowController;
class ImagerPackerWindowController;
class SPConvertWindowController;
class PreferencesWindowController;
class QPoint;
class QWidget;
class RemeshWindowController;
class ExportVideoWindowController;
class AddRegionWindowController;
class SwapImageWindowController;
class SpriteSwapWindowController;
class LipSyncwindowController;
class SpriteSizeWindowController;
class ExportJSONWindowController;
class RepackAtlasWindowController;
class RestorePreviousWindowController;
class TestWindowController;
class TextureGridWindowController;
class TextureRegionsWindowController;
class SplashScreenGLController;
class StartScreenWindowController;
namespace tvk::ui_bridge {
class interfaceHost;
}

// The application's theme.
class AppHelper {
public:
    // Fusion with a dark palette, before any window is made.
    static void HelperApplyTheme();
};

// What the user answered when asked about unsaved changes.
enum class unsavedChangesAnswer { save, dontSave, cancel };

class AppDelegate {
public:
    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Theme, every window opened inside its screen (window_placement.h), the global delegate,
    // the bridge, the preferences, the hot keys (defaults, then the stored ones), the auxiliary
    // controllers and the preferences window, then the main window.
    void applicationDidFinishLaunching();
    // Before start-up: kept as the start file, answers false. During playback in the full
    // body mode: refused, false. Otherwise the open project's unsaved changes are saved,
    // dropped or the request cancelled (false), as the user answers; then the folder loads,
    // and the answer is true whether or not it loaded (the load reports its own failure).
    bool openFile(const std::string& path);
    // The project folder named on the command line, once the application object has taken its
    // own options out of argv: absolute, its bytes as the system gave them (a folder's name
    // need not be UTF-8); empty when none was given.
    static std::string commandLineProjectFolder(int argc, char** argv);
    // Quitting, or closing the main window: true to go on. With unsaved changes the user is
    // asked to save them, leave them or cancel; a save that fails cancels.
    bool applicationShouldTerminate();

    void showMainWindow();
    void loadUtilWindows();
    void loadPreferencesUI();
    void showPreferencesWindow();
    // The engine's test window, made on first use.
    void showWindowTest();
    // The texture grid window and the regions list window, each made on first use.
    void showWindowTextureGrid();
    void showWindowRegionsList();
    void aboutAction();

    MainWindowController* getMainWindowController() const { return mainWindow.get(); }
    controllerRegistry& getControllers() { return controllers; }
    PreferencesWindowController* getPreferencesWindowController() const { return preferencesWindow.get(); }
    RestorePreviousWindowController* getRestorePreviousWindowController() const;
    CreateProjectWindowController* getCreateProjectWindowController() const;
    CreateProjectPSDWindowController* getCreateProjectPSDWindowController() const;
    PSDWindowController* getPSDWindow() const;
    DataInputWindowController* getDataInputWindow() const;
    MotorInstallWindowController* getMotorInstallWindowController() const;
    DeformMotorWindowController* getDeformMotorInstallWindowController() const;
    ConvertFKViewController* getConvertFKWindowController() const;
    CurveImportWIndowController* getCurveImportWindow() const;
    FieldInstallMotorWindowController* getFieldInstallWindow() const;
    FieldAssignWindowController* getFieldAssignWindow() const;
    GuideInstallWindowController* getGuideInstallWindowController() const;
    AnimLoopMotorWindowController* getAnimLoopMotorWindow() const;
    PartsTransferWindowController* getPathTransferWindowController() const;
    PathBonesListWindowController* getPathBonesMotorWindow() const;
    RemeshWindowController* getRemeshWindowController() const;
    ExportVideoWindowController* getExportVideoWindowController() const;
    AddRegionWindowController* getAddRegionWindowController() const;
    SwapImageWindowController* getSwapImageWindowController() const;
    SpriteSwapWindowController* getSpriteSwapWindowController() const;
    LipSyncwindowController* getLipSyncWindow() const;
    SpriteSizeWindowController* getSpriteAutoSizeWindow() const;
    ExportJSONWindowController* getExportJSONWindowController() const;
    RepackAtlasWindowController* getRepackAtlasWindow() const;
    ImagerPackerWindowController* getImagerPackerWindow() const;
    SPConvertWindowController* getSpConvertWindow() const;
    AnimClipManagerWindowController* getAnimClipManagerWindowController() const;
    // Null until showWindowTest.
    TestWindowController* getTestWindowController() const { return window_test.get(); }
    // Null until shown once.
    TextureGridWindowController* getTextureGridController() const { return windowTextureGrid.get(); }
    TextureRegionsWindowController* getTextureRegionsController() const { return windowRegionsList.get(); }
    SplashScreenGLController* getSplashScreenWindow() const;
    StartScreenWindowController* getStartScreenWindowController() const;
    MeshProjectCreateGLWindowController* getMeshProjectCreateGLWindow() const;

    // Whether the main window shows the start screen when no project is open and for New
    // Project. The program turns it on; off, as windows tested on their own want it, the
    // window stays empty and New Project goes straight to the new-project dialog.
    void setShowsStartScreen(bool flag) { showsStartScreen = flag; }
    bool getShowsStartScreen() const { return showsStartScreen; }
    // The start screen while the program shows one, else null.
    SplashScreenGLController* getStartScreen() const { return showsStartScreen ? getSplashScreenWindow() : nullptr; }

    // Asks, when the project has unsaved changes, whether to keep them.
    static unsavedChangesAnswer askAboutUnsavedChanges();
    // Asks as above and saves when the user says so: true when the open project may be
    // replaced or closed now (nothing unsaved, dropped, or saved), false on Cancel or a
    // failed save.
    bool settleUnsavedChanges();

private:
    // A tool window's first place, inside the main window's top right; the regions list opens
    // this far left of the texture grid window.
    static constexpr int kToolWindowInset = 24, kToolWindowTop = 96, kToolWindowGap = 8;
    QPoint toolWindowPlace(const QWidget& toolWindow) const;

    std::unique_ptr<MainWindowController> mainWindow;
    std::unique_ptr<PreferencesWindowController> preferencesWindow;
    std::unique_ptr<TestWindowController> window_test;
    std::unique_ptr<TextureGridWindowController> windowTextureGrid;
    std::unique_ptr<TextureRegionsWindowController> windowRegionsList;
    std::unique_ptr<tvk::ui_bridge::interfaceHost> interfaceHost;
    bool showsStartScreen = false;
    // Last, so its windows, which may be attached to the main window, go first.
    controllerRegistry controllers;
};
