#pragma once

// The 3D-to-2D projection tool: a textured OBJ mesh shown lit in a small 3D preview, painted
// into named regions (Edit mode), posed in front of a perspective or orthographic camera (Pose
// mode) and projected: every region is rendered alone off screen into a picture of its own
// (and a normal-map picture), a layout file places them on the canvas, both sets of pictures
// are packed into atlases, and the host makes a new project from them.
//
// The host view (app/start/mesh_project_window.h) creates the module once its GL context
// exists, drives renderFrame and feeds it events, all on the main thread under its draw lock;
// the module's render lock nests inside for the frame, the projection and the loads.

#include "import/mesh_project_model.h"
#include "widgets/qv_base_process_module.h"

#include <box2d/b2_math.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Simple3D {
class Simple3DManager;
class Simple3DMesh;
} // namespace Simple3D

namespace nanogui {
class Button;
class CheckBox;
class ComboBox;
class Label;
class ListboxPanel;
class TabWidget;
class TextBox;
class Window;
} // namespace nanogui

namespace meshProjectUI {

inline const char* const kNoMeshLoaded = "No Mesh Loaded.";
inline const char* const kNoTextureLoaded = "No Texture Map Loaded.";
// Why a projection would make nothing: the user is told before any folder is asked for.
inline const char* const kProjectNeedsMesh = "No Mesh Loaded. Import a .obj mesh in the Pose tab first.";
inline const char* const kProjectNeedsTexture =
    "No Texture Map Loaded. Import a .png texture image in the Pose tab first (or name one as the "
    "diffuse map of the mesh's material).";
inline const char* const kProjectNeedsRegion =
    "No region is painted: in the Edit tab add a region and click or drag over the mesh to paint "
    "its triangles into it, then Create again.";
// The Edit tab's hint while no region is there to paint into.
inline const char* const kAddRegionToPaint = "Add a Region to paint into";
inline const char* const kAuthorSetFailed =
    "Could not Load Mesh and/or texture data. Make sure the original assets are still present.";
// What the projection leaves in the temporary folder.
inline const char* const kLayoutFileName = "psd_rig_tmp_json.json";
inline const char* const kColourAtlasName = "tvk_pack_01";
inline const char* const kNormalAtlasName = "tarvi_normalpack";

class QVMeshProjectModule : public QVBaseProcessModule {
public:
    QVMeshProjectModule();
    ~QVMeshProjectModule() override;

    void initUI() override;
    // Runs a pending projection, then draws the scene, the region boxes, the overlay and the
    // windows; rebuilds the drawable mesh when it is due.
    virtual void renderFrame(int width, int height, float aspect);

    // Loading (each takes the render lock; loadTexture only when asked).
    void loadMesh(const std::string& path);
    void loadTexture(const std::string& path, bool normalMap, bool lock);
    void loadAuthorSet(const std::string& path);
    void saveAuthorSet(const std::string& path);
    // The projection runs at the next frame into a project at that path.
    void startCreateProject(const std::string& projectPath);
    void updateStatus();

    // Input from the host: view pixels, top-left origin for the left button, bottom-left for
    // the right one (as the host hands them).
    void onMouseDown(const b2Vec2& position, bool rightButton);
    void onMouseDrag(const b2Vec2& position);
    void onMouseUp();
    void onScroll(int steps);

    // Behind the controls.
    void setMode(int newMode);
    void selectRegion(const std::string& name);
    void refreshRegionList();
    void removeSelectedRegion();
    void addRegionFromDialog();
    void renameRegionFromDialog();
    void showNameDialog(const std::string& title, const std::string& label, const std::string& text,
                        int purpose);
    void createMainWindow();
    void createOtherWindows();
    // The region list's undo and redo; false when there is nothing to restore.
    bool undoRegions();
    bool redoRegions();

    // The projection: every painted region's pictures, the layout, both atlases, then the host.
    void createProject(int viewWidth, int viewHeight, int resolution, bool supersample);
    // Why a projection now would make no project (no mesh, no texture, nothing painted); empty
    // when it can run.
    std::string whyNothingToProject() const;

    authorObj* getAuthorSet() const { return author.get(); }
    int getMode() const { return mode; }
    const std::string& getStatus() const { return statusMessage; }
    bool isCreatePending() const { return createPending; }
    Simple3D::Simple3DManager* getRenderer() const { return renderer.get(); }
    Simple3D::Simple3DMesh* getDrawableMesh() const { return drawableMesh.get(); }
    bool hasColourPixels() const { return colourPixels != nullptr; }
    bool hasNormalPixels() const { return normalPixels != nullptr; }
    int getViewWidth() const { return viewWidth; }
    int getViewHeight() const { return viewHeight; }

    // Set by the host at each press.
    bool commandHeld = false;
    bool optionHeld = false;

    // Filled by the host.
    std::function<void()> importMeshCallback;
    std::function<void()> importTextureCallback;
    std::function<void()> importNormalMapCallback;
    std::function<void()> packingFailedCallback;
    std::function<void()> askProjectPathCallback;
    std::function<void()> loadAuthorSetCallback;
    std::function<void()> saveAuthorSetCallback;
    std::function<void(const std::string&)> showErrorCallback;
    // Project path, colour atlas picture, its sheet, layout file, normal atlas picture.
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&)>
        createProjectCallback;

    nanogui::Window* mainWindow = nullptr;
    nanogui::Window* nameDialog = nullptr;
    nanogui::Window* createWindow = nullptr;
    nanogui::CheckBox* showLayersBox = nullptr;
    nanogui::CheckBox* supersampleBox = nullptr;
    nanogui::Label* nameDialogLabel = nullptr;
    nanogui::TextBox* nameDialogText = nullptr;
    nanogui::TextBox* imageResolutionText = nullptr;
    nanogui::TextBox* atlasResolutionText = nullptr;
    nanogui::TextBox* paddingText = nullptr;
    nanogui::Button* importMeshButton = nullptr;
    nanogui::Button* importTextureButton = nullptr;
    nanogui::Button* importNormalButton = nullptr;
    nanogui::ListboxPanel* regionList = nullptr;
    nanogui::ComboBox* cameraCombo = nullptr;
    nanogui::TabWidget* modeTabs = nullptr;
    nanogui::CheckBox* lightingBox = nullptr;

private:
    void updateLighting();
    void updateCamera(int width, int height);
    void updateEditColors();
    void renderScene(int width, int height);
    void drawRegionBoxes(int width, int height);
    void drawOverlay(int width, int height);
    void rebuildMeshRender();
    void releaseDrawableMesh();
    void paintAtPosition(const b2Vec2& position);
    // The view's width / height, or the default shape before the first frame.
    float viewAspect() const;
    bool nameDialogVisible() const;
    // The rows of the region list and the row of a region name (-1 when none).
    int regionRow(const std::string& name) const;
    std::string selectedRowName() const;
    // The integer in a text box, 0 when it holds none.
    static int readInteger(const nanogui::TextBox* box);

    std::unique_ptr<authorObj> author;
    std::unique_ptr<Simple3D::Simple3DManager> renderer;
    std::shared_ptr<Simple3D::Simple3DMesh> drawableMesh;
    unsigned char* colourPixels = nullptr;
    unsigned char* normalPixels = nullptr;
    int colourWidth = 0, colourHeight = 0, normalWidth = 0, normalHeight = 0;
    int mode = kModePose;
    int nameDialogPurpose = -1;
    std::vector<float> editColoursA, editColoursB;
    std::vector<uint32_t> editIndices;
    b2Vec2 lastMouse{0.0f, 0.0f};
    bool panning = false, rotating = false, painting = false, erasing = false;
    float dragSensitivity = 0.001f;
    std::vector<nanogui::Window*> windows;
    bool uiBuilt = false;
    bool createPending = false;
    std::string projectPath;
    bool meshRebuildPending = false;
    bool windowPlacementPending = true;
    // The main window is rebuilt between frames, never from inside one of its own controls.
    bool mainWindowRebuildPending = false;
    std::string statusMessage;
    int viewWidth = 0, viewHeight = 0;
};

} // namespace meshProjectUI
