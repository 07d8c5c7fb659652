#pragma once

// The rig template tool. A rig template is a reusable skeleton whose bones are grouped into
// named parts, kept in ".tvkRig" files. Two tabs:
// - Export: parts are defined over the bones of the project's rig and bones assigned to them;
//   the result is written as a template file.
// - Import: a template file is loaded and stretched over the character's regions, its bones
//   reshaped (bone ends dragged, the whole skeleton resized by the sizer's corners, mirrored),
//   the character's regions assigned to its parts; the host then makes it the rig.
// The module asks its host for files, for the import and for the download page through the
// callbacks object. The host creates it once its GL context exists, drives renderFrame and
// feeds it pointer events, all on the main thread under the host view's draw lock.

#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class boneRenderComponent;
class meshBone;
class meshBoneTemplate;
class meshTriPackage;
class QVRigBoneSizer;
class renderGeneralTrianglesEntity;

namespace nanogui {
class Button;
class Label;
class ListBox;
class TextBox;
class Widget;
class Window;
} // namespace nanogui

// One part box of the tool, in view points (y down).
struct QVRigTemplatePartNode {
    std::string name;
    glm::vec2 position{0.0f, 0.0f};
    bool selected = false;
    glm::vec2 size{150.0f, 30.0f};

    // Strictly inside the box shrunk by 0.1 on each side.
    bool contains(const glm::vec2& point) const;
};

// What the host does for the tool.
class CRigTemplateCallbacks {
public:
    virtual ~CRigTemplateCallbacks() = default;
    virtual void webBrowse() = 0;
    virtual void fileLoad() = 0;
    virtual void fileExport() = 0;
    virtual void fileImport() = 0;
};

// One region of the character, drawn with the character's picture.
struct rigTemplateRegionMesh {
    // Owned by the rig.
    meshTriPackage* package = nullptr;
    // Owned by the module's render manager.
    renderGeneralTrianglesEntity* render = nullptr;
    float value = 1.0f;
};

class QVRigTemplateModule : public QVBaseProcessModule {
public:
    static constexpr int kImportMode = 0;
    static constexpr int kExportMode = 1;
    static constexpr float kTabBarHeight = 80.0f;

    QVRigTemplateModule();
    // Frees the loaded template's bones; the export template's are the rig's.
    ~QVRigTemplateModule() override;

    void initUI() override;
    void createUI();
    // One frame: the scene, the templates brought up to date, the tabs and parts, the widgets.
    virtual void renderFrame(int width, int height, float aspect);

    // The character's regions, in the rig's order.
    void setTriPackets(const std::vector<meshTriPackage*>& packages);
    void setReloadTexture(bool flag) { reloadTexture = flag; }
    // The bone the export template is built on; everything is rebuilt at the next frame.
    void setRigRoot(meshBone* root);
    // The "  Download" button is usable only where a page can be opened.
    void setDownloadAvailable(bool available);

    // Pointer events the widget screen did not take, in view points with y down.
    void mouseDown(const glm::vec2& point, bool rightButton);
    void mouseDrag(const glm::vec2& point);
    void mouseUp(const glm::vec2& point);
    void scrollZoom(int delta);

    // Reads the file as the template to import and fits it over the character's regions.
    // False, keeping the template loaded before, when the file holds no template with bones.
    bool loadTemplate(const std::string& path);
    // Writes the export template; false when it could not be written.
    bool exportTemplateFile(const std::string& path);

    // The buttons' actions.
    void runAddPart();
    void addPart();
    void renamePart();
    void removePart();
    void assignBones();
    void removeBones();
    void assignRegions();
    void removeRegions();
    void flipX();
    void onRegionSelection();
    void openInputStringWindow(const std::string& prompt, const std::string& text, std::function<void()> onOk);
    void closeInputStringWindow();

    // The part list of the mode shown.
    std::vector<QVRigTemplatePartNode>& modeParts() { return mode == kExportMode ? exportParts : importParts; }
    // The first selected part of the mode's list, or null.
    QVRigTemplatePartNode* selectedPart();
    // Selects every part of that name in the mode's list and no other.
    void selectParts(const std::string& name);
    // Where a view point (y down) lies in the world.
    glm::vec2 viewToWorld(const glm::vec2& point) const;

    int mode = kImportMode;
    bool panning = false;
    // Set by the host on every press: the Control key is held.
    bool additiveSelect = false;
    glm::vec2 importTabPos{80.0f, 35.0f};
    glm::vec2 exportTabPos{200.0f, 35.0f};
    meshBone* rigRoot = nullptr;
    std::shared_ptr<meshBoneTemplate> exportTemplate;
    std::shared_ptr<meshBoneTemplate> importTemplate;
    std::shared_ptr<CRigTemplateCallbacks> callbacks;
    // Owned by the module's scene container.
    std::vector<boneRenderComponent*> boneRenders;
    std::vector<boneRenderComponent*> faintBoneRenders;
    std::vector<QVRigTemplatePartNode> exportParts;
    std::vector<QVRigTemplatePartNode> importParts;
    std::vector<rigTemplateRegionMesh> regionMeshes;
    std::vector<meshTriPackage*> triPackets;
    bool reloadTexture = false;
    bool rebuildTemplates = false;
    bool rebuildBones = false;
    glm::vec2 panLast{0.0f, 0.0f};
    glm::vec2 boxStart{0.0f, 0.0f}, boxEnd{0.0f, 0.0f};
    glm::vec2 dragAnchor{0.0f, 0.0f};
    bool boxSelecting = false;
    bool sizerDragging = false;
    int viewWidth = 0, viewHeight = 0;
    // Owned by the scene container.
    QVRigBoneSizer* boneSizer = nullptr;

    nanogui::Window* exportWindow = nullptr;
    nanogui::Window* importWindow = nullptr;
    nanogui::Window* inputWindow = nullptr;
    nanogui::Window* regionsWindow = nullptr;
    nanogui::Label* inputLabel = nullptr;
    nanogui::Label* regionCountLabel = nullptr;
    nanogui::TextBox* inputBox = nullptr;
    nanogui::Button* okButton = nullptr;
    nanogui::Button* cancelButton = nullptr;
    nanogui::Button* addPartButton = nullptr;
    nanogui::Button* removeBonesButton = nullptr;
    nanogui::Button* removePartButton = nullptr;
    nanogui::Button* assignBonesButton = nullptr;
    nanogui::Button* exportButton = nullptr;
    nanogui::Button* downloadButton = nullptr;
    nanogui::Button* loadButton = nullptr;
    nanogui::Button* importButton = nullptr;
    nanogui::Button* assignRegionsButton = nullptr;
    nanogui::Button* removeRegionsButton = nullptr;
    nanogui::Button* flipXButton = nullptr;
    nanogui::Button* clearSelectionButton = nullptr;
    nanogui::ListBox* regionListBox = nullptr;
    bool inputOpen = false;
    // "Export..." may be enabled.
    bool exportAllowed = true;

private:
    void updateTemplates();
    void clearBoneRenders();
    void rebuildBoneRenders();
    void rebuildRegionMeshes();
    void rebuildImportParts();
    void highlightPartBones();
    void refreshRegionList();
    void highlightSelectedRegions();
    void updateExportBoneVisibility();
    void drawInterface(int width, int height);
    void layoutAndDrawParts(std::vector<QVRigTemplatePartNode>& parts, int width, int height);
    void drawSelectionBox(int width, int height);
    // The shown template's bones: the export template's in Export, the loaded one's in Import.
    meshBoneTemplate* shownTemplate() const;
    // The text of the input window, typed or committed.
    std::string inputText() const;
    // The box around the character's regions; call with at least one region.
    std::pair<glm::vec2, glm::vec2> regionBounds() const;
    // The camera around the character's regions, once they are first drawn.
    void fitCameraToRegions();

    // Pointer handling of each mode.
    bool clickTabs(const glm::vec2& point);
    void mouseDownExportMode(const glm::vec2& point);
    void mouseDownImportMode(const glm::vec2& point);
    void boxSelectBones();

    int downloadIcon = -1;
    bool cameraFitted = false;
    bool downloadAvailable = true;
};
