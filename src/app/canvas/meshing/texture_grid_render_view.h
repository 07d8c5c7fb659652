#pragma once

// The meshing canvas: the character's picture over a checkered backdrop with the regions of
// its mesh grid as wireframes, of which the selected ones show and pulse. World units are the
// grid's image space: the picture spans from the origin to its aspect size (the longer side
// its ratio to the shorter one). Clicks select regions, and by mesh mode the brush paints
// grid triangles into or out of a region, boundary remesh picks triangles to cut along, and
// the custom polygon tool draws, edits and slices polygon regions. The commands that change
// the grid take a project undo snapshot first and rebuild the wireframes after.
//
// The main window's regions table, when one is attached, is the selection: a click selects
// its rows, and its selection notification makes the next frame show their wireframes (and
// copy them into AppSideUtil's texture region selection). Without a table the canvas selects
// in AppSideUtil's list itself.
//
// Locking: the draw lock (not recursive) is held by each frame, the left and right mouse
// handlers, the wheel, and the commands; code already holding it calls the unlocked forms.
// Notifications posted while it is held reach their observers after it is released. Main
// thread only.

#include "app/canvas/editing_canvas_view.h"
#include "foundation/image_file.h"

#include <box2d/b2_math.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class bodyManager;
class boneWeightCircleRender;
class canvasCamera;
class localGame;
class meshGrid;
class meshGridEntity;
class meshingCanvasHost;
class meshingRegionsTable;
class moveMeshAndPicRenderComponent;
class polyBorderComponent;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;
class renderManager;
class shaderProgram;
class singleBounceValue;
class textureManager;
class textureObject;

class TextureGridRenderView : public EditingCanvasView {
    Q_OBJECT
public:
    // The world is 512·scale units wide and high, centred on the origin.
    static constexpr float kWorldScale = 3.5f;

    // Mesh modes: what the left button does.
    enum meshMode : int {
        kSelect = 0,
        kBoundaryRemesh = 1,
        kSculptAdd = 2,
        kSculptRemove = 3,
        kPolyCustom = 5,
        kMovePicture = 6
    };

    // The custom polygon resolutions a new polygon region is meshed at: interior points across
    // and up, each from 0 to this.
    static constexpr int kMaxPolyCustomResolution = 100;

    explicit TextureGridRenderView(QWidget* parent = nullptr);
    ~TextureGridRenderView() override;

    // While drawing is off (see the base) the wheel does not zoom either and selection
    // notifications are not taken.
    bool getInitReady() const { return render_manager != nullptr; }
    renderManager* getRenderManager() const { return render_manager.get(); }

    // The table whose selection the canvas follows and sets; null detaches it.
    void setRegionsView(meshingRegionsTable* view) { regions_view = view; }
    // Without a host the custom polygon tool keeps no undo of its own and the animating
    // canvas is not told of a changed picture.
    void setHost(meshingCanvasHost* value) { host = value; }

    // ---- The picture ----
    // Loads the picture of that name (in the project folder) now, pausing the frames.
    void swapNewTexture(const std::string& fileName);
    // The same at the next drawn frame; given the picture already decoded, it is not read
    // again.
    void delaySwapNewTexture(const std::string& fileName, decodedPicture decoded = {});
    // The picture and wireframes reloaded at the next drawn frame after an undo or redo: the
    // view stays where the user put it unless the picture's size changed.
    void delayReloadKeepingView(const std::string& fileName);
    void setShouldRefreshTexture(bool flag)
    {
        should_refresh_texture = flag;
        requestFrame();
    }
    bool getShouldRefreshTexture() const { return should_refresh_texture; }
    const std::string& getMeshTextureFilename() const { return mesh_texture_filename; }
    textureObject* getBaseTexture() const { return base_texture; }
    renderBasicTextureEntity* getBaseTextureRender() const { return base_texture_render; }

    // ---- Region wireframes and selection ----
    // One hidden wireframe per grid region, in the grid's order; the selection is checked
    // against the grid.
    void createRegionRenders();
    void clearRegionRenders();
    void visAllRegionRenders();
    // Hides all and empties the texture region selection.
    void invisAllRegionRenders();
    // Shows or hides the region's wireframe; showing also selects it. Other indices are
    // ignored.
    void setRegionRenderVisible(int index, bool show);
    renderGeneralTrianglesEntity* getRegion(int index) const { return region_renders[std::size_t(index)]; }
    int getNumRegions() const { return int(region_renders.size()); }
    const std::vector<renderGeneralTrianglesEntity*>& getRegionRenders() const { return region_renders; }
    // Rebuilds the wireframes and reloads the regions table; the locked form takes the lock.
    void runRefreshDisplayUI();
    void refreshDisplayUI();
    // Selects the region under the world point (added to the selection with additive); a
    // point on no region changes nothing.
    void trySelectRegionRender(float x, float y, bool additive);

    // ---- Camera ----
    // Shows the whole picture with a margin around it in the view's aspect; it stays whole in
    // view as the canvas is resized until the user zooms or pans.
    void frameWholePicture();

    // ---- Mesh mode and brush ----
    int getMeshMode() const { return mesh_mode; }
    // Entering boundary remesh starts an empty pick with its overlay; returning to select
    // drops the overlay.
    void setMeshMode(int mode);
    void setTrackCircleRadius(float radius);
    float getTrackCircleRadius() const;
    void showTrackCircle(bool show);
    boneWeightCircleRender* getTrackCircle() const { return track_circle_render; }
    // While the brush is out: the triangles of the region it paints, and over them those a
    // stroke at the pointer would add or take out (none while the pointer is off the canvas).
    renderGeneralTrianglesEntity* getBrushOverlay() const { return brush_overlay_render; }
    const std::set<int>& getRegionDefineTriangles() const { return region_define_triangles; }
    renderGeneralTrianglesEntity* getBoundarySelectionRender() const { return boundary_selection_render; }

    // ---- Commands that change the grid ----
    // Names the grid's picture; with rebuild the regions are made again from the active
    // triangles (cut apart at the picked ones with cut); the wireframes are rebuilt.
    void createGridMesh(bool rebuild, bool cut);
    // A new x by y grid over the picture, its triangles kept where the artwork has a pixel
    // above the colour (channels 0 to 1) in some channel.
    void remesh(int xRes, int yRes, float r, float g, float b, float a);
    // The one selected region gets an x by y grid of its own over its box.
    void remeshLocal(int xRes, int yRes, float r, float g, float b, float a);
    // Boundary remesh: picks the active triangle at the world point; the cut takes the picked
    // triangles out and splits the regions they joined.
    void regionDefineTriangles(float x, float y);
    void remeshWithSelectedRegionTris();
    // The brush at the world point, on the region being painted or else the first selected.
    void addTriangles(float x, float y);
    void removeTriangles(float x, float y);
    // A new region to paint: every wireframe hidden, the edit started.
    void startNewMesh();
    void createNewMeshData();
    // Adds the painted region when it has triangles and ends the edit, one undo step unless
    // the caller took it before the painting (snapshot false); the refresh takes the lock with
    // lockRefresh. A region whose triangles cover none of the picture is not added: the user is
    // told, and the triangles the brush activated are inactive again.
    void endNewMesh(bool lockRefresh, bool snapshot = true);
    // On the one selected region: steps rings of neighbouring triangles; one subdivision.
    void growSelectedRegion(int steps);
    void subdivideSelectedRegion();
    void removeSelectedMeshes();
    // Refused, with no undo step, when a selected region has a grid of its own or another
    // region bears the name; false then.
    bool mergeSelectedMeshes(const std::string& name);
    // Custom polygon mode: 0 draws a new polygon region, 1 edits the selected one. The
    // application's undo and redo go to the tool's own lists until finishPolyCustom.
    void runPolyCustom(int editMode);
    // 1 edit, 2 slice.
    void setPolyCustomEditMode(int editMode);
    void finishPolyCustom();
    // Slices the selected polygon region along the drawn line; false, changing nothing, when
    // the line does not cut it in two.
    bool runSlicePolygon();
    // The interior resolution of the next closed polygon, each clamped to
    // [0, kMaxPolyCustomResolution].
    void setPolyCustomResolution(int xRes, int yRes);
    polyBorderComponent* getPolyCustomRender() const { return polycustom_render; }
    // Moving a region with its picture: the one selected region's pixels are lifted out of the
    // picture for the user to drag. Releasing the drag moves them there in a copy of the picture
    // that becomes the character's, with the region's mesh and the UVs of the rig region cut
    // from it, as one undo step; a press beside the lifted pixels ends the mode changing
    // nothing. False, staying in the selection mode, without one selected region with pixels.
    bool startMoveRegionWithPicture();
    void endMoveRegionWithPicture();
    moveMeshAndPicRenderComponent* getMovePictureRender() const { return move_picture_render; }

signals:
    // Custom polygon mode: a border closed into a region (the bar shows its edit page).
    void polyCustomClosed();

protected:
    void initializeGL() override;
    void drawView() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The edit on the one selected region as one undo step under the draw lock, then its
    // wireframe remade and shown; nothing unless exactly one region is selected.
    void editSelectedRegion(const std::function<void(meshGridEntity&, meshGrid&)>& edit);
    void initCore(float worldXScaling, float worldYScaling);
    void createBackground();
    void initTrackCircle();
    // The start-up picture and, without a grid, a grid over it.
    void runTest();
    void updateFadeRegions();
    void updateSelectedRegion();
    void refreshPackageTexture();
    void placeBaseTextureRender();
    void replaceBaseTextureRender();
    void reloadRegionTables();
    void clearTableSelection();
    std::vector<int> tableSelection() const;
    // Pauses the frames around the work.
    void runPaused(const std::function<void()>& work);
    b2Vec2 worldPointOf(const QMouseEvent* event) const;
    void leftDown(const b2Vec2& world, Qt::KeyboardModifiers modifiers);
    void leftDragged(const b2Vec2& world);
    // A press for the polygon tool, saying why when its editing takes nothing from it.
    void pressPolyCustom(const b2Vec2& world, Qt::KeyboardModifiers modifiers);
    void moveBrush(const b2Vec2& world);
    bool brushMode() const { return mesh_mode == kSculptAdd || mesh_mode == kSculptRemove; }
    // The overlay made again for the brush at brush_point, or dropped outside the brush modes.
    void showBrushCoverage();
    // A stroke at the point, saying in the window why when it can change nothing.
    void strokeBrush(const b2Vec2& world);
    // Strokes the whole way from the brush's last point to this one.
    void strokeBrushTo(const b2Vec2& world);
    void tellUser(const std::string& message) const;
    void shutDownCore();
    // The region was re-meshed by the polygon tool: wireframes rebuilt, its own shown.
    void showChangedRegion(const std::string& name);
    // The dragged region's pixels written into a new picture of the project.
    void applyMovedRegionPicture();

    std::unique_ptr<singleBounceValue> region_fade_value;

    // Owned by the texture manager.
    textureObject* base_texture = nullptr;
    textureObject* checker_texture = nullptr;
    // Owned by the render manager.
    renderBasicTextureEntity* checker_render = nullptr;
    renderBasicTextureEntity* border_render = nullptr;
    renderBasicTextureEntity* base_texture_render = nullptr;
    renderGeneralTrianglesEntity* boundary_selection_render = nullptr;
    std::vector<renderGeneralTrianglesEntity*> region_renders;
    // Owned by the scene container.
    boneWeightCircleRender* track_circle_render = nullptr;
    // Owned by the render manager.
    renderGeneralTrianglesEntity* brush_overlay_render = nullptr;
    b2Vec2 brush_point{0.0f, 0.0f};
    bool pointer_inside = false;
    polyBorderComponent* polycustom_render = nullptr;
    moveMeshAndPicRenderComponent* move_picture_render = nullptr;

    meshingRegionsTable* regions_view = nullptr;
    meshingCanvasHost* host = nullptr;
    std::string mesh_texture_filename;
    // The picture the next swap shows, when it was handed over decoded.
    decodedPicture pending_picture;
    std::set<int> region_define_triangles;
    int mesh_mode = kSelect;
    int poly_custom_x_res = 3;
    int poly_custom_y_res = 3;
    bool do_region_selection = false;
    bool should_refresh_texture = false;
    bool keep_view_on_refresh = false;
    bool left_dragging = false;
};
