// The rig canvas's path renders (one per path motor of the project), the path and point
// operations the paths outline and the path editing bar call, and the path transfer that
// keys a bone motor from a path.

#include "app/canvas/rig_render_view.h"

#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/bone/mesh_pin_rope_physics_motor.h"
#include "motors/path_keying.h"
#include "motors/scene/mesh_path_motor.h"
#include "platform/notification_names.h"
#include "render/basic_game.h"
#include "render/components/path_render_component.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"

#include <cmath>

namespace {

// The knot index of the key at that frame; -1 when no knot is keyed there.
int knotIndexAt(const meshPathMotor& path, int32_t frame)
{
    const std::vector<int> knots = path.getKnotTimes();
    // The match is exact: with knots at 0, 12 and 30, frame 12 gives index 1 and frame 13 gives
    // -1.
    for (size_t i = 0; i < knots.size(); ++i)
        if (knots[i] == frame) return int(i);
    return -1;
}

// The bone having the chain's first bone as a direct child; null for the root.
meshBone* chainParent(meshBone* root, const meshBone* first)
{
    if (!root || !first) return nullptr;
    // A depth-first search that compares pointers. If the root holds A and A holds B, looking for
    // A returns the root, and looking for B descends into A and returns A. A bone that is not
    // below this root also gives null.
    for (meshBone* child : root->getChildren()) {
        if (child == first) return root;
        if (meshBone* found = chainParent(child, first)) return found;
    }
    return nullptr;
}

} // namespace

// Takes no lock itself; the path operations below that reach it already hold the draw lock.
void RigRenderView::clearPathRenders()
{
    for (pathRenderComponent* render : path_renders)
        render->markedForRemoval = true;
    // The game removes the marked renders before the list is emptied, so no pointer to a removed
    // render stays in path_renders.
    if (basic_game) basic_game->removeMarkedProcessObjects();
    path_renders.clear();
}

// The whole list is rebuilt so that render i draws motor i of the manager, the pairing by index
// that the functions below rely on. Any render pointer kept from before the call is stale
// afterwards. Without a manager the list ends up empty.
void RigRenderView::createPathRenders()
{
    clearPathRenders();
    meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
    if (!paths || !basic_game) return;
    for (meshPathMotor* path : paths->getMotors()) {
        auto* render = new pathRenderComponent(basic_game.get(), path);
        render->rebuild(true);
        basic_game->addToUi(render);
        path_renders.push_back(render);
    }
    // New renders take on the last switch setting, so adding a path while paths are hidden does
    // not make them appear.
    showPathRenders(path_renders_shown);
}

void RigRenderView::showPathRenders(bool show)
{
    // Remembered before the manager is checked, so the setting is kept for the next
    // createPathRenders even when there is nothing to show yet.
    path_renders_shown = show;
    meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
    if (!paths) return;
    // Both lengths bound the loop because motors can change before the renders are rebuilt: with
    // three renders and two motors only the first two are touched. A path appears only if the
    // switch is on and its own item is visible.
    for (size_t i = 0; i < path_renders.size() && i < paths->getMotors().size(); ++i)
        path_renders[i]->show(show && tvk::engine_state::isItemVisible("animatePaths", paths->getMotors()[i]->getName()));
}

// Leaves path_renders_shown alone, so the next showPathRenders or createPathRenders replaces this
// choice. A name that no path has hides all the paired renders.
void RigRenderView::showPathRenderByName(const std::string& name)
{
    runHoldingDrawLock([&] {
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        if (!paths) return;
        // The render's selection display and its show switch are one: only the name decides.
        for (size_t i = 0; i < path_renders.size() && i < paths->getMotors().size(); ++i)
            path_renders[i]->show(paths->getMotors()[i]->getName() == name);
    });
}

void RigRenderView::showPathRenderSelected()
{
    runHoldingDrawLock([this] {
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        const meshPathMotor* selected = tvk::engine_state::getSelectedPathMotor();
        if (!paths) return;
        // With no path selected, every paired render gets true, not false.
        for (size_t i = 0; i < path_renders.size() && i < paths->getMotors().size(); ++i)
            path_renders[i]->showSelected(!selected || paths->getMotors()[i] == selected);
    });
}

// The selected motor is found by pointer, and its index gives the render. The result is null
// without a selection, and also when the selected motor has no render at its index, so callers
// test it.
pathRenderComponent* RigRenderView::getSelectedPathRender() const
{
    meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
    const meshPathMotor* selected = tvk::engine_state::getSelectedPathMotor();
    if (!paths || !selected) return nullptr;
    for (size_t i = 0; i < path_renders.size() && i < paths->getMotors().size(); ++i)
        if (paths->getMotors()[i] == selected) return path_renders[i];
    return nullptr;
}

void RigRenderView::addPathRender(const b2Vec2& point, int32_t frame)
{
    runHoldingDrawLock([&] {
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        if (!paths) return;
        // Created only after the manager check, so an early return leaves nothing allocated. The
        // pointer is handed to the manager and not kept here.
        auto* path = new meshPathMotor;
        path->setName(paths->makeUniqueName());
        path->setId(paths->nextFreeId());
        path->addKnot(frame, glm::vec2(point.x, point.y));
        paths->addMotor(path);
        // Comes after addMotor, since the renders are made from the manager's list and the new
        // path would otherwise get none.
        createPathRenders();
    });
}

void RigRenderView::addPathRenderWithPoints(const std::pair<std::vector<b2Vec2>, std::vector<int32_t>>& points)
{
    runHoldingDrawLock([&] {
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        if (!paths) return;
        auto* path = new meshPathMotor;
        path->setName(paths->makeUniqueName());
        path->setId(paths->nextFreeId());
        // Points and frames are paired by index and the surplus of the longer list is ignored:
        // three points with two frames set two points. Empty lists still add a path, without
        // points.
        for (size_t i = 0; i < points.second.size() && i < points.first.size(); ++i)
            path->setPoint(points.second[i], glm::vec2(points.first[i].x, points.first[i].y));
        paths->addMotor(path);
        createPathRenders();
    });
}

void RigRenderView::removePathRender(const std::string& name)
{
    runHoldingDrawLock([&] {
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        if (!paths) return;
        // The render goes before the motor it draws.
        clearPathRenders();
        // Must come before removeMotor: the name has to be still findable, and the selection must
        // not go on pointing at a removed motor.
        if (tvk::engine_state::getSelectedPathMotor() == paths->findMotorByName(name))
            tvk::engine_state::setSelectedPathMotor(nullptr);
        paths->removeMotor(name);
        createPathRenders();
    });
}

void RigRenderView::duplicatePathRender(const std::string& name)
{
    runHoldingDrawLock([&] {
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        if (!paths) return;
        // An unknown name duplicates nothing; the renders are rebuilt all the same.
        if (const meshPathMotor* source = paths->findMotorByName(name)) paths->duplicateMotor(*source);
        createPathRenders();
    });
}

void RigRenderView::addPathRenderPt(const b2Vec2& point, int32_t frame)
{
    meshPathMotor* path = tvk::engine_state::getSelectedPathMotor();
    if (!path) return;
    path->addKnot(frame, glm::vec2(point.x, point.y));
    // The rebuild gets true where knots are added, removed or shifted in time, and false where a
    // point only changes place.
    if (pathRenderComponent* render = getSelectedPathRender()) render->rebuild(true);
}

void RigRenderView::setPathRenderPt(const b2Vec2& point, int32_t frame)
{
    meshPathMotor* path = tvk::engine_state::getSelectedPathMotor();
    if (!path) return;
    // Moves an existing key by writing through the returned pointer. A frame without a key is left
    // alone; no knot is added for it.
    glm::vec2* key = path->findPointAtTime(frame);
    if (!key) return;
    *key = glm::vec2(point.x, point.y);
    if (pathRenderComponent* render = getSelectedPathRender()) render->rebuild(false);
}

void RigRenderView::updateSelectedPathRender()
{
    if (pathRenderComponent* render = getSelectedPathRender()) render->rebuild(false);
}

void RigRenderView::removePathRenderPt(int32_t frame)
{
    runHoldingDrawLock([&] {
        meshPathMotor* path = tvk::engine_state::getSelectedPathMotor();
        if (!path) return;
        // The caller names a frame but removeKnot wants an index: with knots at 0, 12 and 30,
        // frame 30 becomes index 2.
        const int knot = knotIndexAt(*path, frame);
        if (knot < 0) return;
        path->removeKnot(knot);
        if (pathRenderComponent* render = getSelectedPathRender()) render->rebuild(true);
    });
}

void RigRenderView::shiftPathRenderPt(int32_t frame, int32_t newFrame)
{
    runHoldingDrawLock([&] {
        meshPathMotor* path = tvk::engine_state::getSelectedPathMotor();
        if (!path) return;
        const int knot = knotIndexAt(*path, frame);
        // The -1 test comes first so that a missing knot never reaches shiftKnotTime. When the
        // shift is refused, the render is not rebuilt.
        if (knot < 0 || !path->shiftKnotTime(knot, newFrame)) return;
        if (pathRenderComponent* render = getSelectedPathRender()) render->rebuild(true);
    });
}

void RigRenderView::createPathEditRender()
{
    // The bar is made after the call returns: the mode switch runs it before taking the lock.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The host is tested when the queued call runs, not when it is queued. With this
            // object as the context, Qt drops the call if the view is destroyed first.
            if (host) path_edit_view = host->openPathEditBar(*this);
        },
        Qt::QueuedConnection);
}

bool RigRenderView::importPathRender(const std::string& file, int32_t mapX, int32_t mapY, float scale)
{
    // Stays false when no path is selected, so the caller cannot tell that case from an unreadable
    // file.
    bool imported = false;
    runHoldingDrawLock([&] {
        meshPathMotor* path = tvk::engine_state::getSelectedPathMotor();
        if (!path) return;
        const auto [start, end] = tvk::engine_state::getGlobalTimeRange();
        // A file that cannot be read leaves the path as it was.
        imported = path->importCurveData(file, mapX, mapY, start, end, scale);
        if (!imported) return;
        if (pathRenderComponent* render = getSelectedPathRender()) render->rebuild(true);
    });
    return imported;
}

// Kind 0 transfers the path to an FK motor and is the only kind that uses angle, position and
// angleOffset. Kind 1 copies the path to whatever the selected motor offers: FK angles, an IK
// target or a rope pin. Any other kind writes no keys, yet still asks for the recompute.
void RigRenderView::doPathTransfer(int32_t kind, bool angle, bool position, float timeOffset,
                                   const b2Vec2& distanceOffset, float angleOffset, const std::string& pathName)
{
    runHoldingDrawLock([&] {
        meshBonesMotor* motor = tvk::engine_state::getSelectedBoneMotor();
        meshPathMotorManager* paths = tvk::engine_state::getPathMotorManager();
        const meshPathMotor* path = paths ? paths->findMotorByName(pathName) : nullptr;
        if (!motor || !path || !render_anim_pose || render_anim_pose->getRenderCompositions().empty()) return;
        // std::round rounds halves away from zero.
        const float shift = -std::round(timeOffset);
        const glm::vec2 offset(distanceOffset.x, distanceOffset.y);
        meshBoneCacheManager& cache = *render_anim_pose->getBoneCacheManager();
        auto* fk = dynamic_cast<meshFKMotor*>(motor);
        // Each cast picks the copy for one motor type, so a motor that is none of the three is
        // left unchanged. The FK angles do not take the distance offset.
        if (kind == 1) {
            if (fk) meshBoneUtil::addPathAnglesToFKMotor(shift, *path, *motor, cache);
            if (dynamic_cast<meshIKMotor*>(motor)) meshBoneUtil::copyPathToIKTarget(shift, *path, offset, *motor);
            if (dynamic_cast<meshPinRopePhysicsMotor*>(motor)) meshBoneUtil::copyPathToPin(shift, *path, offset, *motor);
        } else if (kind == 0 && fk && !fk->getBones().empty()) {
            // The search for the chain's parent starts at the first composition's root. The parent
            // is null when the chain begins at the root itself, and the transfer is called with
            // that null.
            meshBone* root = render_anim_pose->getRenderCompositions().front()->getRootBone();
            meshBoneUtil::transferPathToFKMotor(shift, angleOffset, *path, angle, position, offset, *motor, cache,
                                                chainParent(root, fk->getBones().front()));
        }
        // Asked for after the keys are written, so that the recomputed cache includes them.
        setRunBlockRecomputeCache(true);
        post(MAIN_NOTIFY_ANIM_RESYNC_INTERPS);
    });
}
