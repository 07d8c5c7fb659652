// The meshing canvas's commands that change the mesh grid: remeshing, boundary cuts, the
// brush, new regions, growing, subdividing, removing, merging and custom polygon regions.
#include "app/canvas/meshing/texture_grid_render_view.h"

#include "app/canvas/meshing/meshing_canvas_host.h"
#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/controls/interface_helpers.h"
#include "document/project_files.h"
#include "document/undo_snapshots.h"
#include "foundation/file_util.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "platform/notification_center.h"
#include "render/basic_game.h"
#include "render/components/deform_render_component.h"
#include "render/components/picture_move_components.h"
#include "render/components/poly_border_component.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "state/engine_state.h"
#include "state/engine_state_undo.h"
#include "state/project_state.h"
#include "state/texture_grid_selection.h"

#include <algorithm>

namespace {

namespace engine_state = tvk::engine_state;

// Called before a command touches the grid, because the snapshot has to hold the state that undo
// returns to.
void pushTextureUndo()
{
    engine_state::pushUndoState(engine_state::UNDO_TEXTURE, false, true);
}

// A colour channel from 0 to 1 as the byte the pixel test compares with, truncated.
unsigned char channelByte(float c)
{
    // 0.5 gives 127.5 and so 127; 1.0 gives 255. Values outside the range are clamped after
    // scaling: 1.2 gives 306 and then 255, and a negative channel gives 0.
    return static_cast<unsigned char>(std::clamp(int(c * 255.0f), 0, 255));
}

void setMatchColour(meshTriangleImageSelectCriteria& criteria, float r, float g, float b, float a)
{
    criteria.setMatchColor(channelByte(r), channelByte(g), channelByte(b), channelByte(a));
}

// The grid a region's keys index, writable.
meshGrid& meshingGridOf(meshGridEntity& region, meshGrid& global)
{
    // Having a private grid is not enough, it must also be in use. The region's keys are triangle
    // numbers of the grid it is meshed on, so the same key in the other grid would name an
    // unrelated triangle.
    return region.hasPrivateGrid() && region.getUsePrivateGrid() ? *region.getPrivateGrid() : global;
}

} // namespace

// With rebuild false the regions stay as they are and only the picture's name and the wireframes
// are renewed. The wireframes are recreated even without a grid, so a caller need not check for
// one.
void TextureGridRenderView::createGridMesh(bool rebuild, bool cut)
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (grid) {
        grid->setTextureFilename(mesh_texture_filename);
        if (rebuild) grid->rebuildGridEntities(cut);
    }
    createRegionRenders();
}

// Replaces the whole global grid with one of xRes by yRes, so regions made on the old grid are
// gone except through undo. The colour is what the pixel test compares the picture with when it
// sorts the new triangles.
void TextureGridRenderView::remesh(int xRes, int yRes, float r, float g, float b, float a)
{
    if (!render_manager) return;
    pushTextureUndo();
    runPaused([&] {
        withDrawLock([&] {
            makeCurrent();
            // The engine state still holds the old address until setGlobalMeshGrid below, so
            // nothing may draw or read the grid in between. That is why the swap sits inside both
            // the pause and the draw lock.
            delete engine_state::getGlobalMeshGrid();
            auto* grid = new meshGrid(xRes, yRes);
            engine_state::setGlobalMeshGrid(grid);
            // Folder and name go in before loadImageSize and before the criteria asks for the file
            // name, as both depend on them.
            grid->setTextureFolder(engine_state::getProjectPath());
            grid->setTextureFilename(mesh_texture_filename);
            grid->loadImageSize(true);
            replaceBaseTextureRender();

            meshTrianglePixelAccurateImageCriteria criteria(grid->getTextureFilename(true));
            setMatchColour(criteria, r, g, b, a);
            // The pixel test runs before createGridMesh, so the regions are rebuilt from triangles
            // it has already sorted.
            criteria.applyToGrid(*grid);
            createGridMesh(true, false);
            reloadRegionTables();
            frameWholePicture();
            doneCurrent();
        });
    });
}

// Gives the one selected region a finer or coarser grid of its own and leaves the global grid in
// place. The checks come before the undo push, so a call without exactly one selected region adds
// no undo step.
void TextureGridRenderView::remeshLocal(int xRes, int yRes, float r, float g, float b, float a)
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!render_manager || !grid || AppSideUtil::getSelectedTextureRegions().size() != 1) return;
    const int index = AppSideUtil::getFirstSelectedRegionIndex();
    if (index < 0) return;
    pushTextureUndo();
    runPaused([&] {
        withDrawLock([&] {
            meshTriangleImageSelectCriteria criteria(grid->getTextureFilename(true));
            setMatchColour(criteria, r, g, b, a);
            grid->getGridEntities()[std::size_t(index)].makePrivateGrid(*grid, xRes, yRes, criteria);
            createRegionRenders();
            reloadRegionTables();
        });
    });
}

// Marks the active triangle under the point as part of a cut. The grid itself is not changed until
// remeshWithSelectedRegionTris, so there is nothing to undo yet.
void TextureGridRenderView::regionDefineTriangles(float x, float y)
{
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!grid || !boundary_selection_render) return;
    const int t = grid->findActiveTriAtPoint(glm::vec2(x, y), 1.5f);
    // The grid's triangle number doubles as the slot in the selection wireframe, so it must lie
    // within that wireframe's count as well.
    if (t < 0 || t >= boundary_selection_render->triangleCount) return;
    region_define_triangles.insert(t);
    const meshGridTri& tri = grid->getGridTris()[std::size_t(t)];
    boundary_selection_render->setTriangle(t, unsigned(tri.getIndex(0)), unsigned(tri.getIndex(1)),
                                           unsigned(tri.getIndex(2)));
}

// Turns the marked triangles into a cut: they are made inactive first, then the regions are
// rebuilt with cut set, and the grid's resolution stays as it was.
void TextureGridRenderView::remeshWithSelectedRegionTris()
{
    if (!render_manager) return;
    pushTextureUndo();
    runPaused([&] {
        withDrawLock([&] {
            if (meshGrid* grid = engine_state::getGlobalMeshGrid()) {
                std::vector<meshGridTri>& tris = grid->getGridTris();
                // The numbers were collected during earlier clicks, so each is checked against the
                // present grid; one past its end would write outside the vector.
                for (int t : region_define_triangles)
                    if (t >= 0 && t < int(tris.size())) tris[std::size_t(t)].setActive(false);
            }
            createGridMesh(true, true);
            // Emptied once the rebuild has used them, so the next cut starts without the old
            // marks.
            region_define_triangles.clear();
            reloadRegionTables();
            frameWholePicture();
        });
    });
}

// While a new region is being painted its wireframe and entity are passed along and receive the
// stroke. Otherwise both are null and the brush falls back to the first selected region. No undo
// step is pushed here.
void TextureGridRenderView::addTriangles(float x, float y)
{
    AppSideUtil::addTrianglesAtBrush(region_renders, AppSideUtil::getNewMeshRender(),
                                     AppSideUtil::getNewMeshEntity(), x, y, getTrackCircleRadius());
}

void TextureGridRenderView::removeTriangles(float x, float y)
{
    AppSideUtil::removeTrianglesAtBrush(region_renders, AppSideUtil::getNewMeshRender(),
                                        AppSideUtil::getNewMeshEntity(), x, y, getTrackCircleRadius());
}

void TextureGridRenderView::startNewMesh()
{
    invisAllRegionRenders();
    createNewMeshData();
}

void TextureGridRenderView::createNewMeshData()
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    // An edit already under way is kept, so calling this twice does not lose the triangles painted
    // so far.
    if (!grid || !render_manager || AppSideUtil::getNewMeshEdit()) return;
    AppSideUtil::createNewMeshEdit(*grid, *render_manager, programs.plain, plain_texture);
}

// Closes the painting of a new region, either by committing it or by dropping it when it covers
// none of the picture. Pass lockRefresh false when the caller already holds the draw lock, since
// the refresh then has to run without taking it again.
void TextureGridRenderView::endNewMesh(bool lockRefresh, bool snapshot)
{
    AppSideUtil::meshTriEdit* edit = AppSideUtil::getNewMeshEdit();
    if (!edit) return;
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    meshGridEntity& painted = edit->getEntity();
    if (grid && !painted.getTable().empty() && !edit->coversPicture(*grid)) {
        // The brush woke cells the meshing left out as empty: they go back to sleep.
        for (const auto& entry : painted.getTable())
            if (entry.first >= 0 && entry.first < int(grid->getGridTris().size()))
                grid->getGridTris()[std::size_t(entry.first)].setActive(false);
        tellUser("No region was made: its triangles cover none of the picture.");
    } else {
        // Pushed before commitToGrid, which adds the region to the grid.
        if (snapshot) pushTextureUndo();
        if (grid && edit->commitToGrid(*grid)) {
            const std::size_t triangles = painted.getTable().size();
            tellUser("Made the region \"" + painted.getName() + "\" of " + std::to_string(triangles) +
                     (triangles == 1 ? " triangle" : " triangles"));
        }
    }
    // The reference painted points into the edit, so this has to follow its last use.
    AppSideUtil::endNewMeshEdit();
    if (lockRefresh)
        refreshDisplayUI();
    else
        runRefreshDisplayUI();
}

// The shared frame for edits of one region: check the selection, push undo, run the edit under the
// draw lock, then rebuild the wireframes. The edit receives the global grid and must pick the
// private one itself, as meshingGridOf does.
void TextureGridRenderView::editSelectedRegion(const std::function<void(meshGridEntity&, meshGrid&)>& edit)
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!grid || AppSideUtil::getSelectedTextureRegions().size() != 1) return;
    const int index = AppSideUtil::getFirstSelectedRegionIndex();
    if (index < 0) return;
    pushTextureUndo();
    withDrawLock([&] {
        edit(grid->getGridEntities()[std::size_t(index)], *grid);
        createRegionRenders();
        // createRegionRenders makes new wireframes, so the edited region has to be shown again
        // after it.
        setRegionRenderVisible(index, true);
    });
}

void TextureGridRenderView::growSelectedRegion(int steps)
{
    editSelectedRegion([steps](meshGridEntity& region, meshGrid& grid) {
        // Each pass grows the region the pass before left, and all of them together are a single
        // undo step.
        for (int step = 0; step < steps; ++step)
            region.growRegion(meshingGridOf(region, grid));
    });
}

void TextureGridRenderView::subdivideSelectedRegion()
{
    editSelectedRegion(
        [](meshGridEntity& region, meshGrid& grid) { region.subdivideRegion(meshingGridOf(region, grid)); });
}

void TextureGridRenderView::removeSelectedMeshes()
{
    // Counted while the selection still names the regions; the message at the end needs the number
    // after they are gone.
    const std::size_t removed = AppSideUtil::getSelectedTextureRegionNames().size();
    if (removed == 0) return;
    pushTextureUndo();
    AppSideUtil::removeSelectedMeshes();
    refreshDisplayUI();
    clearTableSelection();
    tellUser(regionsDeletedMessage(int(removed)).toStdString());
}

bool TextureGridRenderView::mergeSelectedMeshes(const std::string& name)
{
    // A refused merge leaves nothing to undo.
    if (!AppSideUtil::canMergeSelectedMeshes(name)) return false;
    const std::size_t merged = AppSideUtil::getSelectedTextureRegionNames().size();
    pushTextureUndo();
    AppSideUtil::mergeSelectedMeshes(name);
    refreshDisplayUI();
    clearTableSelection();
    tellUser("Merged " + std::to_string(merged) + " regions into \"" + name + "\"");
    return true;
}

void TextureGridRenderView::clearTableSelection()
{
    // The table is the selection the canvas follows: it empties with the canvas's.
    if (regions_view) regions_view->selectRowIndexes({}, false);
}

void TextureGridRenderView::setPolyCustomResolution(int xRes, int yRes)
{
    // Kept even when no polygon tool is open, because runPolyCustom hands the values to the next
    // one. Out of range input is pulled to the nearest limit, so -3 becomes 0.
    poly_custom_x_res = std::clamp(xRes, 0, kMaxPolyCustomResolution);
    poly_custom_y_res = std::clamp(yRes, 0, kMaxPolyCustomResolution);
    if (polycustom_render) {
        polycustom_render->xRes = poly_custom_x_res;
        polycustom_render->yRes = poly_custom_y_res;
    }
}

void TextureGridRenderView::runPolyCustom(int editMode)
{
    if (!render_manager) return;
    withDrawLock([&] {
        // A new polygon is one step when it closes; an edit session is one step from here.
        if (editMode == 1) pushTextureUndo();
        mesh_mode = kPolyCustom;
        // The pointer is overwritten on the next line, so the earlier tool must be marked here or
        // nothing in this class could end it.
        if (polycustom_render) polycustom_render->markedForRemoval = true;
        polycustom_render = new polyBorderComponent(basic_game.get());
        polycustom_render->mode = editMode;
        polycustom_render->xRes = poly_custom_x_res;
        polycustom_render->yRes = poly_custom_y_res;
        polycustom_render->clearUndo();
        if (editMode == 1) polycustom_render->rebuildMarkers(nullptr);
        // Called from the press handler, which holds the lock.
        polycustom_render->onBorderClosed = [this] {
            runRefreshDisplayUI();
            // Relies on a closed polygon's region being appended last: with five regions it is row
            // 4. When there is a table, selecting that row also shows the region, as the canvas
            // follows the table; without one it is shown directly.
            const int last = getNumRegions() - 1;
            if (regions_view)
                regions_view->selectRowIndexes({last}, false);
            else {
                invisAllRegionRenders();
                setRegionRenderVisible(last, true);
            }
            emit polyCustomClosed();
        };
        polycustom_render->onRegionChanged = [this](meshGridEntity& region) {
            showChangedRegion(region.getName());
        };
    });
    // Done after the draw lock is released. The handler takes the lock itself each time undo or
    // redo is used.
    if (host) {
        std::mutex* lock = &draw_lock;
        host->takeUndoRedo([this, lock](bool undo) {
            // Declared before the guard and so destroyed after it: the deferral ends only when the
            // lock is free again. Swapping the two lines would end it with the lock still held.
            tvk::NotificationDeferral deferral;
            std::lock_guard<std::mutex> guard(*lock);
            if (polycustom_render) polycustom_render->undoRedo(undo);
        });
    }
}

// Runs as a callback of the polygon tool and takes no lock, because the tool is driven with the
// draw lock held and a thread cannot take a std::mutex twice. The region is looked up by name,
// which does not depend on its position.
void TextureGridRenderView::showChangedRegion(const std::string& name)
{
    createRegionRenders();
    if (const meshGrid* grid = engine_state::getGlobalMeshGrid())
        setRegionRenderVisible(grid->findGridEntityIndex(name), true);
}

void TextureGridRenderView::setPolyCustomEditMode(int editMode)
{
    withDrawLock([&] {
        if (polycustom_render) polycustom_render->mode = editMode;
    });
}

void TextureGridRenderView::finishPolyCustom()
{
    if (host) host->giveBackUndoRedo();
    if (polycustom_render) polycustom_render->markedForRemoval = true;
    polycustom_render = nullptr;
}

bool TextureGridRenderView::runSlicePolygon()
{
    if (!polycustom_render) return false;
    bool sliced = false;
    withDrawLock([&] { sliced = polycustom_render->slicePolygon(); });
    if (sliced)
        QMetaObject::invokeMethod(
            this, [this] { refreshDisplayUI(); }, Qt::QueuedConnection);
    return sliced;
}

bool TextureGridRenderView::startMoveRegionWithPicture()
{
    const std::vector<std::string> names = AppSideUtil::getSelectedTextureRegionNames();
    // One lift at a time, of exactly one region, and only from the select mode, which is the mode
    // endMoveRegionWithPicture goes back to.
    if (!render_manager || names.size() != 1 || move_picture_render || mesh_mode != kSelect) return false;
    bool lifted = false;
    withDrawLock([&] {
        // The lifted pixels become textures of this canvas.
        makeCurrent();
        move_picture_render = new moveMeshAndPicRenderComponent(basic_game.get(), names.front());
        doneCurrent();
        // A lift that took no pixels is dropped at once and the mode stays at select, so false
        // means the canvas is as it was.
        lifted = !move_picture_render->empty();
        if (lifted) {
            mesh_mode = kMovePicture;
        } else {
            move_picture_render->markedForRemoval = true;
            move_picture_render = nullptr;
        }
    });
    return lifted;
}

void TextureGridRenderView::endMoveRegionWithPicture()
{
    withDrawLock([&] {
        if (move_picture_render) move_picture_render->markedForRemoval = true;
        move_picture_render = nullptr;
        // A mode other tools have set in the meantime is left alone.
        if (mesh_mode == kMovePicture) mesh_mode = kSelect;
    });
}

// Writes the moved pixels to a new picture file, then brings the project, the rig and both
// canvases into line with it. Nothing refers to the new file until the write has succeeded.
void TextureGridRenderView::applyMovedRegionPicture()
{
    meshGrid* grid = engine_state::getGlobalMeshGrid();
    // Copied out of the component, because the name is still needed after move_picture_render has
    // been set to null.
    const std::string name = move_picture_render->getRegionName();
    const meshGridEntity* region = grid ? grid->findGridEntity(name) : nullptr;
    if (!region || engine_state::getProjectPath().empty()) {
        endMoveRegionWithPicture();
        return;
    }
    // The pixels move into a copy under a new name, which the project takes once it is written.
    const glm::vec2 before = region->computePackageBoundingBox(*grid).first;
    const std::string newName = engine_state::makeUniqueCharacterImageName();
    const std::string target = engine_state::getProjectPath() + "/" + newName;
    // Read before the undo push and the move, so a failed move can put the flag back as it was.
    const bool wasChanged = engine_state::getProjectChanged();
    pushTextureUndo();
    bool moved = false;
    withDrawLock([&] { moved = move_picture_render->apply(grid->getTextureFilename(true), target); });
    endMoveRegionWithPicture();
    if (!moved) {
        // A failed move takes back the undo step, the changed flag and whatever was written of the
        // target file, and the project keeps its present picture.
        engine_state::discardLastUndoState(engine_state::UNDO_TEXTURE);
        engine_state::setProjectChanged(wasChanged);
        removeFile(target);
        return;
    }
    // The rig region cut from it keeps showing the same artwork.
    const glm::vec2 shift = region->computePackageBoundingBox(*grid).first - before;
    if (meshBoneComposition* rig = engine_state::getGlobalBoneComposition())
        if (meshTriPackage* cut = rig->getTriPackageByName(name))
            for (glm::vec2& uv : cut->getTriUvs())
                uv += shift;
    engine_state::setCharacterImageName(newName);
    swapNewTexture(newName);
    withDrawLock([&] {
        createRegionRenders();
        setRegionRenderVisible(grid->findGridEntityIndex(name), true);
    });
    // Comes last, when the picture's name, the grid and the rig's coordinates agree.
    if (host) host->refreshRigCanvas();
}
