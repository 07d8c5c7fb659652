/*
 * Hosts the clip compositor in a modal dialog: a GL view passes input to a module that blends
 * clips, and a controller opens and closes it around the main canvas. Opening sets a reload flag;
 * the next drawn frame loads the pictures, renders, and queues the computation of the animation
 * cache. Callbacks from the module come back through the view, which defers menu and closing work
 * to its event loop. Closing restores the clip that was active at opening, unless the module made
 * a new clip, which then stays active.
 */
#include "app/compose/anim_compose_window.h"

#include "app/animate/animate_hosts.h"
#include "app/animate/playback_view.h"
#include "app/canvas/rig_render_view.h"
#include "document/clip_operations.h"
#include "document/undo_snapshots.h"
#include "foundation/file_util.h"
#include "model/mesh_grid.h"
#include "platform/ui_bridge.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/plain_texture.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

glm::vec2 composePoint(const QPointF& point)
{
    return glm::vec2(float(point.x()), float(point.y()));
}

void postCompose(const char* name, const void* sender)
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(name, sender);
}

// A picture as the canvas loads it: whole, upright, clamped; named so the manager finds it.
textureObject* loadComposePicture(const std::string& path, const char* name)
{
    std::unique_ptr<textureObject> picture = AppSideUtil::loadPlainTexture(path);
    if (!picture) return nullptr;
    picture->name = name;
    return picture.release();
}

} // namespace

// ---- View ----

AnimComposeGLView::AnimComposeGLView(animatePageHost& host, QWidget* parent)
    : moduleHostView(parent), host(host)
{
    drawOnRequest();
    setActive(false);
}

// Frames are drawn on request, so work that is under way has to ask for more of them here. A
// pending reload counts even without a module; computing, playing and queued tasks need one, and
// an inactive view leaves the answer to the base class.
bool AnimComposeGLView::keepsDrawing() const
{
    const QVAnimCompose* module = getModule();
    return moduleHostView::keepsDrawing() ||
           (isActive() && (reload_char || (module && (module->computing || module->playing ||
                                                      !module->pendingTasks.empty()))));
}

std::unique_ptr<QVBaseProcessModule> AnimComposeGLView::createModule()
{
    auto module = std::make_unique<QVAnimCompose>();
    // showNewClipMenu() locks draw_lock, which is not recursive; run directly from a callback made
    // under that lock, it would deadlock. Queued, it starts after the callback has returned.
    module->onAddClip = [this] {
        QMetaObject::invokeMethod(this, [this] { showNewClipMenu(); }, Qt::QueuedConnection);
    };
    module->onClipCreated = [this](const std::string& name) { closeAndLoadNewClip(name); };
    module->onExported = [this] {
        if (RigRenderView* canvas = host.canvas()) {
            canvas->setRecomputeCache(true);
            postCompose(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, canvas);
        }
    };
    if (RigRenderView* canvas = host.canvas()) module->runTasks = canvas->getRunTasks();
    return module;
}

void AnimComposeGLView::loadRenderChar()
{
    QVAnimCompose* module = getModule();
    if (!module) return;
    // Its character picture goes with the textures.
    module->removePreviewEntity();
    // Both names are freed first, so a second opening does not add to the pictures of the first.
    for (const char* name : {"compose_character", "compose_atlas"})
        module->textureMgr->removeTexture(name);
    textureObject* character = nullptr;
    if (meshGrid* grid = engine_state::getGlobalMeshGrid())
        character = loadComposePicture(grid->getTextureFilename(true), "compose_character");
    const auto [atlasJson, atlasPng] = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
    textureObject* atlas = fileExists(atlasPng) ? loadComposePicture(atlasPng, "compose_atlas") : nullptr;
    if (character) module->textureMgr->addTexture(character);
    if (atlas) module->textureMgr->addTexture(atlas);
    // Assigned even when null, since the textures they pointed to were removed above.
    module->charTexture = character;
    module->atlasTexture = atlas;
}

void AnimComposeGLView::drawModuleFrame(int width, int height)
{
    QVAnimCompose* module = getModule();
    if (reload_char) {
        // The project's picture may have changed since the last opening.
        loadRenderChar();
    }
    module->render(width, height, true, 0.0f);
    if (reload_char) {
        reload_char = false;
        // Queued after render(), so the computation waits until this frame has been drawn with the
        // new pictures. The queued task makes keepsDrawing() ask for further frames. The module
        // holds the list itself, so the captured pointer is valid as long as the task.
        module->pendingTasks.push_back([module] { module->startComputeAnimCache(); });
    }
}

void AnimComposeGLView::moduleMouseDown(const QPointF& point, bool rightButton)
{
    getModule()->mouseDownEvent(composePoint(point), rightButton);
}

void AnimComposeGLView::moduleMouseDragged(const QPointF& point)
{
    getModule()->mouseDragEvent(composePoint(point));
}

void AnimComposeGLView::moduleMouseUp(const QPointF&)
{
    getModule()->mouseUpEvent();
}

void AnimComposeGLView::moduleScroll(int amount)
{
    getModule()->scrollZoom(amount);
}

void AnimComposeGLView::keyPressEvent(QKeyEvent* event)
{
    {
        std::lock_guard<std::mutex> hold(draw_lock);
        // The lock covers only this test and is let go before the base class handles the key;
        // during the computation keys are dropped.
        if (!getModule() || getModule()->computing) return;
    }
    moduleHostView::keyPressEvent(event);
}

void AnimComposeGLView::showNewClipMenu()
{
    std::vector<std::string> names;
    {
        // Only the names are copied under the lock; the menu is built from the copies, so drawing
        // is not held up and no clip pointer outlives the list.
        std::lock_guard<std::mutex> hold(draw_lock);
        // The clip list is being replaced while the bake runs.
        if (!getModule() || getModule()->computing) return;
        for (const AnimCompose::dataClip& clip : getModule()->clips)
            names.push_back(clip.name);
    }
    delete clip_menu;
    menu_string_map.clear();
    clip_menu = new QMenu("Animation Clips...", this);
    clip_menu->setObjectName("composeClipMenu");
    QMenu* before = clip_menu->addMenu("Insert Clip BEFORE");
    QMenu* after = clip_menu->addMenu("Insert Clip AFTER");
    for (size_t i = 0; i < names.size(); ++i) {
        // Counting from 1 lets the sign carry the side: the first clip gets 1 for before and -1
        // for after, the second 2 and -2. Index 0 would give both sides the same tag.
        const int k = int(i) + 1;
        for (auto [menu, tag] : {std::pair{before, k}, std::pair{after, -k}}) {
            QAction* item = menu->addAction(QString::fromStdString(names[i]));
            item->setData(tag);
            menu_string_map[tag] = names[i];
            connect(item, &QAction::triggered, this, [this, tag = tag] { onClipAddClick(tag); });
        }
    }
    // popup() returns at once, so the menu has to live on; the next call deletes it.
    clip_menu->popup(QCursor::pos());
}

void AnimComposeGLView::onClipAddClick(int tag)
{
    const auto found = menu_string_map.find(tag);
    if (found == menu_string_map.end()) return;
    std::lock_guard<std::mutex> hold(draw_lock);
    QVAnimCompose* module = getModule();
    if (!module || module->computing) return;
    // The menu may be older than the clip list, so the clip is looked up again by name, and one
    // that is gone adds nothing.
    if (const AnimCompose::dataClip* clip = AnimCompose::findDataClip(found->second, module->clips))
        module->addBlendNode(AnimCompose::makeBlendNode(*clip), tag > 0);
}

void AnimComposeGLView::closeAndLoadNewClip(const std::string& name)
{
    setActive(false);
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            // The switch comes first, so that the pose, the playback bar's start frame and the
            // observers all work with the new clip.
            engine_state::switchAnimClip(name, true);
            engine_state::setActiveClipByName(name);
            if (RigRenderView* canvas = host.canvas()) canvas->tryInstantCreatePose();
            if (PlaybackView* bar = host.playbackBar()) bar->setTime(engine_state::getGlobalTimeRange().first);
            postCompose(MAIN_NOTIFY_ANIM_CLIP_CHANGE, this);
            postCompose(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
            postCompose(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, this);
            if (parent_controller) {
                // Set before closing: done() emits finished() at once, and its handler would
                // otherwise run stopShow() and bring back the old clip.
                parent_controller->setKeepActiveClip(true);
                parent_controller->closeOutWindow();
            }
        },
        Qt::QueuedConnection);
}

// ---- Controller ----

AnimComposeWindowController::AnimComposeWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("AnimComposeWindowController");
    setWindowTitle("Animation Compositor");
    setWindowModality(Qt::ApplicationModal);
    gl_view = new AnimComposeGLView(host, this);
    gl_view->setParentController(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gl_view);
    resize(1200, 800);
    connect(this, &QDialog::finished, this, [this] {
        if (!keep_active_clip) stopShow();
        keep_active_clip = false;
    });
}

void AnimComposeWindowController::prepareToShow()
{
    host.stopAllRenders();
    restore_clip_name = engine_state::getActiveClipName();
    keep_active_clip = false;
    {
        std::lock_guard<std::mutex> hold(gl_view->drawLock());
        if (QVAnimCompose* module = gl_view->getModule()) module->removePreviewEntity();
        gl_view->setReloadChar(true);
    }
    if (gl_view->getModule()) gl_view->startDrawing();
    startGLRenders();
}

void AnimComposeWindowController::startGLRenders()
{
    // The view makes its GL on its first show; it draws from then on.
    initGLRenders();
}

void AnimComposeWindowController::initGLRenders()
{
    gl_view->setActive(true);
    if (gl_done_init) return;
    gl_done_init = true;
    if (gl_view->isReady()) gl_view->initGLWork();
}

void AnimComposeWindowController::stopShow()
{
    gl_view->stopDrawing();
    if (QVAnimCompose* module = gl_view->getModule()) {
        std::lock_guard<std::mutex> hold(gl_view->drawLock());
        module->cancelComputeAnimCache();
    }
    // An empty name restores nothing, and a clip that can no longer be switched to is not made
    // active.
    if (!restore_clip_name.empty() && engine_state::switchAnimClip(restore_clip_name, true))
        engine_state::setActiveClipByName(restore_clip_name);
    if (RigRenderView* canvas = host.canvas()) {
        canvas->tryInstantCreatePose();
        canvas->updateToTime(float(engine_state::getCurrentTime()));
        postCompose(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, this);
        postCompose(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    }
}

void AnimComposeWindowController::closeOutWindow()
{
    gl_view->setActive(false);
    gl_view->stopDrawing();
    // done() runs the finished() handler before it returns, so the clip is settled before the
    // canvas draws again below.
    if (isVisible()) done(QDialog::Accepted);
    if (RigRenderView* canvas = host.canvas()) canvas->setDrawActive(true);
}

void AnimComposeWindowController::closeEvent(QCloseEvent* event)
{
    gl_view->stopDrawing();
    gl_view->setActive(false);
    QDialog::closeEvent(event);
    if (RigRenderView* canvas = host.canvas()) canvas->setDrawActive(true);
}
