/*
 * Rewrites the FK curves of selected bones once per run, in one of two ways. setup() fixes the
 * bones, range and private bone copies, and run() then checks its preconditions, calls
 * computeMotion() and hands over to bakeMotion(). The physics kind simulates the chain from the
 * source cache, stores the frames in its own cache and has keys fitted to them. The two amplifiers
 * edit the curve points directly through amplifyFKCurves, so they need no cache and baking does
 * nothing for them. A mutex-guarded list holds the shared motor objects.
 */
#include "motors/forward_bone_motors.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <glm/glm.hpp>

#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/fk_bake.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "scene/spring_particles.h"

namespace {

// The solver is stepped once per animation frame, so a frame counts as a 24th of a second.
constexpr float kFrameSeconds = 1.0f / 24.0f;

// The amplifiers: the curves of each selected bone that has an FK motor, angle first.
template <typename Amplify>
void amplifyFKCurves(const forwardBoneMotor& motor, bool affectAngle, bool affectPosition, Amplify&& amplify)
{
    // The callback gets a copy of the points in range, handles as well as keys. It may change
    // values but not times, because writeBackPoints finds the points again by their exact time.
    const auto curves = motor.collectFKCurves();
    for (meshBone* bone : motor.bones) {
        auto found = curves.find(bone->getName());
        if (found == curves.end()) continue;
        const forwardBoneMotor::fkCurves& c = found->second;
        for (bezierPathSplineInterpolator* curve : {affectAngle ? c.angle : nullptr, affectPosition ? c.posX : nullptr,
                                                     affectPosition ? c.posY : nullptr}) {
            if (!curve) continue;
            std::vector<glm::vec2> pts = motor.pointsInRange(curve->getPoints());
            // Both amplifiers read the first point without a check, so an empty range must stop
            // here.
            if (pts.empty()) continue;
            amplify(pts);
            forwardBoneMotor::writeBackPoints(pts, curve->getPoints());
            // Playback reads the sample table rather than the points, so without this the new
            // values would not show.
            curve->rebuildCurve();
        }
    }
}

} // namespace

void forwardBoneMotor::addFlag(const std::string& name, bool value)
{
    dataExchangeConstant c(0, name);
    c.flag = value;
    constants.push_back(c);
}

void forwardBoneMotor::addNumber(const std::string& name, float value)
{
    dataExchangeConstant c(2, name);
    c.number = value;
    constants.push_back(c);
}

void forwardBoneMotor::setup(meshBoneCacheManager* source, meshBonesMotorManager* fkManager,
                             const std::vector<meshBone*>& selected, float start, float end, float extra,
                             float fitDetail)
{
    sourceCache = source;
    manager = fkManager;
    // bakeMotion() passes bones.front() as the reference bone, so this order decides which bone
    // that is.
    bones = meshBoneUtil::getSortedBones(selected);
    startTime = start;
    endTime = end;
    extraTime = extra;
    detail = fitDetail;
    // A fresh cache drops the frames of an earlier run of this same motor object.
    cache = meshBoneCacheManager();
    cache.initFrameRange(int32_t(startTime), int32_t(endTime));

    boneCopies.clear();
    ownedCopies.clear();
    for (meshBone* bone : bones) {
        auto copy = std::make_unique<meshBone>(bone->getName(), glm::vec4(0.0f), glm::vec4(0.0f), glm::mat4(1.0f));
        copy->setWorldStartPt(bone->getWorldStartPt());
        copy->setWorldEndPt(bone->getWorldEndPt());
        // boneCopies holds plain pointers into ownedCopies. Moving the unique_ptr on the next line
        // leaves the bone at the same address, so the pointer stays good until the next setup().
        boneCopies[bone->getName()] = copy.get();
        ownedCopies.push_back(std::move(copy));
    }
}

void forwardBoneMotor::bakeMotion()
{
    if (!bakesCache() || bones.empty() || !manager) return;
    meshBoneUtil::bakeFKCurvesFromCache(int32_t(startTime), int32_t(endTime + extraTime), bones.front(), bones, cache,
                                        *manager, detail, false);
}

bool forwardBoneMotor::run()
{
    // These checks come before any work, so a refused run leaves curves and caches as they were.
    // Motors that do not bake skip the cache test.
    if (int(bones.size()) < getMinBoneCount() || !manager) return false;
    if (bakesCache() && (!sourceCache || !meshBoneUtil::isCacheBakedOver(*sourceCache, int32_t(startTime),
                                                                          int32_t(endTime)))) {
        return false;
    }
    computeMotion();
    bakeMotion();
    return true;
}

std::map<std::string, forwardBoneMotor::fkCurves> forwardBoneMotor::collectFKCurves() const
{
    std::map<std::string, fkCurves> out;
    if (!manager) return out;
    for (meshBone* bone : bones) {
        const std::vector<meshBonesMotor*> holding = manager->getMotorsWithBone(bone);
        // Just the first motor holding the bone is looked at. A bone whose FK motor comes later in
        // the list is left out.
        if (holding.empty() || !dynamic_cast<meshFKMotor*>(holding.front())) continue;
        meshBonesMotor* motor = holding.front();
        const auto keyCurve = [&](const char* name) {
            // The cast gives null both for a missing curve and for one that is not a key curve,
            // and users of the result test for that.
            return dynamic_cast<bezierPathSplineInterpolator*>(motor->getInterpolator(name));
        };
        out[bone->getName()] = {keyCurve("posX"), keyCurve("posY"), keyCurve("angle")};
    }
    return out;
}

void forwardBoneMotor::storeFrame(int frame)
{
    cache.storeFrame(frame, boneCopies);
}

std::vector<glm::vec2> forwardBoneMotor::pointsInRange(const std::vector<glm::vec2>& points) const
{
    std::vector<glm::vec2> out;
    // Points are judged by their own time, whatever segment they belong to. With a range of 0 to
    // 10 and keys at 0 and 12, both handles at 6 are taken although the key at 12 is not.
    std::copy_if(points.begin(), points.end(), std::back_inserter(out),
                 [&](const glm::vec2& p) { return startTime <= p.x && p.x <= endTime; });
    return out;
}

void forwardBoneMotor::writeBackPoints(const std::vector<glm::vec2>& changed, std::vector<glm::vec2>& points)
{
    for (glm::vec2& p : points) {
        // Exact float comparison works because the changed points are copies whose times were not
        // touched.
        auto found = std::find_if(changed.begin(), changed.end(), [&](const glm::vec2& c) { return c.x == p.x; });
        if (found != changed.end()) p = *found;
    }
}

physicsForwardBoneMotor::physicsForwardBoneMotor()
{
    // computeMotion() reads these settings by index, 0 to 3, so the order of these calls must
    // match it.
    addFlag("Stable End", true);
    addNumber("Stiffness", 100.0f);
    addNumber("Stretch Stiffness", 100.0f);
    addNumber("Damping", 10.0f);
}

std::vector<glm::vec2> physicsForwardBoneMotor::chainPointsAtFrame(float frame) const
{
    // Bone i puts its start at index 2i and its end at 2i + 1. computeMotion() reads the simulated
    // points back in the same layout.
    std::vector<glm::vec2> pts;
    for (meshBone* bone : bones) {
        const auto [start, end] = sourceCache->interpolateBoneAtTime(bone->getName(), frame);
        pts.emplace_back(start.x, start.y);
        pts.emplace_back(end.x, end.y);
    }
    return pts;
}

void physicsForwardBoneMotor::computeMotion()
{
    if (int(bones.size()) < getMinBoneCount() || !sourceCache) return;
    const bool stableEnd = constants[0].flag;
    // Turns damping in percent into the share of velocity kept: 10 gives 0.9. A setting of 120
    // gives -0.2 and is raised to 0.001, and one of -20 gives 1.2 and is lowered to 1.
    float damping = (100.0f - constants[3].number) / 100.0f;
    if (damping < 0.0f) damping = 0.001f;
    if (damping > 1.0f) damping = 1.0f;

    SpringParticles::physicsMotionSolver solver;
    const SpringParticles::boneMapData startData = SpringParticles::computeBoneMapData(chainPointsAtFrame(startTime));
    solver.initParticles(startData.joints);
    solver.setShapeStiffness(constants[1].number);
    solver.setSpringStiffness(constants[2].number);
    solver.setVelocityRetention(damping);
    const int joints = int(startData.joints.size());
    if (stableEnd) {
        solver.setFixed(joints - 1, true);
        solver.setFixed(joints - 2, true);
    }

    for (int f = int(startTime); float(f) <= endTime + extraTime; ++f) {
        SpringParticles::boneMapData data = SpringParticles::computeBoneMapData(chainPointsAtFrame(float(f)));
        // The animated pose becomes the rest shape before data.joints is overwritten below. In the
        // other order the particles would be given their own positions as the target.
        solver.setRestPoints(data.joints);
        // The frame shows where the particles stood before this frame's step.
        const auto& particles = solver.getParticles();
        for (size_t j = 0; j < particles.size() && j < data.joints.size(); ++j) {
            data.joints[j] = glm::vec2(particles[j].pos);
        }
        // Turns the joints back into a start and an end per bone, using the rest of the bone map
        // computed for this frame.
        const std::vector<glm::vec2> pts = SpringParticles::computeBonePoints(data);
        for (size_t i = 0; i < bones.size(); ++i) {
            meshBone* copy = boneCopies[bones[i]->getName()];
            copy->setWorldStartPt(glm::vec4(pts[2 * i], 0.0f, 1.0f));
            copy->setWorldEndPt(glm::vec4(pts[2 * i + 1], 0.0f, 1.0f));
        }
        // Frames past the range land on its last frame.
        storeFrame(f);
        // Stepping after storing makes the first stored frame the starting pose of the particles.
        solver.solve(kFrameSeconds);
    }
}

deltaAmpForwardBoneMotor::deltaAmpForwardBoneMotor()
{
    addNumber("Factor", 2.0f);
    addFlag("Affect Angle", true);
    addFlag("Affect Position", true);
}

void deltaAmpForwardBoneMotor::computeMotion()
{
    const float factor = constants[0].number;
    amplifyFKCurves(*this, constants[1].flag, constants[2].flag, [factor](std::vector<glm::vec2>& pts) {
        // The changes are taken from the original values before any point is overwritten. With
        // factor 2, the values 0, 1, 3 have scaled changes 2 and 4 and become 0, 2, 6. The first
        // point keeps its value.
        std::vector<float> deltas(pts.size(), 0.0f);
        for (size_t i = 1; i < pts.size(); ++i) deltas[i] = (pts[i].y - pts[i - 1].y) * factor;
        float running = pts[0].y;
        for (size_t i = 1; i < pts.size(); ++i) {
            running += deltas[i];
            pts[i].y = running;
        }
    });
}

averageAmpForwardBoneMotor::averageAmpForwardBoneMotor()
{
    // The indices used in computeMotion() follow this order, which differs from the delta motor's:
    // the flags are at 2 and 3 here.
    addNumber("Factor", 2.0f);
    addNumber("Blend In", 0.1f);
    addFlag("Affect Angle", true);
    addFlag("Affect Position", true);
}

void averageAmpForwardBoneMotor::computeMotion()
{
    const float factor = constants[0].number;
    const float w = 1.0f - std::clamp(constants[1].number, 0.1f, 1.0f);
    amplifyFKCurves(*this, constants[2].flag, constants[3].flag, [factor, w](std::vector<glm::vec2>& pts) {
        const float t0 = pts.front().x;
        const float span = pts.back().x - t0;
        // Points all at one time have no span to fade over.
        if (!(span > 0.0f)) return;
        // A plain mean over the points in range, so handles weigh as much as keys and the spacing
        // in time does not count.
        float mean = 0.0f;
        for (const glm::vec2& p : pts) mean += p.y;
        mean /= float(pts.size());
        for (glm::vec2& p : pts) {
            const float l = p.x * w + t0 > p.x ? (p.x - t0) / span : 1.0f;
            // l mixes the old value with the amplified one. With mean 5, factor 2 and l 0.5, a
            // value of 7 is amplified to 9 and ends at 8.
            p.y = p.y * (1.0f - l) + (mean + (p.y - mean) * factor) * l;
        }
    });
}

namespace meshBoneUtil {

namespace {

std::mutex forwardMotorsMutex;

std::vector<std::shared_ptr<forwardBoneMotor>>& forwardMotorList()
{
    // Built on the first call. The function returns a reference, so the callers below hold the
    // mutex for as long as they use it.
    static std::vector<std::shared_ptr<forwardBoneMotor>> list{std::make_shared<physicsForwardBoneMotor>(),
                                                               std::make_shared<deltaAmpForwardBoneMotor>(),
                                                               std::make_shared<averageAmpForwardBoneMotor>()};
    return list;
}

} // namespace

std::vector<std::shared_ptr<forwardBoneMotor>> getForwardBoneMotors()
{
    std::lock_guard<std::mutex> lock(forwardMotorsMutex);
    // The vector is copied under the lock but the motors are shared, so settings changed through
    // one copy are seen through the others.
    return forwardMotorList();
}

void addForwardBoneMotor(std::shared_ptr<forwardBoneMotor> motor)
{
    std::lock_guard<std::mutex> lock(forwardMotorsMutex);
    forwardMotorList().push_back(std::move(motor));
}

} // namespace meshBoneUtil
