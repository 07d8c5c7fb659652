#pragma once

// The main document window: one page per main mode (0 meshing, 1 rig building, 2 animation),
// each a set of split views around its canvas, of which only the page of the present mode
// shows and only its canvas draws. It carries the project commands (open, save, create,
// restore a checkpoint, undo and redo), the enabling of the menu items, and shows the
// progress of long work. Quitting through it asks about unsaved changes, then closes every
// other window and ends the program. Main thread only.
//
// Menu items are QActions whose object name is the item's name ("undoMenuItem",
// "saveDocItem", ...); validateMenuItem decides by that name, and the menus built with
// installMenuValidation show only the items it allows; a disabled item says why in its tool tip.
//
// The toolbar ("mainToolbar") holds the main-mode button and the controls of the present
// page; its items are QActions named by their identifier ("MAIN_APP_TOOLBAR_EXPORT_ID", ...),
// made anew each time one is inserted.

#include "state/undo_context.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tvk {
class workProgress;
}

class AnimClipViewController;
class BoneRenderView;
class PlaybackView;
class TimelineView;
class rigBuildModes;
class BoneTabHolderView;
class MainModePopOverViewController;
class ExportMainModeViewController;
class MotorEditHolderView;
class MotorEditView;
class DeformMotorEditView;
class PathEditView;
class WarpEditView;
class GuideEditView;
class ForceEditView;
class PartsView;
class BoneBoneView;
class BoneRegionView;
class QAction;
class QActionGroup;
class QToolBar;
class QToolButton;
class popover;
class segmentedControl;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class RigRenderView;
class TextureGridRenderView;
class TextureRegionEditHolderView;
class TextureRegionEditView;
class TextureRegionsView;
class splitView;
class statusLine;
class editBarHost;
class rigCanvasHost;
class rigBuildCanvasHost;
class windowAnimateOutlineHost;
class animateHostAdapter;
class meshingHostAdapter;
class weightingHostAdapter;
class motorHostsAdapter;
class windowExportChoices;
class windowUndo;

class MainWindowController : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowController(QWidget* parent = nullptr);
    ~MainWindowController() override;

    // Views of the pages.
    QStackedWidget* getMainTabView() const { return main_tab_view; }
    splitView* getTextureSplitView() const { return textureSplitView; }
    splitView* getTextureSplitOperView() const { return textureSplitOperView; }
    splitView* getBoneSplitView() const { return boneSplitView; }
    splitView* getRigSplitView() const { return rigSplitView; }
    // The main canvas above the timeline.
    splitView* getRigCanvasSplitView() const { return rigCanvasSplitView; }
    splitView* getRigPropSplitView() const { return rigPropSplitView; }
    RigRenderView* getRigRenderView() const { return rig_render_view; }
    // The rig-building canvas.
    BoneRenderView* getBoneRenderView() const { return bone_render_view; }
    rigBuildModes* getRigBuildModes() const { return rig_build_modes; }
    MotorEditHolderView* getMotorEditHolderView() const { return motor_edit_holder_view; }
    // The bone motor panel, page 0 of the motor edit holder.
    MotorEditView* getMotorEditView() const;
    // The deform motor panel, page 1.
    DeformMotorEditView* getDeformMotorEditView() const;
    // The path panel, page 2.
    PathEditView* getPathEditView() const;
    // The guide panel, page 3.
    GuideEditView* getGuideEditView() const;
    // The warp panel, page 4.
    WarpEditView* getWarpEditView() const;
    // The force-field panel, page 5.
    ForceEditView* getForceEditView() const;
    BoneTabHolderView* getBoneTabHolderView() const { return bone_tab_holder_view; }
    // The animate page's outlines, and the rig-building page's bones and regions lists.
    PartsView* getPartsView() const { return parts_view; }
    BoneBoneView* getBoneBoneView() const { return bone_bone_view; }
    BoneRegionView* getBoneRegionView() const { return bone_region_view; }
    TextureRegionEditHolderView* getTextureRegionEditHolderView() const { return texture_region_edit_holder_view; }
    TextureRegionEditView* getTextureRegionEditView() const { return texture_region_edit_view; }
    TextureGridRenderView* getTextureRenderView() const { return texture_render_view; }
    TextureRegionsView* getTextureRegionsView() const { return texture_regions_view; }
    // The timeline under the main canvas, and the playback bar and clip picker the animation
    // page's toolbar shows (one of each for the window's life).
    TimelineView* getTimelineView() const { return timeline_view; }
    PlaybackView* getPlaybackView() const { return playback_view; }
    AnimClipViewController* getAnimClipView() const { return anim_clip_view_controller; }
    // The current frame goes to the start of the range through the playback bar.
    void setPlaybackToStartTime();

    // Files of a project folder.
    static std::string getCharacterFilePath(const std::string& folder) { return folder + "/character.csf"; }
    static std::string getCharacterArchivePath(const std::string& folder) { return folder + "/archive.data"; }
    static std::string getCharacterRestoreFilePath(const std::string& folder)
    {
        return folder + "/restore.csf";
    }

    // Opens the project folder (its "restore.csf" with useRestore). A folder without a readable
    // character file is refused with an alert and the open project stays as it was.
    bool loadProjectFromPath(const std::string& folder, bool useRestore);
    // Saves the open project into the folder: written beside its character file, kept as the
    // newest checkpoint of the folder's archive, then renamed over it. Nothing is written when
    // the project is unchanged and the folder is its own. A failed write says so and keeps the
    // project marked changed.
    bool saveProjectFromPath(const std::string& folder);
    // saveProjectFromPath with the project's own folder.
    bool tryToSaveProject();
    // A new project in the folder from one image (a blank one when the path is empty). False,
    // and cancelled set when given, when the user cancelled the meshing. With the atlas sheet of
    // the image, the project's regions are its frames under their names, saved so. The status
    // bar names madeFrom as what it was made from, else the image.
    bool createProjectFromPath(const std::string& folder, const std::string& imagePath,
                               bool* cancelled = nullptr, const std::string& regionsSheet = {},
                               const std::string& madeFrom = {});
    // Reopens the project from the checkpoint at the position of the archive and writes it as
    // the project's character at once; a checkpoint that cannot be read is refused with an
    // alert and the project stays as it was.
    void restoreProject(const std::string& archivePath, int position);

    // Undo and redo of the present main mode, said in the status bar (with done, when given,
    // in place of what an undo says); with a custom callback set, the callback gets true for
    // undo and false for redo instead, and nothing else happens.
    void undoOrRedoOperation(bool undo, const QString& done = QString());
    void setCustomUndoRedoCallback(const std::function<void(bool)>& callback);
    void clearCustomUndoRedoCallback();
    // The selection and rig notifications the views refresh on.
    void sendGlobalRefreshMsgs();
    // The canvases and parts lists take the replaced rig; the rig page's camera fits its regions
    // again, or stays where the user left it with keepView (an undo or redo).
    void refreshRigRenderView(bool keepView = false);
    void refreshRigDataView();

    // The status bar says what the action did (or why it was refused) until the project or the
    // page changes after it, or another message replaces it.
    void tellUser(const QString& message);
    // What the rig page's Create tool made: the bones, under the parent (empty for the root).
    void tellBonesAdded(const QStringList& bones, const QString& parent);
    // While hidden, the canvases draw nothing of the character and the pages' lists show no
    // rows: behind the start screen while no project is open, while a new project is made, and
    // behind the alert for a project that could not be opened. Hides nest.
    void setCharacterHidden(bool hidden);

    // Whether the menu item may be chosen now.
    bool validateMenuItem(const QAction* item) const;
    // A shortcut reached an item its rule refuses now: the marks go back to what is shown and
    // the status bar says why.
    void explainRefusedMenuItem(QAction* item);
    // The menu shows each item enabled as validateMenuItem says while it is open; its items'
    // shortcuts are checked the same way when pressed.
    void installMenuValidation(QMenu* menu);
    // The items of the "Motion Enhance" submenu, validated as animation commands.
    std::vector<QAction*>& getMenuMotionEnhanceList() { return menuMotionEnhanceList; }
    // A menu item of this window's menus by its name; null when there is none.
    QAction* getMenuItem(const QString& name) const;

    // The checks of the rig and animate items.
    bool checkMyDelete() const;
    // Why the File menu's Export, always enabled, may not open the chooser now (what holds the
    // toolbar's Export button off: an edit on the canvas, playback; or no rig to animate);
    // empty when it may.
    QString exportRefusal() const;
    bool checkRigBoneMenu(const QAction* item) const;
    bool checkRigSwitchModeMenu(const QAction* item) const;
    bool checkAnimationClipboardMenuStates(const QAction* item) const;
    // Radio marks: the main mode's item; the bone edit and bone mode controls' items.
    void updateModeMenuStates();
    void updateRigMenuStates();
    void updateRigSwitchMenuStates();

    // While an animation plays the panels and buttons that would change it are held off.
    void startPlayBackWorker();
    void endPlayBackWorker();
    // The work of "Fix Invalid Bone Motors" once confirmed.
    void runFixInvalidBoneMotors();

    // Toolbar.
    QToolBar* getMainToolBar() const { return mainToolBar; }
    // The identifiers of the toolbar's items, in order.
    QStringList getToolbarItemIdentifiers() const;
    QAction* getToolbarItem(const QString& identifier) const;
    // Builds the item of the identifier with a new control and inserts it at the index (the end
    // when the index is past it); an unknown identifier inserts nothing and answers null.
    QAction* insertToolbarItem(const QString& identifier, int index);
    void removeToolbarItemsFrom(int index);
    // Button items take their full width while every item fits the toolbar; in a narrower
    // window they narrow to their title and picture, then to the picture alone (the tip names
    // them), so that no item is pushed out of sight.
    void fitToolbarItems();
    void enableToolbarItems(bool flag);
    // The newest control of each kind; null while its item is not in the toolbar.
    QToolButton* getMainModeBtn() const;
    segmentedControl* getBoneModeSegmentControl() const;
    segmentedControl* getBoneEditSegmentControl() const;
    segmentedControl* getRegionTransformSegment() const;
    segmentedControl* getBoneWeightSegmentControl() const;
    MainModePopOverViewController* getMainModePopOverController() const { return mainModePopOverController; }
    popover* getMainModePopover() const { return mainModePopover; }
    // Title and image of the main-mode button from the main mode; another mode changes nothing.
    void updateMainModeButtons();
    void resetMainModeButton();
    // Shows (or closes) the main-mode popover under its button; the Animate choice is held
    // off while there is no rig to animate.
    void showMainModePopover(bool flag);
    // Export: the chooser under the Export button (not while a deform, path or warp edit
    // runs), the video export window it opens as a sheet, and the game-engine export window.
    void exportBtnClick();
    // The File menu's Export: the same chooser, on the Animate page, which comes up first.
    void exportProject();
    void showExportModePopover(bool flag);
    void showVideoExportWindow();
    void showGameEngineExportWindow(bool flag, QWidget* parent);
    // The game export tool window with its options and preview; the canvases stop while it is
    // open and the active clip comes back when it closes.
    void showGameExportToolWindow();
    // The clip compositor, modal; the animation controller's floating window, shown or hidden.
    void myAnimComposeTool();
    void myAnimController();
    void showAnimController(bool flag);
    // The rig tool windows floating over the animating page (layout graph, layer order,
    // controller, particles), closed where shown.
    void closeRigToolWindows();
    // Made on first use.
    popover* getExportModePopover();
    // The rig-building page's controls: what each segment sets in the engine and the panels.
    void boneModeSelect(segmentedControl* control);
    void boneEditMode(segmentedControl* control);
    void boneWeightMode(segmentedControl* control);
    void transformBoneRegion(segmentedControl* control);
    void swapBoneSplitView(int panel);
    void setEnableBoneWeightMode(bool flag);
    // After an undo or redo on the rig page: the bone tools go back to Select, with Weight off
    // until a bone is picked, unless the user is weighting a bone the restored rig still has.
    void resetBoneEditSegmentControl();
    // The meshing page's commands: the remesh sheet for the whole picture; boundary remesh
    // (the toolbar and regions table held off, the boundary bar shown, every wireframe shown)
    // until its bar ends it with restoreNormalTextureMeshMode, which may be sent from any
    // thread.
    void remeshBtnClick();
    // Import Single Image: the picked picture replaces the character's (one undo step), its
    // regions to be found again in it by the next remesh, which the user is offered at once.
    void singleImportPictureClick();
    // False, changing nothing, without an open project or when the picture cannot be copied in.
    bool importSinglePicture(const std::string& path);
    // Add Region: the add-region sheet, whose chosen regions the rig canvas adds.
    void addRegionBtnClick();
    // The repack dialog, then the picture repacked to its size into a copy that becomes the
    // character picture, followed by a remesh; a repack that fails says so and changes nothing.
    void repackAtlasClick();
    void remeshSelectionBtnClick();
    // The sculpt bar and brush (adding), or the custom polygon bar and tool (editMode 0 draws
    // a new polygon region, 1 edits the selected one), the toolbar and regions table held off
    // until the bar ends the mode with restoreNormalTextureMeshMode.
    void switchTextureSculptMeshMode();
    void switchTextureCustomPolyMeshMode(int editMode);
    void restoreNormalTextureMeshMode();
    // The regions table, and the regions list window when it exists, read the grid again.
    void reloadRegionsDisplayTables();
    QToolButton* getRemeshBoundaryBtn() const;
    // Panels of the meshing page's edit holder.
    enum : int { kRegionEditBar = 0, kBoundaryRemeshBar = 1, kSculptBar = 2, kPolyBar = 3 };

    // Switches every canvas off, waiting (with the window live) for a running bake to stop,
    // then shows the page of the main mode and switches its canvas on.
    void focusSplitView();
    void stopAllRenders();
    void setAllowMenus(bool flag) { allow_menus = flag; }
    bool getAllowMenus() const { return allow_menus; }
    // True once the window has been activated the first time.
    bool getFirstTimeRun() const { return firstTimeRun; }

    // The split views' delegate: the least and greatest position a dragged divider may take.
    int splitViewConstrainMinCoordinate(const splitView* view, int proposed, int divider) const;
    int splitViewConstrainMaxCoordinate(const splitView* view, int proposed, int divider) const;

    // The progress of long work (a bake, a save): shown while flag is true; a fraction from 0
    // to 1, or below 0 while the amount is not known.
    void showProgressIndicator(bool flag);
    void setProgressValue(float fraction);
    bool getProgressIndicatorShown() const;
    float getProgressValue() const { return progressValue; }
    // True while a long operation holds the window.
    bool isBusy() const { return busy; }
    // Runs the work from the main queue once the long operation under way is over (queues it
    // at once when none runs): an alert opened meanwhile would run inside the operation's wait,
    // which cannot end before it is closed, and under the operation's dialog once that shows.
    void runAfterLongOperation(std::function<void()> work);

public slots:
    // Menu commands, named as the hot keys call them.
    void myViewMenuZoomIn();
    void myViewMenuZoomOut();
    // The page's canvas fitted around the character.
    void myViewMenuFrameAll();
    void myRigMenuSwitchRegion();
    void myRigMenuSwitchBone();
    void myRigMenuSwitchTest();
    void myRigMenuCreateBone();
    void myRigMenuSelectBone();
    void myRigMenuWeightBone();
    void myRigMenuNudgeDown();
    void myRigMenuNudgeUp();
    void myRigMenuNudgeLeft();
    void myRigMenuNudgeRight();
    void myRigMenuSwitchTransform();
    void myAnimMenuChildrenSelect();
    void myAnimMenuParentSelect();
    void myToolsMenuSyncMeshToRig();
    // The texture grid and regions list windows of the meshing page, made on first use.
    void myToolsMenuTextureGridWindow();
    // The one selected region's pixels lifted for the user to drag to a new place on the
    // meshing canvas; without one selected region, an alert says what is needed.
    void myToolsMenuMoveRegionPicture();
    void myToolsMenuRegionsListWindow();
    void myRigMenuTransfer();
    void myAnimMenuPreview();
    // The loop analysis window on the main canvas.
    void myAnimMenuLoopAnalysis();
    // The best loop of the animation range offered as the active clip's export range.
    void myAnimMenuAutoLoop();
    // The window repeating the selected bones' motor keys over a range.
    void myAnimMenuLoopSelectedMotors();
    void myAnimMenuCopySelectedMotor();
    void myAnimMenuPasteSelectedMotor();
    void myAnimFixInvalidBoneMotors();
    void myAnimMenuFixBoneChain();
    void myAnimMenuMouseRecord();
    void myAnimGuideCanvas();
    void myAnimAnchorPoint();
    void myAnimVertexMeshAttach();
    // Shows the skin-swap panel of the page's canvas: the rig-building or the animating one.
    void myMenuSkinSwap();
    // The clip's first sound motor joins the key rows.
    void myAnimMenuSoundKnots();
    // Runs the forward motor at the item's place in menuMotionEnhanceList.
    void myAnimMotionEnhanceMotor(QAction* sender);
    void myToolsMenuAnimateSpriteDimensions();
    // The image packer, run modally; an atlas it hands over becomes the character's picture
    // and the remesh sheet cuts one region per packed picture out of it.
    void myToolsMenuMeshImagerPacker();
    // Shows the conversion window, centred on this one, and makes it key.
    void myToolsMenuSPConvert();
    // The PSD layer picker over a layout: written from a PSD file the user picks, or a layout
    // file the user picks; both first ask whether to go on when no atlas sheet is known
    // (main_window_psd.cpp).
    void myToolsMenuMeshDirectPSDCreate();
    void myToolsMenuRigPSDCreate();
    // The meshing grid's regions named after the frames of an atlas sheet the user picks, as
    // one undo step; a sheet that cannot be read is refused with its reason and changes nothing.
    void myToolsMenuMeshPSDCreate();
    // Each meshing region nearest to a frame of the atlas sheet takes the frame's name, and the
    // region tables show it. An empty sheet (a project without one) names nothing. False, with
    // the reason in error, for a sheet that cannot be read; nothing is renamed then.
    bool doGlobalRenameMeshByPSD(const std::string& atlasFile, std::string* error = nullptr);
    // The PSD layer picker loaded with the layout file, shown attached to this window.
    void showPSDRigDialog(const std::string& layoutPath);
    // The rig-building lists' commands (main_window_outline_actions.cpp).
    void myDelete();
    void myRigMenuTransform();
    void myRigMenuMoveFront();
    void myRigMenuMoveBack();
    void myRigMenuDebugBones();
    void myRigMenuOverlayReference();
    void myRigMenuSwapImage();
    void myAnimMenuPlayStepForward();
    void myAnimMenuPlayStepBackward();
    void myAnimMenuPlayStepPlayStop();
    void myAnimMenuJumpStart();
    void myAnimMenuJumpEnd();
    void myAnimMenuJumpNextKeyFrame();
    void myAnimMenuJumpPrevKeyFrame();
    void myAnimMenuAddCurKeyFrameKnots();
    void myAnimMenuCopyKnots();
    void myAnimMenuCutKnots();
    void myAnimMenuPasteKnots();
    void myAnimMenuKnotsSelectCurTime();
    void myAnimMenuRemoveSelectedKnots();
    void myModeMeshing();
    void myModeRig();
    void myModeAnimate();
    void mainModeBtnClick();

    void newDocument();
    void openDocument();
    void saveDocument();
    void saveDocumentAs();
    void restorePrevious();
    void myUndo();
    void myRedo();
    void openPreferences();
    // The "Useful Shortcuts" panel over the canvas of the present mode, until a click there.
    void menuShowShortcuts();

protected:
    void showEvent(QShowEvent* event) override;
    // The toolbar's resizes refit its button items.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initAllViews();
    void createMainTabView();
    void createTextureSplitView();
    void createBoneSplitView();
    void createRigSplitView();
    void createProjectMenus();
    void createAdditionalMenus();
    void createMotionEnhanceMenu(QMenu* animate);
    void createMainModeToolBar();
    void createTextureToolBar();
    void createBoneToolBar();
    void createRigToolBar();
    // The page's toolbar after a mode switch: everything after the main-mode button replaced.
    void createModeToolBar();
    void createPopovers();
    // The playback lock-out and the rig-test segment follow their notifications.
    void observePlaybackAndRigTest();
    // Copies or pastes the selected motor's values at the current frame.
    void copyOrPasteSelectedMotor(bool paste);
    // Moves the rig page's selected region a nudge step along (dx, dy), or keys the selected
    // bone motor one step in the direction at the current frame.
    void nudgeSelection(float dx, float dy, bool left, bool right, bool up, bool down);
    // The canvas of the page shown zooms by the factor.
    void zoomCanvasOfMode(float factor);
    // The bone mode or bone edit control chooses the segment, as a click on it does.
    void chooseSegment(segmentedControl* control, int segment, void (MainWindowController::*handler)(segmentedControl*));
    void makeDelegateOf(splitView* view);
    // The engine state holds a rig the animation mode can pose: a root bone and regions.
    static bool hasPoseableRig();

    // The title names the open project's folder, marked while it has unsaved changes.
    void showProjectInTitle();
    // After an edit or a save: the title's mark follows and what the status bar said before goes.
    void showProjectChanged();
    // Nothing of the sample character shows while no project is open, until one is.
    void hideCharacterUntilAProjectOpens();
    // A project was opened or made: its character shows, and the status bar says so.
    void showOpenedProject(const QString& message);
    // The animate page shows its first parts tab, and the canvas the tab's mode.
    void showFirstPartsTab();

    // The first activation: the start file is opened.
    void didBecomeMainHelper();
    void loadFileOnStart();
    void showStartScreen();
    void focusSplitViewWorker();
    // The canvas of the present main mode starts drawing.
    void activateCanvasOfMode();
    // Waits, with the window repainting, until no bake runs.
    void waitForBakes();
    // Runs the work on the global queue while the window shows the label with its progress
    // (and, once it lasts, a progress dialog over any window) and ignores the user; answers
    // what the work answers. Given progress, the bar shows the share the work reports to it,
    // and the dialog's Cancel, the one thing the user can reach meanwhile, cancels it (the work
    // stops as soon as it asks); otherwise the bar only says the work goes on.
    bool runLongOperation(const QString& label, const std::function<bool()>& work,
                          tvk::workProgress* progress = nullptr);
    void myUndoWorker();
    void myRedoWorker();

    QStackedWidget* main_tab_view = nullptr;
    splitView* textureSplitView = nullptr;
    splitView* textureSplitOperView = nullptr;
    TextureRegionEditHolderView* texture_region_edit_holder_view = nullptr;
    TextureRegionEditView* texture_region_edit_view = nullptr;
    TextureGridRenderView* texture_render_view = nullptr;
    TextureRegionsView* texture_regions_view = nullptr;
    splitView* boneSplitView = nullptr;
    BoneTabHolderView* bone_tab_holder_view = nullptr;
    BoneRenderView* bone_render_view = nullptr;
    rigBuildModes* rig_build_modes = nullptr;
    splitView* rigSplitView = nullptr;
    splitView* rigCanvasSplitView = nullptr;
    splitView* rigPropSplitView = nullptr;
    RigRenderView* rig_render_view = nullptr;
    MotorEditHolderView* motor_edit_holder_view = nullptr;
    PartsView* parts_view = nullptr;
    BoneBoneView* bone_bone_view = nullptr;
    BoneRegionView* bone_region_view = nullptr;
    TimelineView* timeline_view = nullptr;
    PlaybackView* playback_view = nullptr;
    AnimClipViewController* anim_clip_view_controller = nullptr;
    // What the motor panels and the editing bars use of this window, and what the animate
    // page's timeline, playback bar and clip button use.
    std::unique_ptr<motorHostsAdapter> motor_hosts;
    std::unique_ptr<meshingHostAdapter> meshing_host;
    std::unique_ptr<weightingHostAdapter> weighting_host;
    std::unique_ptr<animateHostAdapter> animate_host;
    // The editing bars' view of the canvas and the timeline; the canvas hands it on.
    std::unique_ptr<editBarHost> edit_bar_host;
    // What the canvas asks of this window.
    std::unique_ptr<rigCanvasHost> rig_canvas_host;
    // What the outlines and lists of the pages use of this window.
    std::unique_ptr<windowAnimateOutlineHost> animate_outline_host;
    std::unique_ptr<rigBuildCanvasHost> rig_build_host;
    std::unique_ptr<windowUndo> undo_host;
    std::unique_ptr<windowExportChoices> export_choices;

    std::unique_ptr<statusLine> status_line;
    int character_hides = 0;
    bool hidden_without_project = false;
    QLabel* progressLabel = nullptr;
    QProgressBar* progressIndicator = nullptr;
    float progressValue = 0.0f;

    QToolBar* mainToolBar = nullptr;
    // The newest control of each kind; null once its item is removed.
    QPointer<QToolButton> mainModeBtn;
    QPointer<QToolButton> remeshBoundaryBtn;
    QPointer<segmentedControl> boneModeSegmentControl;
    QPointer<segmentedControl> boneEditSegmentControl;
    QPointer<segmentedControl> region_tranform_segment;
    QPointer<segmentedControl> boneWeightSegmentControl;
    popover* mainModePopover = nullptr;
    MainModePopOverViewController* mainModePopOverController = nullptr;
    popover* exportModePopover = nullptr;
    ExportMainModeViewController* exportPopOverController = nullptr;

    std::function<void(bool)> customUndoRedoCallback;
    std::vector<QAction*> menuMotionEnhanceList;
    bool allow_menus = true;
    bool firstTimeRun = false;
    bool activationQueued = false;
    bool busy = false;
    std::vector<std::function<void()>> after_long_operation;
};

// The page whose undo steps the context holds, as the Edit menu's pages are named.
const char* undoPageName(tvk::engine_state::undoContext context);

