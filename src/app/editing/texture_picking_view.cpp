/*
 * Runs the picking canvases as a shared base with two kinds of pick. initializeGL builds the
 * engine set, backdrop, picture and wireframes, then the subclass's extras; from then on drawView
 * draws the scene and only afterwards acts on flags set since the last frame, such as a picture
 * reload. A left press ends in pickAt, which changes the picked portion's tag or the table's
 * selection, and a later updateExtras turns that into opacity or visibility. Entities and textures
 * belong to the managers, so the pointers here are dropped by a mark or by name, never deleted.
 */
#include "app/editing/texture_picking_view.h"

#include "app/canvas/meshing/texture_grid_mesh_edit.h"
#include "app/editing/swap_image_window.h"
#include "foundation/single_bounce_value.h"
#include "model/mesh_grid.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/canvas_camera.h"
#include "render/gl_host.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/body_manager.h"
#include "state/engine_state.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

namespace engine_state = tvk::engine_state;

constexpr const char* kPickingBaseTextureTag = "base_texture_tag";

} // namespace

TexturePickingRenderView::TexturePickingRenderView(const look& style, QWidget* parent)
    : EditingCanvasView(parent), style(style)
{
    setFocusPolicy(Qt::ClickFocus);
}

TexturePickingRenderView::~TexturePickingRenderView()
{
    // Drawing stops first so that no frame runs during the teardown. Without a render manager
    // initializeGL never got that far and there is nothing to release; otherwise the GL context
    // must be current while GL objects are freed.
    stopDrawing();
    if (!render_manager) return;
    makeCurrent();
    shutDownCore();
    doneCurrent();
}

void TexturePickingRenderView::shutDownCore()
{
    // These pointers refer to entities of the render manager, so they are forgotten before the
    // engine set goes.
    region_renders.clear();
    base_texture_render = nullptr;
    releaseEngineSet();
}

void TexturePickingRenderView::setDrawActive(bool active)
{
    draw_active = active;
    if (active) {
        // Set before the timer starts, so the very first frame already reloads the picture.
        refresh_base_render = true;
        startDrawing(kDisplayTimerMs);
    } else {
        stopDrawing();
    }
}

void TexturePickingRenderView::initializeGL()
{
    EditingCanvasView::initializeGL();
    // Held to the end of the method. The lock is not recursive, so none of the helpers called
    // below may take it.
    std::lock_guard<std::mutex> lock(draw_lock);
    createEngineSet(kWorldScale, kWorldScale, programRowCanvas, 0.01f);
    const float repeat = style.backdropRepeat;
    if (std::unique_ptr<textureObject> checker =
            loadTextureFromBundleImage("checkerboard2.png", false, false, 0.0f, repeat, 0.0f, repeat)) {
        checker->name = "checkerboard2.png";
        checker_texture = checker.release();
        texture_manager->addTexture(checker_texture);
    }
    createScene({.plain = programs.plain});
    region_fade_value = std::make_unique<singleBounceValue>(0.3f, 1.0f, style.fadeStep);
    selected_region_index = -1;
    // A missing tile image costs only the backdrop; the picture and the regions are still made.
    if (checker_texture)
        if (std::unique_ptr<renderBasicTextureEntity> backdrop =
                renderBasicTextureEntity::create(nullptr, programs.plain, checker_texture)) {
            backdrop->tag = 1;
            backdrop->opacity = 0.1f;
            // Both looks centre on the middle of the unit square: a size of 10 spans -4.5 to 5.5,
            // a size of 1 spans 0 to 1. Their repeats give the same tile, as 10 / 50 and 1 / 5 are
            // both 0.2 world units.
            backdrop->position = b2Vec2(0.5f, 0.5f);
            backdrop->size = b2Vec2(style.backdropSize, style.backdropSize);
            render_manager->addEntity(backdrop.release(), false);
        }
    createBaseRender();
    createExtras();
    if (frames_picture)
        framePicture();
    else
        resetCamera();
    // setDrawActive may have been called before the canvas existed; the stored flag is honoured
    // here.
    if (draw_active) startDrawing(kDisplayTimerMs);
}

void TexturePickingRenderView::createBaseRender()
{
    // Old and new picture share one fixed name, so the old one leaves the manager before the new
    // one is added.
    if (base_texture) texture_manager->removeTexture(base_texture->name);
    base_texture = nullptr;
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    std::unique_ptr<textureObject> picture;
    if (grid)
        picture = loadTextureFromFile(grid->getTextureFilename(true), "", true, false, true, -1, -1, -1, -1, 0.0f,
                                      1.0f, 1.0f, 0.0f);
    // Without a picture the regions still show over the backdrop.
    if (!picture) picture = makePlainColourTexture(0, 0, 0, 0);
    picture->name = kPickingBaseTextureTag;
    base_texture = picture.release();
    texture_manager->addTexture(base_texture);
    // Only marked: the render manager owns the sprite and drops it in removeMarkedEntities at the
    // end of a frame.
    if (base_texture_render) base_texture_render->removeMark = true;
    std::unique_ptr<renderBasicTextureEntity> sprite =
        renderBasicTextureEntity::create(nullptr, programs.plain, base_texture);
    // Null when the sprite could not be made; placeBaseTextureRender then returns at once.
    base_texture_render = sprite.get();
    if (sprite) render_manager->addEntity(sprite.release(), false);
    createRegionRenders();
    placeBaseTextureRender();
}

void TexturePickingRenderView::placeBaseTextureRender()
{
    if (!base_texture_render) return;
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    const glm::vec2 size = grid ? grid->getAspectScale(true) : glm::vec2(1.0f, 1.0f);
    base_texture_render->size = b2Vec2(size.x, size.y);
    // Half the size as centre puts the lower corner on the origin: a size of (1, 0.5) is centred
    // on (0.5, 0.25). The wireframes use the same space, so they lie over the picture.
    base_texture_render->position = b2Vec2(size.x / 2.0f, size.y / 2.0f);
}

void TexturePickingRenderView::createRegionRenders()
{
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->removeMark = true;
    region_renders.clear();
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!grid) return;
    // Every region gets an entry, in grid order, because setRegionRenderVisible and regionAt take
    // index i to be region i. Skipping one here would shift all the later ones.
    for (const meshGridEntity& region : grid->getGridEntities()) {
        auto* render = new renderGeneralTrianglesEntity(programs.plain, plain_texture);
        render->tag = 1;
        render->setWireframe(true);
        render->visible = false;
        // A region meshed on a grid of its own indexes that grid's points.
        AppSideUtil::fillRegionRender(*render, *grid, region);
        render_manager->addEntity(render, false);
        region_renders.push_back(render);
    }
}

void TexturePickingRenderView::invisAllRegionRenders()
{
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->visible = false;
    selected_region_index = -1;
}

void TexturePickingRenderView::visAllRegionRenders()
{
    for (renderGeneralTrianglesEntity* render : region_renders)
        render->visible = true;
}

void TexturePickingRenderView::setRegionRenderVisible(int index, bool show)
{
    if (index < 0 || index >= int(region_renders.size())) return;
    region_renders[std::size_t(index)]->visible = show;
}

void TexturePickingRenderView::resetCamera()
{
    setCameraDimensions(1.0f, 1.0f);
    setCameraPos(b2Vec2(0.5f, 0.5f));
    updateCameraWithFrameSize(float(width()), float(height()));
}

void TexturePickingRenderView::framePicture()
{
    // Asked before the view has its GL, it frames the picture once it has.
    frames_picture = true;
    resetCamera();
    if (!camera) return;
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    const glm::vec2 size = grid ? grid->getAspectScale(true) : glm::vec2(1.0f, 1.0f);
    camera->frameBox(b2Vec2(0.0f, 0.0f), b2Vec2(size.x, size.y), kPictureFrameMargin);
}

// Undoes the camera's mapping and flips y, which grows upwards in the world and downwards in the
// widget. With the camera at (0.5, 0.5), 1 wide and 1 high, on a 400 x 400 view, the world point
// (0.25, 0.75) gives (100, 100). A camera without extent gives the null point instead of a
// division by zero.
QPointF TexturePickingRenderView::viewPointOf(float x, float y) const
{
    const b2Vec2 centre = getCameraPos();
    const float w = getCameraWidth(), h = getCameraHeight();
    if (w <= 0.0f || h <= 0.0f) return QPointF();
    return QPointF((x - (centre.x - w / 2)) / w * width(), (1.0 - (y - (centre.y - h / 2)) / h) * height());
}

void TexturePickingRenderView::drawView()
{
    render_manager->setViewportOffset(b2Vec2(0.0f, 0.0f));
    render_manager->applyViewport();
    tvk::gl::clearColorAndDepth(0.5f, 0.5f, 0.5f, 0.5f);
    body_manager->update();
    basic_game->update();
    render_manager->drawFrame(body_manager.get(), 0);
    // The rebuild sits between drawing and the removal of marked entities: the old sprite, whose
    // texture has just left the manager, goes without being drawn again, and the new one shows
    // from the next draw. The flag is cleared first, so one request makes one reload.
    if (refresh_base_render) {
        refresh_base_render = false;
        createBaseRender();
        baseRenderRebuilt();
    }
    updateExtras();
    render_manager->removeMarkedEntities();
    body_manager->cleanupBodies();
}

void TexturePickingRenderView::mousePressEvent(QMouseEvent* event)
{
    if (!render_manager) return;
    const QPointF at = getScreenPos(event);
    if (event->button() == Qt::RightButton) {
        withDrawLock([&] { beginPan(b2Vec2(float(at.x()), float(at.y()))); });
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const b2Vec2 world = getWorldPosFromScreen(b2Vec2(float(at.x()), float(at.y())));
    // Declared before the lock, so it is destroyed after the lock is released: notices held back
    // during the pick go out when their observers can take the draw lock themselves.
    tvk::NotificationDeferral deferral;
    std::lock_guard<std::mutex> lock(draw_lock);
    pickAt(world, event->modifiers());
}

void TexturePickingRenderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!render_manager || !event->buttons().testFlag(Qt::RightButton)) return;
    const QPointF at = getScreenPos(event);
    // By panStep, 100 view points of drag make a step of 0.1 world units against the drag, at any
    // zoom.
    withDrawLock([&] { panTo(b2Vec2(float(at.x()), float(at.y()))); });
}

void TexturePickingRenderView::wheelEvent(QWheelEvent* event)
{
    if (!render_manager) return;
    const int delta = event->angleDelta().y();
    // A purely sideways turn has no vertical delta and is ignored. Otherwise only the sign counts:
    // each event zooms by one fixed factor, however far the wheel turned.
    if (delta == 0) return;
    std::lock_guard<std::mutex> lock(draw_lock);
    zoomCamera(delta > 0 ? 1.1f : 0.9f);
}

bool TexturePickingRenderView::event(QEvent* event)
{
    return zoomOnPinch(event) || EditingCanvasView::event(event);
}

// ---- The region-image swap picker's canvas ----

SwapImageRenderView::SwapImageRenderView(QWidget* parent)
    : TexturePickingRenderView({.backdropSize = 1.0f, .backdropRepeat = 5.0f, .fadeStep = 0.025f}, parent)
{
    setObjectName("swapImageRenderView");
}

void SwapImageRenderView::createExtras()
{
    if (std::unique_ptr<textureObject> dark = loadTextureFromBundleImage("black.png", false, false, 0.0f, 1.0f, 0.0f, 1.0f)) {
        dark->name = "black.png";
        select_texture = dark.release();
        texture_manager->addTexture(select_texture);
    }
    // If the dark image did not load, select_texture is still null and this makes no portions.
    createPortionRenders();
}

void SwapImageRenderView::clearPortionRenders()
{
    for (auto& portion : portion_renders)
        portion.second->removeMark = true;
    portion_renders.clear();
}

void SwapImageRenderView::createPortionRenders()
{
    // Cleared before the checks below, so a missing manager leaves no portions behind from an
    // earlier build.
    clearPortionRenders();
    meshUVMotorManager* manager = engine_state::getGlobalUVMotorManager();
    if (!manager || !select_texture) return;
    const glm::vec2 scale = parent_controller ? parent_controller->getUVScaling() : glm::vec2(1.0f, 1.0f);
    for (auto& [tag, image] : manager->getImages()) {
        if (!image.valid) continue;
        std::unique_ptr<renderBasicTextureEntity> sprite =
            renderBasicTextureEntity::create(nullptr, programs.plain, select_texture);
        if (!sprite) continue;
        // Dividing by the UV scaling takes the image from texture coordinates to the picture's
        // space: with a scale of 0.8, a centre of 0.4 lands on 0.5 and a size of 0.2 becomes 0.25.
        sprite->position = b2Vec2(image.centre.x / scale.x, image.centre.y / scale.y);
        sprite->size = b2Vec2(image.size.x / scale.x, image.size.y / scale.y);
        sprite->opacity = kPortionOpacity;
        sprite->tag = 2;
        // The image's tag is kept beside the sprite, since the sprite's own tag is 2 for all
        // portions. The pointer is taken before release() hands the sprite over.
        portion_renders.emplace_back(tag, sprite.get());
        render_manager->addEntity(sprite.release(), false);
    }
}

void SwapImageRenderView::updatePortionRenders()
{
    // A fade value of 1 gives the pick an opacity of 0.75 and a value of 0.3 gives 0.225, against
    // 0.25 for the others. The value steps once per frame, so the pulse follows the frame rate.
    const float pulse = std::clamp(0.75f * region_fade_value->getValue(), 0.0f, 1.0f);
    for (auto& [tag, sprite] : portion_renders)
        sprite->opacity = tag == portion_select_index ? pulse : kPortionOpacity;
    region_fade_value->step();
}

void SwapImageRenderView::updateExtras()
{
    // Rebuilt inside the frame, where the draw lock is held, rather than in the setter. The picked
    // tag is kept, so the same image goes on pulsing if it still has a portion.
    if (regen_portions) {
        regen_portions = false;
        createPortionRenders();
    }
    updatePortionRenders();
}

void SwapImageRenderView::trySelectPortion(const b2Vec2& world)
{
    for (auto& [tag, sprite] : portion_renders)
        if (sprite->hitTest(world)) {
            // Stored before the controller is told, so getSelectSwapIndex already gives the new
            // pick inside portionPicked.
            portion_select_index = tag;
            if (parent_controller) parent_controller->portionPicked();
            return;
        }
}

void SwapImageRenderView::pickAt(const b2Vec2& world, Qt::KeyboardModifiers)
{
    trySelectPortion(world);
}

// ---- The add-region picker's canvas ----

AddRegionRenderView::AddRegionRenderView(QListWidget* table, QWidget* parent)
    : TexturePickingRenderView({.backdropSize = 10.0f, .backdropRepeat = 50.0f, .fadeStep = 0.01f}, parent), table(table)
{
    setObjectName("regionRenderView");
    setMinimumSize(400, 400);
    // Nothing here moves by itself: it draws when the pick or the window changes.
    drawOnRequest();
    tvk::NotificationCenter::defaultCenter().addObserver(
        this, [this](const tvk::Notification&) { regionSelectionChange(); },
        MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE);
}

AddRegionRenderView::~AddRegionRenderView()
{
    // The observer's lambda captures this, so it must not outlive the view.
    tvk::NotificationCenter::defaultCenter().removeObserver(this);
}

void AddRegionRenderView::regionSelectionChange()
{
    // A change while drawing is off needs no flag: switching on reloads the picture, and
    // baseRenderRebuilt then sets it.
    if (getDrawActive()) do_region_selection = true;
}

void AddRegionRenderView::baseRenderRebuilt()
{
    // The new wireframes start hidden: the table's rows are shown again.
    do_region_selection = true;
}

void AddRegionRenderView::updateExtras()
{
    updateSelectedRegion();
}

void AddRegionRenderView::updateSelectedRegion()
{
    if (!do_region_selection) return;
    do_region_selection = false;
    // Hiding all first makes deselected rows disappear too. Selected rows without a wireframe, as
    // when there is no grid, are ignored by setRegionRenderVisible.
    invisAllRegionRenders();
    for (int row = 0; row < table->count(); ++row)
        if (table->item(row)->isSelected()) setRegionRenderVisible(row, true);
}

int AddRegionRenderView::regionAt(const b2Vec2& world) const
{
    // Hidden wireframes are tested too, or only regions already selected could be clicked. Where
    // regions overlap, the lowest index wins.
    for (std::size_t i = 0; i < region_renders.size(); ++i)
        if (region_renders[i]->hitTest(world)) return int(i);
    return -1;
}

void AddRegionRenderView::pickAt(const b2Vec2& world, Qt::KeyboardModifiers modifiers)
{
    const int hit = regionAt(world);
    if (hit < 0) {
        table->clearSelection();
        return;
    }
    // With rows 0 and 2 selected, a plain click on region 1 leaves row 1 alone, while Control or
    // Meta keeps the others. Such a click on a selected row leaves it selected; it does not
    // toggle.
    if (!modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::MetaModifier)) table->clearSelection();
    // Only the table changes here; the wireframes follow in updateSelectedRegion. The item is null
    // if the table has fewer rows than the grid has regions.
    if (QListWidgetItem* item = table->item(hit)) item->setSelected(true);
}
