#pragma once

// The game export tool: every export option in the "Export Options" window, the preview of the
// last finished export in "Character Animation", and the sub-windows that replace both while
// open (frame ranges, region resolutions, export clips). Changing an option records which stages
// of the update run must be redone and enables "Update"; "Update" runs it into the work folder
// frame by frame while a banner shows its progress and "Cancel" stops it; "Export" asks the
// host for a folder and copies the finished set there. The host creates the module once its GL
// context exists, drives renderFrame and feeds it events, all on the main thread under the host
// view's draw lock; it stops the project's canvases while the window is shown, since the run
// switches clips, and puts the active clip back afterwards.

#include "export/game_export_run.h"
#include "widgets/qv_base_process_module.h"
#include "widgets/window.h"

#include <glm/vec2.hpp>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class renderGeneralTrianglesEntity;
class textureObject;
struct TarvickJSONData;

namespace TarvickModule {
class Tarvick;
class TarvickManager;
class TarvickMetaData;
} // namespace TarvickModule

namespace nanogui {
class Button;
class CheckBox;
class ComboBox;
class FoldingWidget;
class Label;
class Slider;
class TabWidget;
class TextBox;
} // namespace nanogui

namespace gameExportUI {

class CompositeTarvickPlayer;
class MorphTargetsPlayer;
class morphTargetUI;

// What the host does for the module.
class GameExportCallback {
public:
    virtual ~GameExportCallback() = default;
    // 0 when an update run starts, 1 when it finished.
    virtual void notifyState(int state) = 0;
    // Ask for the export folder, then saveExportFiles.
    virtual void requestExport() = 0;
    // 0 the web previewer, 1 the runtimes page, 2 the frame operations menu, 4 ask for a new
    // composite clip's name, 5 ask for the selected composite clip's new name, 6 and 7 export
    // and import composite clips.
    virtual void runHostAction(int kind) = 0;
};

// A window of two children: a vertical scroll panel of rows taking scrollFraction of the
// client height, and a footer row of buttons under it.
class CustomScrollWindow : public nanogui::Window {
public:
    using nanogui::Window::Window;
    void performLayout(NVGcontext* ctx) override;

    float scrollFraction = 0.8f;
};

class QVGameExportModule : public QVBaseProcessModule {
public:
    QVGameExportModule();
    ~QVGameExportModule() override;

    void initUI() override;
    void createUI();
    // One frame: the scene, one stage of a running update, the preview, the windows.
    virtual void renderFrame(int width, int height, float dt);

    // A full update run, as when the window is shown.
    void runInitialUpdate();
    void startUpdate(bool optimizeAtlas, bool rebuildCharacter, bool remesh);
    void cancelUpdate();
    void clearRecalcData();
    void setRecalcData(bool optimizeAtlas, bool rebuildCharacter, bool remesh);
    // The options as the run reads them.
    gameExport::options currentOptions() const;

    // Copies the finished set into destination; false, with the reason, when it could not.
    bool saveExportFiles(const std::string& destination, std::string& why);

    void openFrameRangesWindow();
    void showFrameRangesWindow();
    void showRegionResolutionsWindow();
    void switchToExportClipsWindow();
    // The sub-window's commit, then the main windows back and an update run.
    void closeFrameRangesWindow();
    void closeRegionResolutionsWindow();
    void closeExportClipsWindow();

    // "Custom Composite clips": one folding row per composite, its pieces inside; a header click
    // selects the composite and plays it in the preview.
    void switchToCustomCompositeClipWindow();
    void closeCompositeClipWindow();
    // Its designed size where the view has room for it, else the view's less a margin, so that
    // it lies whole inside a narrow view.
    void fitCompositeClipWindow();
    // Null when nothing was added (without force: an empty name or one already used).
    nanogui::FoldingWidget* addCompositeClip(const std::string& name, bool force);
    // id < 0 adds a new piece: the first clip over its whole range.
    void addCompositeSubClip(const std::string& compositeName, int id);
    bool renameCompositeClip(const std::string& newName, const std::string& oldName);
    void removeCompositeClip(const std::string& name);
    nanogui::FoldingWidget* findCompositeClipRow(const std::string& name) const;
    std::string getSelectedCompositeClip() const;
    void rebuildCompositeClipRows();
    void startCompositePlayer(const std::string& name);
    void stopCompositePlayer();
    // While a composite plays: one bar segment per piece along the top of the view, as wide as
    // its share of the composite's frames (the whole composite half the view's width), the
    // playing piece filled as far as it has played, each piece's clip name under its segment.
    void drawCompositeTimeline(int width, int height);

    // "Morph Targets": the Edit tab sets up the shape, the Test tab plays the blend of a test
    // point dragged on its pad.
    void switchToExportMorphWindow();
    void closeMorphWindow();
    void startMorphTargetsPlayer();
    void stopMorphTargetsPlayer();

    // Pointer events the widget screen did not take: a right-button drag pans, the wheel zooms.
    void previewMouseDown(const glm::vec2& point, bool startPan);
    void previewMouseDrag(const glm::vec2& point);
    void previewMouseUp();
    void previewScroll(int steps);

    // The web buttons work only where the online service has an address.
    void setWebAvailable(bool available);
    void reloadPreview();
    // The camera on the whole first pose, in the view between the option windows.
    void framePreview();
    void updatePreview(float delta);

    std::shared_ptr<GameExportCallback> callback;

    // Options.
    nanogui::Window* exportOptionsWindow = nullptr;
    nanogui::Window* characterAnimationWindow = nullptr;
    nanogui::Window* busyWindow = nullptr;
    CustomScrollWindow* frameRangesWindow = nullptr;
    CustomScrollWindow* regionResolutionsWindow = nullptr;
    CustomScrollWindow* exportClipsWindow = nullptr;
    nanogui::Button* runtimesButton = nullptr;
    nanogui::Button* previewerButton = nullptr;
    nanogui::Button* frameOperationsButton = nullptr;
    nanogui::Button* pickClipsButton = nullptr;
    nanogui::TextBox* scaleBox = nullptr;
    nanogui::CheckBox* counterClockwiseBox = nullptr;
    nanogui::TextBox* atlasSizeBox = nullptr;
    nanogui::ComboBox* atlasSizeCombo = nullptr;
    nanogui::TextBox* gapStepBox = nullptr;
    nanogui::TextBox* packGapStepBox = nullptr;
    nanogui::ComboBox* deltaCompressCombo = nullptr;
    nanogui::CheckBox* uvSwapsBox = nullptr;
    nanogui::CheckBox* colorsBox = nullptr;
    nanogui::CheckBox* premultiplyAlphaBox = nullptr;
    nanogui::Slider* resolutionSlider = nullptr;
    nanogui::TextBox* resolutionBox = nullptr;
    nanogui::Button* regionResolutionsButton = nullptr;
    nanogui::TextBox* minTrianglesBox = nullptr;
    nanogui::Button* updateButton = nullptr;
    nanogui::Button* exportButton = nullptr;
    nanogui::Button* cancelButton = nullptr;
    nanogui::Label* statusLabel = nullptr;
    // Preview.
    nanogui::ComboBox* clipCombo = nullptr;
    nanogui::Slider* speedSlider = nullptr;
    nanogui::CheckBox* wireframeBox = nullptr;
    nanogui::Label* atlasLabel = nullptr;
    nanogui::Label* jsonSizeLabel = nullptr;
    nanogui::Label* flatSizeLabel = nullptr;
    nanogui::Label* packSizeLabel = nullptr;
    nanogui::Label* trianglesLabel = nullptr;

    // The last accepted text of each option box, by key.
    std::map<std::string, std::string> exportSettings;
    gameExport::recalcData recalc;
    std::map<std::string, std::pair<bool, int>> regionResolutionOverrides;
    std::set<std::string> exportClipSelection;
    std::map<std::string, std::tuple<nanogui::TextBox*, nanogui::TextBox*, nanogui::Button*>> frameRangeRows;
    std::map<std::string, std::pair<nanogui::CheckBox*, nanogui::TextBox*>> regionResolutionRows;
    std::vector<nanogui::Window*> onScreenWindows;

    // Composite clips.
    CustomScrollWindow* compositeClipWindow = nullptr;
    nanogui::Widget* compositeListContainer = nullptr;
    std::vector<nanogui::FoldingWidget*> compositeClipRows;
    nanogui::Button* renameCompositeButton = nullptr;
    nanogui::Button* addSubClipButton = nullptr;
    nanogui::Button* removeCompositeButton = nullptr;
    bool compositeListDirty = false;
    std::unique_ptr<CompositeTarvickPlayer> compositePlayer;

    // Morph targets.
    nanogui::Window* morphWindow = nullptr;
    nanogui::TabWidget* morphTabs = nullptr;
    nanogui::TextBox* morphPointNumBox = nullptr;
    nanogui::CheckBox* morphRestBox = nullptr;
    nanogui::ComboBox* morphClipCombo = nullptr;
    morphTargetUI* morphEditPad = nullptr;
    morphTargetUI* morphTestPad = nullptr;
    std::unique_ptr<MorphTargetsPlayer> morphTargetsPlayer;

    // The update run.
    std::string workFolder;
    std::unique_ptr<gameExport::updateRun> run;
    std::shared_ptr<gameExport::characterTables> tables = std::make_shared<gameExport::characterTables>();
    bool isComputing = false;
    bool previewReady = false;
    bool reloadPreviewPending = false;
    bool hasParticles = false;
    std::string progressText;
    std::string lastError;
    bool uiReady = false;
    bool webAvailable = false;

    // The preview.
    std::unique_ptr<TarvickJSONData> previewData;
    std::shared_ptr<TarvickModule::Tarvick> previewCharacter;
    std::shared_ptr<TarvickModule::TarvickManager> previewManager;
    // The set's draw orders and region colours; null without a readable meta file.
    std::shared_ptr<TarvickModule::TarvickMetaData> previewMetaData;
    std::vector<uint32_t> drawIndices;
    renderGeneralTrianglesEntity* previewEntity = nullptr;
    textureObject* previewTexture = nullptr;
    float playbackStep = 0.05f;
    bool wireframe = false;
    bool panActive = false;
    glm::vec2 lastPanPoint{0.0f, 0.0f};
    int lastWidth = 1, lastHeight = 1;

private:
    // The text box edits: store the text and the stages to redo, unless it did not change.
    nanogui::TextBox* optionBox(nanogui::Widget* parent, const std::string& key, const std::string& text,
                                gameExport::recalcData stages);
    void markChanged(gameExport::recalcData stages);
    void showMainWindows(nanogui::Window* from);
    void hideMainWindows();
    void endRun();
    std::string workSetFile(const std::string& suffix) const;
    gameExport::recalcData runningRecalc;
};

} // namespace gameExportUI
