// The meshing canvas's engine set, frames, picture, region wireframes, camera and input.
#include "app/canvas/meshing/texture_grid_render_view.h"

#include "app/canvas/meshing/meshing_canvas_host.h"
#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "foundation/single_bounce_value.h"
#include "model/mesh_grid.h"
#include "model/mesh_triangle_select.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "render/basic_game.h"
#include "render/canvas_camera.h"
#include "render/components/deform_render_component.h"
#include "render/components/picture_move_components.h"
#include "render/components/poly_border_component.h"
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"
#include "state/texture_grid_selection.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;

// The canvas's picture carries this one name in the texture manager whichever file it came from.
// refreshPackageTexture removes the old picture by name, so it must do that before it adds the
// next, which bears the same name.
constexpr const char* kBaseTextureTag = "base_texture_tag";
constexpr float kStartBrushRadius = 0.01f;
// The framed picture's sides take this much of the view's, leaving a margin around it.
constexpr float kPictureFrameMargin = 1.1f;

// A picture as the canvas shows it: whole, clamped; an unreadable one is an empty texture.
std::unique_ptr<textureObject> loadBasePicture(const std::string& path, const decodedPicture& decoded = {})
{
    // Pixels handed over decoded take precedence over the path, which is read only when there are
    // none.
    std::unique_ptr<textureObject> picture =
        decoded ? makeTextureFromImage(decoded.pixels.get(), decoded.width, decoded.height, true, false, -1,
                                       -1, -1, -1, 0.0f, 1.0f, 1.0f, 0.0f)
                : loadTextureFromFile(path, "", true, false, true, -1, -1, -1, -1, 0.0f, 1.0f, 1.0f, 0.0f);
    // Callers release the result into the texture manager and read its name without a null check,
    // so a failed load must still yield a texture object.
    if (!picture) picture = makePlainColourTexture(0, 0, 0, 0);
    picture->name = kBaseTextureTag;
    return picture;
}

} // namespace

TextureGridRenderView::TextureGridRenderView(QWidget* parent) : EditingCanvasView(parent)
{
    setObjectName("textureGridRenderView");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and the brush circle,
    // its overlay and the polygon tool's following point all depend on plain hovering.
    setMouseTracking(true);
    drawOnRequest();
    // The handler only raises a flag; the next frame shows the selection.
    tvk::NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const tvk::Notification&) {
            // A change that arrives while drawing is off is dropped, not remembered: the flag
            // stays as it was and no frame is requested.
            if (!draw_active) return;
            do_region_selection = true;
            requestFrame();
        },
        MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE);
}

TextureGridRenderView::~TextureGridRenderView()
{
    // The handler captures this, so it is taken out before anything it touches goes away.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
    stopDrawing();
    // The render manager exists only once initializeGL has run. Without it there is no engine set
    // to release and no context needs to be made current.
    if (!render_manager) return;
    makeCurrent();
    shutDownCore();
    doneCurrent();
}

void TextureGridRenderView::shutDownCore()
{
    // A new region being painted draws with this canvas's entities.
    if (AppSideUtil::getNewMeshRender() && AppSideUtil::getNewMeshRender()->manager == render_manager.get())
        AppSideUtil::endNewMeshEdit();
    // These point at objects the engine set owns, so they are cleared before the release and
    // nothing can reach a freed entity through them.
    polycustom_render = nullptr;
    move_picture_render = nullptr;
    track_circle_render = nullptr;
    brush_overlay_render = nullptr;
    releaseEngineSet();
}

void TextureGridRenderView::initializeGL()
{
    EditingCanvasView::initializeGL();
    {
        std::lock_guard<std::mutex> lock(draw_lock);
        // The engine set comes first because everything after it uses its programs, textures and
        // managers. The backdrops must also exist before runTest, which fits border_render to the
        // picture.
        initCore(kWorldScale, kWorldScale);
        region_fade_value = std::make_unique<singleBounceValue>(0.3f, 1.0f, 0.01f);
        draw_active = true;
        do_region_selection = false;
        mesh_mode = kSelect;
        createBackground();
        initTrackCircle();
        // A picture asked for before the canvas existed still loads at the first frame.
        const bool swapPending = should_refresh_texture;
        // runTest overwrites mesh_texture_filename with the open grid's picture or the sample's,
        // so the requested name is saved first and the swap queued again afterwards, along with
        // any decoded pixels.
        const std::string pendingName = mesh_texture_filename;
        runTest();
        if (swapPending) delaySwapNewTexture(pendingName, std::move(pending_picture));
    }
    requestFrame();
}

void TextureGridRenderView::initCore(float worldXScaling, float worldYScaling)
{
    // However far it zooms in, the view shows at least this much of the picture.
    createEngineSet(worldXScaling, worldYScaling, programRowCanvas, 0.01f);
    // The tile repeats fifty times across the backdrop.
    if (std::unique_ptr<textureObject> checker =
            loadTextureFromBundleImage("checkerboard2.png", false, false, 0.0f, 50.0f, 0.0f, 50.0f)) {
        checker->name = "checkerboard2.png";
        // Ownership passes to the texture manager here. The raw pointer is kept only to build the
        // backdrop sprite from it.
        checker_texture = checker.release();
        texture_manager->addTexture(checker_texture);
    }

    createScene({.plain = programs.plain});
    // With no grid yet this frames a 1 by 1 box. runTest frames again once the real aspect is
    // known.
    frameWholePicture();
}

void TextureGridRenderView::createBackground()
{
    // Gives null when the texture or the sprite could not be made. The members may therefore stay
    // null, and placeBaseTextureRender skips such a sprite.
    const auto addBackdrop = [&](textureObject* texture, float opacity) -> renderBasicTextureEntity* {
        if (!texture) return nullptr;
        std::unique_ptr<renderBasicTextureEntity> sprite =
            renderBasicTextureEntity::create(nullptr, programs.plain, texture);
        if (!sprite) return nullptr;
        sprite->tag = 1;
        // Centred on (0.5, 0.5), a side of 10 spans -4.5 to 5.5 on both axes, well past the
        // picture. The checkered sprite keeps this size, while border_render is later shrunk to
        // the picture's own extent.
        sprite->size = b2Vec2(10.0f, 10.0f);
        sprite->position = b2Vec2(0.5f, 0.5f);
        sprite->opacity = opacity;
        render_manager->addEntity(sprite.get(), false);
        return sprite.release();
    };
    checker_render = addBackdrop(checker_texture, 0.1f);
    border_render = addBackdrop(plain_texture, 0.2f);
}

void TextureGridRenderView::initTrackCircle()
{
    if (track_circle_render) return;
    track_circle_render = new boneWeightCircleRender(basic_game.get());
    track_circle_render->setRadius(kStartBrushRadius);
    // The circle starts hidden and appears when the pointer moves or enters in a brush mode.
    track_circle_render->setVisible(false);
}

void TextureGridRenderView::runTest()
{
    // An open character keeps its grid and shows its own picture; only a start without one
    // gets the sample picture meshed.
    const meshGrid* open = engine_state::getGlobalMeshGrid();
    // The name asked for with false is the one the canvas keeps and compares by, while the form
    // asked for with true is handed to the loader.
    mesh_texture_filename =
        open ? open->getTextureFilename(false) : getResourcePathString("character-dragon2.png", "");
    base_texture = loadBasePicture(open ? open->getTextureFilename(true) : mesh_texture_filename).release();
    texture_manager->addTexture(base_texture);

    if (!open) {
        auto* grid = new meshGrid(50, 50);
        grid->setTextureFolder("");
        grid->setTextureFilename(mesh_texture_filename);
        grid->loadImageSize(false);
        engine_state::setGlobalMeshGrid(grid);
        meshTriangleImageSelectCriteria criteria(mesh_texture_filename);
        criteria.setMatchColor(0, 0, 0, 40);
        // The criteria settle which triangles stay active before the regions are built from them,
        // so this must come before rebuildGridEntities.
        criteria.applyToGrid(*grid);
        grid->rebuildGridEntities(false);
        std::vector<meshGridEntity>& entities = grid->getGridEntities();
        for (std::size_t i = 0; i < entities.size(); ++i)
            entities[i].setName("TextureMesh" + std::to_string(i));
        tvk::report() << "Number of entities: " << entities.size();
    }
    // The sprite and the wireframes are placed from the global grid, so both wait until the branch
    // above has set it. The table is reloaded last, when the regions it lists exist.
    replaceBaseTextureRender();
    createRegionRenders();
    reloadRegionTables();
    frameWholePicture();
}

void TextureGridRenderView::drawView()
{
    render_manager->setViewportOffset(b2Vec2(0.0f, 0.0f));
    render_manager->applyViewport();
    const glm::vec4 clear = engine_state::getGLClearColor();
    tvk::gl::clearColorAndDepth(clear.r, clear.g, clear.b, 1.0f);
    body_manager->update();
    basic_game->update();
    // The frame is drawn before marked entities are removed, so an entity marked since the last
    // frame can still be drawn once more. Code that sets removeMark therefore drops its own
    // pointer at once and does not wait for the removal.
    render_manager->drawFrame(body_manager.get(), 0);
    render_manager->removeMarkedEntities();
    body_manager->cleanupBodies();
    // The pulse, the selection and a picture swap are applied after the drawing, so what they
    // change is seen at the following draw.
    updateFadeRegions();
    updateSelectedRegion();
    if (should_refresh_texture) {
        // Cleared before the refresh, so that a request raised while it runs is kept and not
        // wiped.
        should_refresh_texture = false;
        refreshPackageTexture();
    }
}

void TextureGridRenderView::updateFadeRegions()
{
    region_fade_value->step();
    const float v = region_fade_value->getValue();
    // Colours are premultiplied, so the same value in all four channels is white at that opacity.
    // Hidden wireframes are coloured too, which keeps a newly shown one in step with the rest.
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->setAllColors(v, v, v, v);
}

void TextureGridRenderView::updateSelectedRegion()
{
    if (!do_region_selection) return;
    do_region_selection = false;
    // Without a table the canvas's own list is the selection, read before it is emptied.
    const std::vector<int> rows = regions_view ? tableSelection() : AppSideUtil::getSelectedTextureRegions();
    // This hides every wireframe and empties the selection list. The loop then shows each row and
    // puts it back in the list, and setRegionRenderVisible ignores rows the grid no longer has.
    invisAllRegionRenders();
    for (int row : rows)
        setRegionRenderVisible(row, true);
}

std::vector<int> TextureGridRenderView::tableSelection() const
{
    return regions_view ? regions_view->selectedRowIndexes() : std::vector<int>{};
}

void TextureGridRenderView::runPaused(const std::function<void()>& work)
{
    // The earlier state is put back in place of a plain true, so work done while drawing was
    // already off leaves it off.
    const bool wasActive = draw_active;
    draw_active = false;
    work();
    draw_active = wasActive;
}

// ---- The picture ----

void TextureGridRenderView::swapNewTexture(const std::string& fileName)
{
    // Before the engine set exists there is nowhere to load a texture, so the request is queued
    // and initializeGL carries it over to the first frame.
    if (!render_manager) {
        delaySwapNewTexture(fileName);
        return;
    }
    runPaused([&] {
        withDrawLock([&] {
            mesh_texture_filename = fileName;
            // Pixels left from an earlier queued swap would be shown in place of the named file,
            // so they are dropped. The grid is renamed next because the refresh reads the picture
            // under the grid's name.
            pending_picture = {};
            if (meshGrid* grid = engine_state::getGlobalMeshGrid()) grid->setTextureFilename(fileName);
            // The caller may be outside a frame, where the context is not current, and the refresh
            // creates and frees textures.
            makeCurrent();
            refreshPackageTexture();
            doneCurrent();
        });
    });
}

void TextureGridRenderView::delaySwapNewTexture(const std::string& fileName, decodedPicture decoded)
{
    // There is one slot, so several requests before a frame merge into one refresh that uses the
    // last name and pixels. A call without pixels also discards those of an earlier request.
    mesh_texture_filename = fileName;
    pending_picture = std::move(decoded);
    should_refresh_texture = true;
    keep_view_on_refresh = false;
    requestFrame();
}

void TextureGridRenderView::delayReloadKeepingView(const std::string& fileName)
{
    // Worked out before delaySwapNewTexture resets both flags. With nothing pending the view is
    // kept; with an ordinary swap pending, which is to reframe, the result is false and the new
    // picture is still framed.
    const bool keep = !should_refresh_texture || keep_view_on_refresh;
    delaySwapNewTexture(fileName);
    keep_view_on_refresh = keep;
}

void TextureGridRenderView::refreshPackageTexture()
{
    // The caller must hold the draw lock with the context current, as drawView and swapNewTexture
    // do. The keep-view flag serves one refresh and is consumed here.
    const bool keepView = keep_view_on_refresh;
    keep_view_on_refresh = false;
    // The shown size is noted while the old sprite is still known, for the comparison that decides
    // at the end whether the view may stay.
    const b2Vec2 shownSize = base_texture_render ? base_texture_render->size : b2Vec2(0.0f, 0.0f);
    if (base_texture_render) base_texture_render->removeMark = true;
    base_texture_render = nullptr;
    clearRegionRenders();
    // The lookup is by the name that every base picture shares, so the old texture must be gone
    // before the new one is added.
    if (base_texture) texture_manager->removeTexture(base_texture->name);
    base_texture = nullptr;
    render_manager->removeMarkedEntities();
    body_manager->cleanupBodies();

    // The picture is read under the grid's name before the grid takes the canvas's.
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    base_texture =
        loadBasePicture(grid ? grid->getTextureFilename(true) : mesh_texture_filename, pending_picture)
            .release();
    // Frees the handed-over pixels once the texture is made, and lets the next refresh read its
    // file.
    pending_picture = {};
    texture_manager->addTexture(base_texture);
    replaceBaseTextureRender();
    createGridMesh(false, false);
    // The selected regions' wireframes show again on the next frame.
    do_region_selection = true;
    // The reload is posted to the event loop so that it runs after this frame and its lock are
    // done. With this as the context object, Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { reloadRegionTables(); }, Qt::QueuedConnection);
    // Keeping the view makes sense only for a picture of unchanged size: a reload from 1.5 by 1 to
    // 1.5 by 1 leaves the camera alone, while a change to 1 by 1 frames it again.
    if (!keepView || !base_texture_render || base_texture_render->size != shownSize) frameWholePicture();
}

void TextureGridRenderView::replaceBaseTextureRender()
{
    // The old sprite is only marked, and the render manager removes it later. The member is
    // pointed at the new sprite straight away, or at null when that could not be created.
    if (base_texture_render) base_texture_render->removeMark = true;
    std::unique_ptr<renderBasicTextureEntity> sprite =
        renderBasicTextureEntity::create(nullptr, programs.plain, base_texture);
    base_texture_render = sprite.get();
    if (sprite) {
        // Smoothed when magnified, as the rig and animating canvases draw it.
        sprite->linearFiltering = true;
        render_manager->addEntity(sprite.release(), false);
    }
    placeBaseTextureRender();
}

void TextureGridRenderView::placeBaseTextureRender()
{
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    const glm::vec2 size = grid ? grid->getAspectScale(true) : glm::vec2(1.0f, 1.0f);
    // A sprite is positioned by its centre, so half the extent puts the lower corner on the
    // origin. A picture twice as wide as high has extent (2, 1) and centre (1, 0.5).
    const b2Vec2 extent(size.x, size.y), centre(size.x / 2.0f, size.y / 2.0f);
    for (renderBasicTextureEntity* sprite : {base_texture_render, border_render}) {
        if (!sprite) continue;
        sprite->size = extent;
        sprite->position = centre;
    }
}

// ---- Region wireframes and selection ----

void TextureGridRenderView::createRegionRenders()
{
    // The new list must match the grid's regions index for index, since table rows, the selection
    // and hit tests all use that index. The selection is rechecked even when there is no grid.
    clearRegionRenders();
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    // Indices the changed grid no longer has must not be read as regions.
    AppSideUtil::revalidateSelectedTextureRegions(grid);
    if (!grid) return;
    for (const meshGridEntity& region : grid->getGridEntities()) {
        auto* render = new renderGeneralTrianglesEntity(programs.plain, plain_texture);
        render->tag = 2;
        render->setWireframe(true);
        render->visible = false;
        AppSideUtil::fillRegionRender(*render, *grid, region);
        render_manager->addEntity(render, false);
        region_renders.push_back(render);
    }
}

void TextureGridRenderView::clearRegionRenders()
{
    // The entities are marked and forgotten here, and the render manager removes them later. Do
    // not hold on to a pointer from region_renders across this call.
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->removeMark = true;
    region_renders.clear();
}

void TextureGridRenderView::visAllRegionRenders()
{
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->visible = true;
}

void TextureGridRenderView::invisAllRegionRenders()
{
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->visible = false;
    AppSideUtil::clearSelectedTextureRegions();
}

void TextureGridRenderView::setRegionRenderVisible(int index, bool show)
{
    if (index < 0 || index >= int(region_renders.size())) return;
    // Hiding leaves the selection list untouched. Only showing writes to it, so a caller that
    // wants a region deselected has to clear the list itself.
    region_renders[std::size_t(index)]->visible = show;
    if (show) AppSideUtil::selectTextureRegion(index);
}

void TextureGridRenderView::runRefreshDisplayUI()
{
    createRegionRenders();
    reloadRegionTables();
}

void TextureGridRenderView::refreshDisplayUI()
{
    // The draw lock is not recursive, so code already inside it must call runRefreshDisplayUI
    // directly or it would deadlock.
    withDrawLock([&] { runRefreshDisplayUI(); });
}

void TextureGridRenderView::reloadRegionTables()
{
    if (regions_view) regions_view->reloadData();
}

void TextureGridRenderView::trySelectRegionRender(float x, float y, bool additive)
{
    int hit = -1;
    // The search stops at the first hit, so where regions overlap the one earliest in the grid's
    // order wins.
    for (std::size_t i = 0; i < region_renders.size() && hit < 0; ++i)
        if (region_renders[i]->hitTest(b2Vec2(x, y))) hit = int(i);
    if (hit < 0) return;
    if (regions_view) {
        // The clicked row goes first and an additive click appends the rows already selected: with
        // 1 and 4 selected, a click on 2 passes {2, 1, 4}. The wireframes are left alone here,
        // since the table's notification brings them up to date.
        std::vector<int> rows = {hit};
        if (additive)
            for (int row : regions_view->selectedRowIndexes())
                rows.push_back(row);
        regions_view->selectRowIndexes(rows, false);
        return;
    }
    if (!additive) AppSideUtil::clearSelectedTextureRegions();
    AppSideUtil::selectTextureRegion(hit);
    do_region_selection = true;
}

// ---- Camera ----

void TextureGridRenderView::frameWholePicture()
{
    if (!camera) return;
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    const glm::vec2 size = grid ? grid->getAspectScale(true) : glm::vec2(1.0f, 1.0f);
    camera->frameBox(b2Vec2(0.0f, 0.0f), b2Vec2(size.x, size.y), kPictureFrameMargin);
}

// ---- Mesh mode and brush ----

void TextureGridRenderView::setMeshMode(int mode)
{
    mesh_mode = mode;
    // Before the engine set exists only the number is stored, and initializeGL then sets the mode
    // to select. Leaving the brush modes hides the circle here, but entering them does not show
    // it; pointer movement does.
    if (!render_manager) return;
    if (!brushMode()) showTrackCircle(false);
    withDrawLock([&] {
        showBrushCoverage();
        if (mode == kBoundaryRemesh) {
            region_define_triangles.clear();
            // Entering the mode again discards the earlier picks together with their overlay.
            if (boundary_selection_render) boundary_selection_render->removeMark = true;
            boundary_selection_render = new renderGeneralTrianglesEntity(programs.plain, plain_texture);
            render_manager->addEntity(boundary_selection_render, false);
            const meshGrid* grid = engine_state::getGlobalMeshGrid();
            const std::vector<glm::vec2> none;
            const std::vector<glm::vec2>& points = grid ? grid->getGridPts() : none;
            const int triangles = grid ? int(grid->getGridTris().size()) : 0;
            // The overlay has a slot for every grid point and triangle at the grid's own indices.
            // All slots start as (0, 0, 0), a triangle with no area, so the overlay is complete
            // yet invisible.
            boundary_selection_render->resize(int(points.size()), triangles);
            for (std::size_t i = 0; i < points.size(); ++i)
                boundary_selection_render->setPoint(int(i), points[i].x, points[i].y, points[i].x,
                                                    1.0f - points[i].y);
            // Nothing shows until a triangle is picked.
            for (int t = 0; t < triangles; ++t)
                boundary_selection_render->setTriangle(t, 0, 0, 0);
            boundary_selection_render->setAllColors(0.5f, 0.5f, 0.5f, 0.5f);
        } else if (mode == kSelect && boundary_selection_render) {
            // Only the switch to select drops the overlay. Going to any other mode leaves it and
            // the picked triangles in place.
            boundary_selection_render->removeMark = true;
            boundary_selection_render = nullptr;
        }
    });
}

void TextureGridRenderView::setTrackCircleRadius(float radius)
{
    if (track_circle_render) track_circle_render->setRadius(radius);
    // Which triangles the brush covers depends on its radius, so the overlay is worked out again
    // even though the pointer has not moved.
    showBrushCoverage();
}

float TextureGridRenderView::getTrackCircleRadius() const
{
    return track_circle_render ? track_circle_render->getRadius() : kStartBrushRadius;
}

void TextureGridRenderView::showTrackCircle(bool show)
{
    if (track_circle_render) track_circle_render->setVisible(show);
}

void TextureGridRenderView::moveBrush(const b2Vec2& world)
{
    // The stored point is what showBrushCoverage measures from and where strokeBrushTo starts its
    // next path, so it must be set before the overlay is rebuilt.
    brush_point = world;
    if (track_circle_render) track_circle_render->setPosition(world);
    showBrushCoverage();
}

void TextureGridRenderView::showBrushCoverage()
{
    // Outside the brush modes the overlay is dropped. Inside them one entity is kept and its
    // geometry replaced on each call, so this has to run after any change of pointer, radius, mode
    // or triangles.
    if (!render_manager) return;
    if (!brushMode()) {
        if (brush_overlay_render) brush_overlay_render->removeMark = true;
        brush_overlay_render = nullptr;
        return;
    }
    if (!brush_overlay_render) {
        brush_overlay_render = new renderGeneralTrianglesEntity(programs.plain, plain_texture);
        brush_overlay_render->tag = 2;
        render_manager->addEntity(brush_overlay_render, false);
        // The circle stays over the triangles.
        if (track_circle_render && track_circle_render->getCircle() && track_circle_render->getCircle()->visible)
            track_circle_render->setVisible(true);
    }
    const bool adding = mesh_mode == kSculptAdd;
    AppSideUtil::brushCoverage coverage = AppSideUtil::coverageAtBrush(
        region_renders, AppSideUtil::getNewMeshRender(), AppSideUtil::getNewMeshEntity(), brush_point.x,
        brush_point.y, getTrackCircleRadius(), adding);
    // With the pointer away a stroke has no target. The region's held triangles stay lit, but the
    // preview of changes is left out.
    if (!pointer_inside) coverage.changed.clear();
    // Each triangle has corners of its own so that it takes one colour; colours are
    // premultiplied.
    std::vector<glm::vec2> corners;
    std::vector<glm::vec4> colours;
    const std::vector<glm::vec2> none;
    const std::vector<glm::vec2>& points = coverage.grid ? coverage.grid->getGridPts() : none;
    const auto putTriangles = [&](const std::vector<std::array<int, 3>>& triangles, const glm::vec4& colour) {
        for (const std::array<int, 3>& triangle : triangles)
            for (int corner : triangle) {
                // An index the grid has no point for becomes the origin, so a mismatch between
                // triangles and points never reads past the array.
                corners.push_back(corner >= 0 && corner < int(points.size()) ? points[std::size_t(corner)]
                                                                              : glm::vec2(0.0f));
                colours.push_back(colour);
            }
    };
    // Held triangles go in first and changed ones after, so the later ones draw over them: blue
    // for the region, green for what would be added, red for what would be taken out.
    putTriangles(coverage.held, glm::vec4(0.25f, 0.6f, 1.0f, 0.4f));
    putTriangles(coverage.changed,
                 adding ? glm::vec4(0.2f, 1.0f, 0.3f, 0.7f) : glm::vec4(1.0f, 0.2f, 0.15f, 0.7f));
    // The brush's edge, around what it takes: a white ring two pixels wide inside a dark one,
    // whatever the zoom.
    if (pointer_inside) {
        // The world width of one view pixel: 2 world units across 1000 pixels give 0.002. The
        // lower bound of 1 prevents a division by zero while the widget has no width.
        const float pixel = (render_manager->cameraView[2] - render_manager->cameraView[0]) / float(std::max(width(), 1));
        const float radius = coverage.grid ? coverage.circleRadius : getTrackCircleRadius();
        const auto putRing = [&](float inner, float outer, const glm::vec4& colour) {
            constexpr int kSegments = 64;
            const glm::vec2 centre(brush_point.x, brush_point.y);
            // Each segment is a quad between two angles, split into two triangles. That makes 64
            // times 6, or 384 corners a ring.
            for (int k = 0; k < kSegments; ++k) {
                const float a0 = 2.0f * glm::pi<float>() * float(k) / kSegments;
                const float a1 = 2.0f * glm::pi<float>() * float(k + 1) / kSegments;
                const glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
                const glm::vec2 quad[4] = {centre + inner * d0, centre + outer * d0, centre + outer * d1,
                                           centre + inner * d1};
                for (int corner : {0, 1, 2, 0, 2, 3}) {
                    corners.push_back(quad[corner]);
                    colours.push_back(colour);
                }
            }
        };
        // With radius 0.05 and pixel 0.002 the dark ring runs from 0.048 to 0.054 and the light
        // one from 0.050 to 0.052. The light one is added second so that it covers the middle and
        // dark edges remain on both sides.
        putRing(radius - pixel, radius + 2.0f * pixel, glm::vec4(0.0f, 0.0f, 0.0f, 0.6f));
        putRing(radius, radius + pixel, glm::vec4(1.0f, 1.0f, 1.0f, 0.95f));
    }
    // No triangles are reserved because the index list below supplies them. No corner is shared,
    // so the indices simply count 0, 1, 2 and on.
    brush_overlay_render->resize(int(corners.size()), 0);
    std::vector<unsigned> indices(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::vec2 p = corners[i];
        const glm::vec4 c = colours[i];
        brush_overlay_render->setPoint(int(i), p.x, p.y, p.x, 1.0f - p.y);
        // Premultiplying turns the added green (0.2, 1.0, 0.3, 0.7) into (0.14, 0.7, 0.21, 0.7).
        brush_overlay_render->setPointColor(int(i), c.r * c.a, c.g * c.a, c.b * c.a, c.a);
        indices[i] = unsigned(i);
    }
    brush_overlay_render->setIndices(indices);
}

void TextureGridRenderView::strokeBrush(const b2Vec2& world)
{
    const bool adding = mesh_mode == kSculptAdd;
    // The coverage is taken before the stroke, since it must describe what the stroke is about to
    // change in order to explain why nothing will. It does not stop the stroke, and the overlay is
    // rebuilt afterwards from the changed triangles.
    const AppSideUtil::brushCoverage coverage =
        AppSideUtil::coverageAtBrush(region_renders, AppSideUtil::getNewMeshRender(),
                                     AppSideUtil::getNewMeshEntity(), world.x, world.y, getTrackCircleRadius(), adding);
    if (!coverage.grid)
        tellUser("The brush needs a region: select one region and press Sculpt, or press New to paint a new one.");
    else if (adding && coverage.changed.empty() && coverage.refused > 0)
        tellUser("A new region takes only triangles that no other region holds.");
    if (adding)
        addTriangles(world.x, world.y);
    else
        removeTriangles(world.x, world.y);
    showBrushCoverage();
}

void TextureGridRenderView::strokeBrushTo(const b2Vec2& world)
{
    // A quick drag's moves come far apart: strokes in steps of half the radius between them
    // leave no cell under the path unpainted.
    const b2Vec2 from = brush_point;
    const b2Vec2 path = world - from;
    const float step = 0.5f * getTrackCircleRadius();
    // With radius 0.01 the step is 0.005, so a path of 0.023 gives ceil(4.6), or 5 strokes 0.0046
    // apart. A path of no length still gets one stroke, and a zero radius gives a single stroke at
    // the end point.
    const int steps = step > 0.0f ? std::max(1, int(std::ceil(path.Length() / step))) : 1;
    for (int i = 1; i <= steps; ++i) {
        // Points are measured from the saved start because moveBrush overwrites brush_point on
        // every pass. The last pass has the fraction 1 and ends at the pointer.
        moveBrush(from + (float(i) / float(steps)) * path);
        strokeBrush(brush_point);
    }
}

void TextureGridRenderView::tellUser(const std::string& message) const
{
    // Without a host the message is dropped.
    if (host) host->tellUser(message);
}

// ---- Input ----

b2Vec2 TextureGridRenderView::worldPointOf(const QMouseEvent* event) const
{
    const QPointF at = getScreenPos(event);
    return getWorldPosFromScreen(b2Vec2(float(at.x()), float(at.y())));
}

void TextureGridRenderView::mousePressEvent(QMouseEvent* event)
{
    // Input can arrive before the canvas is initialized, and the conversions and tools below need
    // the engine set.
    if (!render_manager) return;
    const QPointF at = getScreenPos(event);
    // With space held the left button pans, as the right one does.
    if (event->button() == Qt::RightButton || (isPanKeyDown() && event->button() == Qt::LeftButton)) {
        withDrawLock([&] { beginPan(b2Vec2(float(at.x()), float(at.y()))); });
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Set only for a press that goes to a tool. A left drag that began as a pan leaves it false,
    // so letting go of space halfway does not turn the rest of the drag into strokes.
    left_dragging = true;
    const b2Vec2 world = worldPointOf(event);
    withDrawLock([&] { leftDown(world, event->modifiers()); });
}

void TextureGridRenderView::leftDown(const b2Vec2& world, Qt::KeyboardModifiers modifiers)
{
    switch (mesh_mode) {
    case kSelect:
        trySelectRegionRender(world.x, world.y, modifiers.testFlag(Qt::ControlModifier));
        break;
    case kBoundaryRemesh:
        regionDefineTriangles(world.x, world.y);
        break;
    case kSculptAdd:
    case kSculptRemove:
        // The stroke starts here, whatever the pointer crossed on its way.
        moveBrush(world);
        strokeBrush(world);
        break;
    case kPolyCustom:
        if (polycustom_render) pressPolyCustom(world, modifiers);
        break;
    case kMovePicture:
        // A press that misses the lifted pixels ends the mode. That is queued because this code
        // runs under the draw lock, and so that the component is not taken down within its own
        // press.
        if (move_picture_render && !move_picture_render->press(world))
            QMetaObject::invokeMethod(this, [this] { endMoveRegionWithPicture(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void TextureGridRenderView::pressPolyCustom(const b2Vec2& world, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier), control = modifiers.testFlag(Qt::ControlModifier);
    // The tool does not report what a press did, so the point count and the mode are noted
    // beforehand and compared afterwards.
    const std::size_t points = polycustom_render->markers.size();
    const int modeBefore = polycustom_render->mode;
    polycustom_render->mouseDown(world, shift, control);
    if (modeBefore == 0 && polycustom_render->mode == 1) {
        // The press closed the outline into the grid's newest region.
        const meshGrid* grid = engine_state::getGlobalMeshGrid();
        if (grid && !grid->getGridEntities().empty())
            tellUser("Made the region \"" + grid->getGridEntities().back().getName() +
                     "\" from the outline; drag its points to change it");
        return;
    }
    // Editing takes presses on the region's points and its border only; say so when one missed.
    if (polycustom_render->mode != 1) return;
    // An edit press that did something stays silent: Shift + click on the border of a 5-point
    // region gives 6 points, so the counts differ. An unchanged count, or a plain press that
    // leaves no point selected, means it missed.
    if (polycustom_render->markers.empty())
        tellUser("Select a drawn region to edit its points.");
    else if ((shift || control) && polycustom_render->markers.size() == points)
        tellUser("Shift + click on the region's border adds a point; Ctrl + click on a point removes it.");
    else if (!shift && !control && polycustom_render->getSelectedPoint() < 0)
        tellUser("Drag a point of the drawn region to move it; Shift + click adds a point, Ctrl + click removes "
                 "one. Back ends the editing.");
}

void TextureGridRenderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!render_manager) return;
    // Set before moveBrush below, so that the overlay built for this move already includes the
    // ring and the preview.
    pointer_inside = true;
    const QPointF at = getScreenPos(event);
    const b2Vec2 world = worldPointOf(event);
    // Panning is tested before the tools, so holding space pauses a stroke and moves the view
    // while the left button stays down.
    if (event->buttons().testFlag(Qt::RightButton) ||
        (isPanKeyDown() && event->buttons().testFlag(Qt::LeftButton))) {
        withDrawLock([&] { panTo(b2Vec2(float(at.x()), float(at.y()))); });
        return;
    }
    if (event->buttons().testFlag(Qt::LeftButton) && left_dragging) {
        withDrawLock([&] { leftDragged(world); });
        return;
    }
    // A move with no button: the brush and the polygon's following point.
    if (brushMode()) {
        moveBrush(world);
        // Entering a brush mode does not show the circle, so the first hover does. The check keeps
        // later moves from showing it again each time.
        if (track_circle_render && track_circle_render->getCircle() && !track_circle_render->getCircle()->visible)
            showTrackCircle(true);
    }
    else if (mesh_mode == kPolyCustom && polycustom_render)
        polycustom_render->pointerMoved(world);
}

void TextureGridRenderView::leftDragged(const b2Vec2& world)
{
    // Select mode has no branch here, so dragging in it does nothing. In boundary remesh each move
    // picks the triangle under the pointer.
    if (brushMode())
        strokeBrushTo(world);
    else if (mesh_mode == kPolyCustom && polycustom_render)
        polycustom_render->pointerMoved(world);
    else if (mesh_mode == kBoundaryRemesh)
        regionDefineTriangles(world.x, world.y);
    else if (mesh_mode == kMovePicture && move_picture_render)
        move_picture_render->drag(world);
}

void TextureGridRenderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!render_manager || event->button() != Qt::LeftButton) return;
    left_dragging = false;
    const b2Vec2 world = worldPointOf(event);
    withDrawLock([&] {
        // The region table is reloaded once when the button comes up, not at each of the many
        // strokes a drag makes.
        if (brushMode())
            reloadRegionTables(); // the triangle counts
        else if (mesh_mode == kPolyCustom && polycustom_render)
            polycustom_render->mouseUp(world);
    });
    // Runs after the lock above is released, since commands that change the grid take it
    // themselves. A press and release without movement has a zero offset and leaves the picture as
    // it was.
    if (mesh_mode == kMovePicture && move_picture_render && move_picture_render->getTotalOffset().LengthSquared() > 0.0f)
        applyMovedRegionPicture();
}

void TextureGridRenderView::wheelEvent(QWheelEvent* event)
{
    if (!draw_active || !render_manager) return;
    const int delta = event->angleDelta().y();
    // Only the direction counts: 120 and 15 both zoom by 1.1, and any negative value by 0.9. A
    // purely horizontal scroll has no vertical part and is ignored.
    if (delta == 0) return;
    withDrawLock([&] { zoomCamera(delta > 0 ? 1.1f : 0.9f); });
}

bool TextureGridRenderView::event(QEvent* event)
{
    // The base class sees the event only when it was not taken as a pinch.
    return zoomOnPinch(event) || EditingCanvasView::event(event);
}

void TextureGridRenderView::enterEvent(QEnterEvent* event)
{
    pointer_inside = true;
    if (brushMode()) {
        const QPointF at = event->position();
        // An enter event is not a mouse event, so worldPointOf cannot convert it and the flip is
        // done here. Qt counts y downwards and the canvas upwards: at height 600, y 50 becomes
        // 550.
        moveBrush(getWorldPosFromScreen(b2Vec2(float(at.x()), float(height() - at.y()))));
        showTrackCircle(true);
    }
    EditingCanvasView::enterEvent(event);
}

void TextureGridRenderView::leaveEvent(QEvent* event)
{
    // Cleared before the overlay is rebuilt, so the ring and the preview disappear while the
    // region's held triangles stay visible.
    pointer_inside = false;
    showTrackCircle(false);
    showBrushCoverage();
    EditingCanvasView::leaveEvent(event);
}
