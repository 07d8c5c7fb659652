/*
 * Installs new motors on bones, regions and the scene, giving each its starting curves with one
 * key at the requested time. Bone motors are driven by a table of types, bone counts and curve
 * defaults; deform, warp and force field motors have their own smaller tables. In each installer a
 * unique_ptr holds the motor while it is being set up, and the manager receives it as the final
 * step. installMotorWithConditions wraps installBoneMotor for bones that already have motors: it
 * records how each old motor is affected, installs the new one, and only then removes, trims or
 * replaces the old ones. fixInvalidBoneMotors reuses the same installer to fall back to FK motors.
 */
#include "motors/motor_install.h"
#include "platform/report.h"

#include <algorithm>
#include <memory>

#include "model/mesh_bone.h"
#include "model/mesh_bone_util.h"
#include "motors/bone/mesh_bend_physics_motor.h"
#include "motors/bone/mesh_ik_motor.h"
#include "motors/deform/mesh_deform_grid_motor.h"
#include "motors/deform/mesh_sphere_warp_motor.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/motor_factories.h"
#include "motors/scene/force_field_direction_motor.h"
#include "motors/scene/force_field_motor_manager.h"

namespace meshBoneUtil {

namespace {

// Used for both chain refusals in installMotorWithConditions: when addBones rejects the sorted
// bones, and when sorting returned fewer bones than were passed in.
const char* const kNotAChain = "Cannot install, input bones are not a chain sequence! Make sure every bone is a "
                               "direct child of every other bone.";

// The rule any really means any number, zero included; countRefusal turns the others into
// messages.
enum class boneCount { any, atLeast2, exactly3, atLeast3 };

// Where a curve's first key takes its value from.
enum class keySource { constant, restEndX, restEndY, startX, startY };

// The value counts only while source is constant. With another source, createCurves replaces it by
// a coordinate of the bones, which is why those rows carry a plain 0.
struct curveDefault {
    const char* name;
    float value;
    keySource source = keySource::constant;
};

// What a type sets on its new motor besides its curves.
enum class extraSetup { none, ikFlip1, physicsMode1 };

// One row per installable type. The type must also be known to createBonesMotor, and setup must
// suit the class made there. With onePerBone set, a selection of five bones yields five motors of
// one bone each instead of one motor over a chain of five.
struct motorDefaults {
    const char* type;
    boneCount count;
    bool onePerBone;
    extraSetup setup;
    std::vector<curveDefault> curves;
};

const curveDefault kTargetX{"targetX", 0.0f, keySource::restEndX};
const curveDefault kTargetY{"targetY", 0.0f, keySource::restEndY};

// The ellipse of the IK rotate family's target, then what a type adds to it.
std::vector<curveDefault> ikRotateCurves(std::vector<curveDefault> extra)
{
    // The shared part has 10 curves. The leg motor adds 10 more for 20 in all, the smooth variant
    // adds bendRatio for 11, and meshIKRotateMotor passes nothing and keeps the 10.
    std::vector<curveDefault> curves = {kTargetX,          kTargetY,          {"speed", 2.0f},      {"phase", 0.0f},
                                        {"scaleLeft", 1.0f}, {"scaleRight", 1.0f}, {"scaleTop", 1.0f}, {"scaleBottom", 1.0f},
                                        {"width", 1.0f},     {"height", 1.0f}};
    curves.insert(curves.end(), extra.begin(), extra.end());
    return curves;
}

// The bone motor types that can be installed, with their curves in creation order.
const std::vector<motorDefaults>& installableBoneMotors()
{
    // Built on the first call and shared by later ones, so references and iterators into it stay
    // valid for the rest of the run.
    static const std::vector<motorDefaults> table = {
        {"meshRotateCycleMotor", boneCount::any, false, extraSetup::none,
         {{"startAngle", -90.0f}, {"endAngle", 90.0f}, {"phase", 0.0f}, {"speed", 1.0f}, {"pivotX", 0.0f},
          {"pivotY", 0.0f}}},
        {"meshIKMotor", boneCount::atLeast2, false, extraSetup::ikFlip1, {kTargetX, kTargetY}},
        {"meshFKMotor", boneCount::any, true, extraSetup::none,
         {{"angle", 0.0f}, {"scale", 1.0f}, {"posX", 0.0f}, {"posY", 0.0f}}},
        {"meshFreeFKMotor", boneCount::any, true, extraSetup::none,
         {{"angle", 0.0f}, {"scale", 1.0f}, {"posX", 0.0f, keySource::startX}, {"posY", 0.0f, keySource::startY}}},
        {"meshSmoothIKMotor", boneCount::atLeast2, false, extraSetup::ikFlip1,
         {kTargetX, kTargetY, {"bendRatio", 0.5f}}},
        {"meshIKRotateMotor", boneCount::atLeast2, false, extraSetup::none, ikRotateCurves({})},
        {"meshLegMotor", boneCount::exactly3, false, extraSetup::none,
         ikRotateCurves({{"liftTime", 50.0f},
                         {"liftSpeed", 10.0f},
                         {"landTime", 10.0f},
                         {"landSpeed", 10.0f},
                         {"liftAngle", -70.0f},
                         {"landAngle", 10.0f},
                         {"footPhase", 30.0f},
                         {"smartGroundActive", 1.0f},
                         {"smartGroundY", -1.0f},
                         {"smartFootScale", 2.0f}})},
        {"meshSmoothIKRotateMotor", boneCount::atLeast2, false, extraSetup::none,
         ikRotateCurves({{"bendRatio", 0.5f}})},
        {"meshMoveBounceMotor", boneCount::any, false, extraSetup::none,
         {{"ampX", 1.0f},
          {"ampY", 2.0f},
          {"minX", -1.0f},
          {"maxX", 1.0f},
          {"minY", -1.0f},
          {"maxY", 1.0f},
          {"speedX", 10.0f},
          {"speedY", 3.0f},
          {"phaseX", 0.5f},
          {"phaseY", 1.7f}}},
        {"meshPathBoneMotor", boneCount::any, false, extraSetup::none,
         {{"speed", 1.0f},
          {"angle", 0.0f},
          {"scale", 1.0f},
          {"timeOffset", 1.0f},
          {"offsetX", 0.0f},
          {"offsetY", 0.0f},
          {"keepLength", 0.0f},
          {"manualPathTime", -1.0f}}},
        {"meshCustomCycleMotor", boneCount::any, false, extraSetup::none,
         {{"dispX", 0.0f}, {"dispY", 0.0f}, {"phase", 0.0f}, {"scale", 1.0f}, {"speed", 25.0f}, {"angle", 0.0f}}},
        {"meshBendPhysicsMotor", boneCount::atLeast2, false, extraSetup::physicsMode1,
         {{"stiffness", 50.0f},
          {"stretchStiffness", 50.0f},
          {"damping", 10.0f},
          {"gravityFactor", 0.01f},
          {"fadeStiffnessRatio", 1.0f}}},
        {"meshSmoothBendPhysicsMotor", boneCount::atLeast2, false, extraSetup::none,
         {{"stiffness", 50.0f},
          {"damping", 10.0f},
          {"stretchStiffness", 50.0f},
          {"gravityFactor", 0.01f},
          {"fadeStiffnessRatio", 0.5f}}},
        {"meshPinRopePhysicsMotor", boneCount::atLeast3, false, extraSetup::none,
         {{"stiffness", 1.0f},
          {"damping", 10.0f},
          {"stretchStiffness", 50.0f},
          {"gravityFactor", 0.01f},
          {"fadeStiffnessRatio", 0.5f},
          {"pinX", 0.0f, keySource::restEndX},
          {"pinY", 0.0f, keySource::restEndY}}},
    };
    return table;
}

// The refusal for a bone count the type does not take; empty when it fits.
std::string countRefusal(boneCount rule, size_t count)
{
    // An empty string means the count is accepted. Three bones pass every rule, while two fail
    // exactly3 and atLeast3.
    switch (rule) {
    case boneCount::atLeast2:
        return count < 2 ? "You need at least 2 bones to install this motor!" : "";
    case boneCount::exactly3:
        return count != 3 ? "You need 3 bones to install this motor!" : "";
    case boneCount::atLeast3:
        return count < 3 ? "You need at least 3 bones to install this motor!" : "";
    case boneCount::any:
        break;
    }
    return "";
}

// Keys every listed curve once, at keyTime. Sources read two different bones: the rest end of the
// last one, so that a target or pin begins at the chain's tip, and the current world start of the
// first. If the last bone rests with its end at (3, -2), targetX starts at 3 and targetY at -2.
void createCurves(meshBonesMotor& motor, const std::vector<curveDefault>& curves, float keyTime,
                  const std::vector<meshBone*>& bones)
{
    // Without bones both points fall back to zero, as front and back must not be called on an
    // empty list.
    const glm::vec4 restEnd = bones.empty() ? glm::vec4(0.0f) : bones.back()->getWorldRestEndPt();
    const glm::vec4 start = bones.empty() ? glm::vec4(0.0f) : bones.front()->getWorldStartPt();
    for (const curveDefault& curve : curves) {
        float value = curve.value;
        switch (curve.source) {
        case keySource::restEndX: value = restEnd.x; break;
        case keySource::restEndY: value = restEnd.y; break;
        case keySource::startX: value = start.x; break;
        case keySource::startY: value = start.y; break;
        case keySource::constant: break;
        }
        motor.setInterpolator(curve.name, new bezierPathSplineInterpolator(keyTime, value));
    }
}

// The deform motor types by exchange type name, with the name each is saved (and made) under.
struct deformType {
    const char* exchange;
    const char* saved;
};

// Two rows translate: meshDeformCageMotor is made as meshDeformMeanValueMotor, and
// meshDeformPhysicsMotor as meshDeformSoftBodyMotor. The saved column must hold names
// createDeformMotor knows, since its result is used without a null check.
const deformType kDeformTypes[] = {
    {"meshDeformFlapMotor", "meshDeformFlapMotor"},
    {"meshDeformCageMotor", "meshDeformMeanValueMotor"},
    {"meshDeformControlPtsMotor", "meshDeformControlPtsMotor"},
    {"meshDeformPhysicsMotor", "meshDeformSoftBodyMotor"},
    {"meshDeformBlinkMotor", "meshDeformBlinkMotor"},
    {"meshDeformXformMotor", "meshDeformXformMotor"},
    {"meshDeformGridMotor", "meshDeformGridMotor"},
    {"meshDeformPolyMotor", "meshDeformPolyMotor"},
};

// Translation and rotation at 0 and scale at 1 form the identity, so these curves add no transform
// of their own until someone changes a key.
const curveDefault kWarpCurves[] = {
    {"TranslateX", 0.0f}, {"TranslateY", 0.0f}, {"TranslateZ", 0.0f}, {"RotateX", 0.0f}, {"RotateY", 0.0f},
    {"RotateZ", 0.0f},    {"ScaleX", 1.0f},     {"ScaleY", 1.0f},     {"ScaleZ", 1.0f},
};

// Shared by every force field type that installForceFieldMotor can make.
const curveDefault kForceFieldCurves[] = {
    {"posX", 0.0f},  {"posY", 0.0f},   {"angle", 0.0f},  {"angleDelta", 30.0f}, {"turbulence", 1.0f},
    {"scale", 0.5f}, {"freq", 10.0f}, {"radius", 20.0f}, {"falloff", 0.0f},    {"scaleFreq", 10.0f},
};

constexpr int kGridRows = 8;

void printInstalled(const std::string& type, const std::string& name)
{
    tvk::report() << "Installing new motor of type: " << type << " with name: " << name;
}

// Compares pointers, so two bones with equal names still count as different.
bool holds(const std::vector<meshBone*>& list, const meshBone* bone)
{
    return std::find(list.begin(), list.end(), bone) != list.end();
}

} // namespace

// Checks the type and the bone count before creating anything, so a refusal leaves the manager as
// it was. The message is written only on refusal. Motors already on the bones are not looked at;
// installMotorWithConditions takes care of those.
bool installBoneMotor(float keyTime, meshBonesMotorManager* manager, const std::string& type,
                      const std::vector<meshBone*>& bones, std::string& message)
{
    const auto& table = installableBoneMotors();
    auto row = std::find_if(table.begin(), table.end(), [&](const motorDefaults& d) { return type == d.type; });
    if (row == table.end()) {
        message = "No bone motor of type " + type + " can be installed.";
        return false;
    }
    if (std::string refusal = countRefusal(row->count, bones.size()); !refusal.empty()) {
        message = refusal;
        return false;
    }

    // With an empty bone list this loop adds nothing and the call still succeeds. The replacement
    // step of installMotorWithConditions relies on that when an old motor has no bones left over.
    if (row->onePerBone) {
        for (meshBone* bone : bones) {
            std::unique_ptr<meshBonesMotor> motor(createBonesMotor(type));
            // The name is made inside the loop, after the previous motor was added, so that the
            // manager already knows the earlier names when it picks the next.
            motor->setName(manager->makeUniqueMotorName());
            motor->setBoneChain({bone});
            motor->setupMotor();
            createCurves(*motor, row->curves, keyTime, {bone});
            manager->addMotor(motor.release());
        }
        return true;
    }

    std::unique_ptr<meshBonesMotor> motor(createBonesMotor(type));
    // The chain has to be in place before setupMotor, which takes no arguments and has only the
    // motor's own state to work from.
    motor->setBoneChain(bones);
    motor->setupMotor();
    // These casts are to references, so a table row pairing a setup with an unrelated class would
    // throw std::bad_cast here. meshSmoothIKMotor shares ikFlip1 and must therefore remain a kind
    // of meshIKMotor.
    if (row->setup == extraSetup::ikFlip1) dynamic_cast<meshIKMotor&>(*motor).setIkFlip(1);
    if (row->setup == extraSetup::physicsMode1) dynamic_cast<meshBendPhysicsMotor&>(*motor).setPhysicsMode(1);
    createCurves(*motor, row->curves, keyTime, bones);
    motor->setName(manager->makeUniqueMotorName());
    printInstalled(type, motor->getName());
    manager->addMotor(motor.release());
    return true;
}

// The requested type is the exchange name; the row found for it supplies the saved name the
// factory needs. Type and region are both checked before the region's old motor is removed, so a
// refused install does not cost the region the motor it had.
bool installDeformMotor(float keyTime, meshDeformMotorManager* manager, meshRenderRegion* region,
                        std::unordered_map<std::string, meshBone*>* bones, const std::string& type)
{
    const auto* row = std::find_if(std::begin(kDeformTypes), std::end(kDeformTypes),
                                   [&](const deformType& d) { return type == d.exchange; });
    if (row == std::end(kDeformTypes)) {
        tvk::report() << "meshBoneUtil::installDeformMotor() - ERROR! No deform motor of type " << type
                      << " can be installed.";
        return false;
    }
    // Motors whose region is gone hold none: a null region would find, and delete, one of them.
    if (!region) {
        tvk::report() << "meshBoneUtil::installDeformMotor() - ERROR! No region to install on.";
        return false;
    }
    // The manager owns its motors: one taken out of it would be lost.
    if (meshDeformMotor* old = manager->findMotorForRegion(region)) {
        // Taking the motor out of the manager and deleting it are two separate steps, and the
        // removal comes first so that the manager is not left holding a dead pointer.
        manager->removeMotor(old);
        delete old;
    }

    std::unique_ptr<meshDeformMotor> motor(createDeformMotor(row->saved));
    // Comes before the curves are made, because the grid below is laid out from the region.
    motor->installOnRegion(region, bones);
    // The grid motor gets keyTime through its grid setup, which takes the place of
    // createDefaultInterpolators; the other deform types make their own default curves.
    if (auto* grid = dynamic_cast<meshDeformGridMotor*>(motor.get()))
        grid->initGridFromRegion(kGridRows, true, keyTime);
    else
        motor->createDefaultInterpolators(keyTime);
    motor->setName(manager->makeUniqueMotorName());
    printInstalled(type, motor->getName());
    manager->addMotor(motor.release());
    return true;
}

// Always makes a sphere warp motor; the type given only appears in the log line. There is no
// refusal, so the result is always true.
bool installWarpMotor(float keyTime, meshWarpMotorManager* manager, const std::string& type)
{
    auto motor = std::make_unique<meshSphereWarpMotor>();
    motor->setName(manager->makeUniqueMotorName());
    for (const curveDefault& curve : kWarpCurves)
        motor->setInterpolator(curve.name, new bezierPathSplineInterpolator(keyTime, curve.value));
    motor->buildDisplayMesh();
    motor->buildWarpMesh();
    // Copied out first because release leaves the unique_ptr null, and the log line after it could
    // no longer ask the motor.
    const std::string name = motor->getName();
    manager->addMotor(motor.release());
    printInstalled(type, name);
    return true;
}

// The factory decides which types exist, so a null result is the refusal, and it comes before the
// manager is touched. Curves and name are set while the motor is still held here.
bool installForceFieldMotor(float keyTime, forceFieldMotorManager* manager, const std::string& type)
{
    std::unique_ptr<forceFieldDirectionMotor> field(createForceFieldDirectionMotor(type));
    if (!field) {
        tvk::report() << "meshBoneUtil::installForceFieldMotor() - ERROR! No force field motor of type "
                      << type << " can be installed.";
        return false;
    }
    for (const curveDefault& curve : kForceFieldCurves)
        field->setInterpolator(curve.name, new bezierPathSplineInterpolator(keyTime, curve.value));
    field->setName(manager->makeUniqueName());
    printInstalled(type, field->getName());
    manager->addMotor(field.release());
    return true;
}

// Pairs each motor found on the bones with a number telling how an install would affect it.
// installMotorWithConditions acts on three of them: 1 removes the motor, 2 takes the bones out of
// it, and 3 replaces it by FK motors on its remaining bones. Any other number leaves the motor
// alone. Apart from logging, this only gathers, so it can also be called without installing
// anything.
std::vector<std::pair<int, meshBonesMotor*>> getInstallConditions(meshBonesMotorManager* manager,
                                                                  const std::vector<meshBone*>& bones)
{
    const std::vector<meshBone*> sorted = getSortedBones(bones);
    tvk::report() << "Start sorted bones:";
    for (const meshBone* bone : sorted)
        tvk::report() << "Bone: " << bone->getName();
    tvk::report() << "End sorted bones.";

    std::vector<std::pair<int, meshBonesMotor*>> conditions;
    for (meshBonesMotor* motor : manager->getMotorsForBones(sorted))
        conditions.emplace_back(motor->getInstallCondition(bones), motor);
    return conditions;
}

// All refusals come before the first old motor is changed, so a false result leaves the existing
// motors in place.
bool installMotorWithConditions(float keyTime, meshBonesMotorManager* manager, const std::vector<meshBone*>& bones,
                                const std::string& type, std::string& message)
{
    // Gathered before the install on purpose: afterwards the new motor would be found on these
    // bones too and could be treated as one of the old ones.
    const auto conditions = getInstallConditions(manager, bones);
    const std::vector<meshBone*> sorted = getSortedBones(bones);
    // Hands the same text to the caller and to the log, and returns false so that the checks can
    // return its result directly.
    const auto refuse = [&] {
        message = kNotAChain;
        tvk::report() << kNotAChain;
        return false;
    };
    if (!meshBonesMotor::addBones(sorted)) return refuse();

    tvk::report() << "Install Motor conditions:";
    for (const auto& [condition, motor] : conditions)
        tvk::report() << "Affected motor: " << motor->getName() << " with condition: " << condition;
    tvk::report() << "End of Motor conditions.";
    // A shorter sorted list means some bones found no place in the chain; going on would silently
    // install on part of the selection.
    if (sorted.size() < bones.size()) return refuse();

    // May still refuse over the bone count, for example two bones for a leg motor, and then the
    // old motors are kept.
    if (!installBoneMotor(keyTime, manager, type, sorted, message)) return false;

    for (const auto& [condition, motor] : conditions) {
        // Suppose the old motor holds A, B, C and D and the new one takes B and C. Then A and D
        // are kept, the old motor goes, and A and D get an FK motor each, so they are not left
        // without one.
        if (condition == 3) {
            std::vector<meshBone*> kept;
            for (meshBone* bone : motor->getBones()) {
                if (holds(sorted, bone)) continue;
                tvk::report() << "Putting fk motor onto bone: " << bone->getName();
                kept.push_back(bone);
            }
            tvk::report() << "Removing motor: " << motor->getName();
            // Deletes the motor, so its bones were collected and its name logged beforehand; the
            // pointer in conditions must not be used after this.
            manager->removeAndDeleteMotor(motor);
            // The result needs no check, since the FK row accepts any number of bones, none
            // included.
            installBoneMotor(keyTime, manager, "meshFKMotor", kept, message);
        } else if (condition == 2) {
            tvk::report() << "Removing bones from motor: " << motor->getName();
            // The motor itself survives here and keeps its other bones.
            motor->removeBonesOfChain(sorted);
        } else if (condition == 1) {
            tvk::report() << "Removing motor: " << motor->getName();
            manager->removeAndDeleteMotor(motor);
        }
    }
    return true;
}

// Replaces each motor the manager reports as invalid by one FK motor per bone, keyed at keyTime. A
// motor without bones is simply removed, as there is nothing to put an FK motor on.
void fixInvalidBoneMotors(float keyTime, meshBonesMotorManager* manager)
{
    std::string message;
    for (meshBonesMotor* motor : manager->getInvalidMotors()) {
        // A copy and not a reference, because the motor that owns the list is deleted on the next
        // line.
        const std::vector<meshBone*> bones = motor->getBones();
        manager->removeAndDeleteMotor(motor);
        installBoneMotor(keyTime, manager, "meshFKMotor", bones, message);
    }
}

} // namespace meshBoneUtil
