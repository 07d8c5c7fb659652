#pragma once

// One-shot motion enhancers for bones already animated with FK motors: the user picks one from
// the "Motion Enhance" menu, sets a frame range, a detail and the motor's own settings, and the
// motor rewrites the FK curves of the selected bones once. They are neither stepped nor saved.
// The process keeps one of each kind in a list (getForwardBoneMotors) from which the menu is
// built. Main thread, with the canvas's draw lock held; the caller takes the undo snapshot
// before run() and asks for a cache recompute after it.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "model/mesh_cache_managers.h"
#include "motors/framework/data_exchange_worker.h"

class bezierPathSplineInterpolator;
class meshBone;
class meshBonesMotorManager;

class forwardBoneMotor {
public:
    // A bone's FK key curves; null where the curve is missing or no key curve.
    struct fkCurves {
        bezierPathSplineInterpolator* posX = nullptr;
        bezierPathSplineInterpolator* posY = nullptr;
        bezierPathSplineInterpolator* angle = nullptr;
    };

    forwardBoneMotor() = default;
    virtual ~forwardBoneMotor() = default;
    forwardBoneMotor(const forwardBoneMotor&) = delete;
    forwardBoneMotor& operator=(const forwardBoneMotor&) = delete;

    virtual void computeMotion() {}
    // Fits FK keys to the motor's own cache for every bone but the first, which is the
    // reference; only when bakesCache().
    virtual void bakeMotion();
    // computeMotion, then bakeMotion. False, with nothing changed, when fewer bones than
    // getMinBoneCount were set up, or when the motor bakes and the source cache has an unbaked
    // frame in the range.
    virtual bool run();
    virtual std::string getDisplayName() const { return ""; }
    virtual std::string getDescription() const { return ""; }
    virtual bool bakesCache() const { return true; }
    virtual int getMinBoneCount() const { return 1; }

    // Prepares a run over startTime..endTime (plus extraTime simulated frames) of the bones,
    // taken in hierarchy order, reading sourceCache and keying manager's FK motors.
    void setup(meshBoneCacheManager* sourceCache, meshBonesMotorManager* manager, const std::vector<meshBone*>& bones,
               float startTime, float endTime, float extraTime, float detail);

    // Per bone name, the key curves of the bones whose first motor is an FK motor.
    std::map<std::string, fkCurves> collectFKCurves() const;
    void storeFrame(int frame);
    // The points with startTime <= time <= endTime, in order.
    std::vector<glm::vec2> pointsInRange(const std::vector<glm::vec2>& points) const;
    // Every point of the curve takes the first changed point with exactly its time.
    static void writeBackPoints(const std::vector<glm::vec2>& changed, std::vector<glm::vec2>& points);

    // The settings, by position in the order the kind lists them; the dialog writes them.
    std::vector<dataExchangeConstant> constants;
    std::vector<meshBone*> bones;
    // One private bone per selected bone, carrying the enhanced start and end points.
    std::unordered_map<std::string, meshBone*> boneCopies;
    float startTime = 0.0f;
    float endTime = 0.0f;
    float extraTime = 0.0f;
    meshBoneCacheManager* sourceCache = nullptr;
    meshBoneCacheManager cache;
    float detail = 50.0f;
    meshBonesMotorManager* manager = nullptr;

protected:
    void addFlag(const std::string& name, bool value);
    void addNumber(const std::string& name, float value);

private:
    std::vector<std::unique_ptr<meshBone>> ownedCopies;
};

// Re-simulates the selected chain as spring particles following the animation, then bakes the
// result into FK keys.
class physicsForwardBoneMotor : public forwardBoneMotor {
public:
    physicsForwardBoneMotor();
    void computeMotion() override;
    std::string getDisplayName() const override { return "Physics Motion"; }
    std::string getDescription() const override { return "Enhances motion using Physics-based simulation"; }
    int getMinBoneCount() const override { return 2; }

    // Each bone's start and end at the frame, from the source cache.
    std::vector<glm::vec2> chainPointsAtFrame(float frame) const;
};

// Scales the frame-to-frame changes of the FK curves inside the range.
class deltaAmpForwardBoneMotor : public forwardBoneMotor {
public:
    deltaAmpForwardBoneMotor();
    void computeMotion() override;
    std::string getDisplayName() const override { return "Amplify Delta Motion"; }
    std::string getDescription() const override { return "Amplify or Shrink motion based on velocity"; }
    bool bakesCache() const override { return false; }
};

// Pushes the FK curve values inside the range away from (or towards) their mean, faded in
// from the range start.
class averageAmpForwardBoneMotor : public forwardBoneMotor {
public:
    averageAmpForwardBoneMotor();
    void computeMotion() override;
    std::string getDisplayName() const override { return "Amplify Average Motion"; }
    std::string getDescription() const override
    {
        return "Amplify or Shrink motion based on the average energy state";
    }
    bool bakesCache() const override { return false; }
};

namespace meshBoneUtil {

// The process's forward motors: one physics, delta and average motor on first use, then any
// added. A copy of the list.
std::vector<std::shared_ptr<forwardBoneMotor>> getForwardBoneMotors();
void addForwardBoneMotor(std::shared_ptr<forwardBoneMotor> motor);

} // namespace meshBoneUtil
