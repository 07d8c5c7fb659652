#pragma once

#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_bones_data_worker.h"
#include "motors/framework/mesh_bones_motor.h"

// One joint of the angular solver: how far its segment is turned away from its rest direction.
struct bendJointState {
    // Radians.
    float angle = 0.0f;
    float prevAngle = 0.0f;
    float torque = 0.0f;
    float mass = 1.0f;
    float stiffness = 0.0f;
    // The share of the last step's turn carried into the next.
    float damping = 0.9f;
};

// One point of the particle solver.
struct bendParticle {
    glm::vec3 prevPos{0.0f};
    glm::vec3 pos{0.0f};
    glm::vec3 force{0.0f};
    // The share of the last step's motion carried into the next.
    float damping = 0.9f;
    // Pinned particles are moved only by the motor, never by the integration.
    bool pinned = false;
};

// Lets a chain hang, sway and spring back like a flexible body: gravity pulls it, springs pull
// it back towards the pose its parent dictates, and (in motion mode) force fields push it. The
// chain path's points are simulated and the bones laid onto them. "physics_mode" 0 (Stability)
// turns the segments at their rest lengths with angular springs; 1 (Motion) moves the points
// as particles on stretchable springs; any other mode holds the rest chain. The state carries
// from run to run and is rebuilt at every set-up, so a frame depends on those simulated
// before it.
class meshBendPhysicsMotor : public meshBonesMotor {
public:
    meshBendPhysicsMotor();

    int minBoneCount() const override;
    // Rebuilds the simulation from the rest chain.
    void setupMotor() override;
    void runMotor() override;
    bool isPhysicsMotor() const override;
    bool usesForceFields() const override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The base keys, then "physics_mode".
    void dataWrite(rapidjson::Document& doc) override;
    using meshBonesMotor::readMotorData;
    // A missing or unreadable "physics_mode" reads as 0.
    void readMotorData(const rapidjson::Value& context, const rapidjson::Value& node,
                       const boneTagIndex& rigBones) override;

    int getPhysicsMode() const { return physicsMode; }
    void setPhysicsMode(int mode) { physicsMode = mode; }
    float getDampingFactor() const { return dampingFactor; }
    float getGravityScale() const { return gravityScale; }
    const std::vector<bendJointState>& getJointStates() const { return jointStates; }
    const std::vector<bendParticle>& getParticles() const { return particles; }
    const std::vector<float>& getSegmentRestLengths() const { return segmentRestLengths; }
    // The simulated points; empty before the first set-up.
    const std::vector<glm::vec3>& getSimPoints() const;

    // The "damping" curve's value (0 to 100) as the share of motion carried from one step to
    // the next: 100 stops all motion, 0 or less keeps it all, above 100 keeps a trace.
    static float dampingFactorFrom(float value);
    // The help of the shared physics curves, under the motor type.
    static void addPhysicsPropertyHelp(const std::string& motorType);

protected:
    // Rebuilds the whole simulation state from the current simulated points.
    void initialiseState();
    // Whether the state matches the simulated points and the motor can run.
    bool canSimulate() const;
    // Moves the simulated points by the solver of physicsMode.
    void solve();
    // The first bone's rest start and end as its parent stands posed now.
    glm::vec3 posedRestStart() const;
    glm::vec3 posedRestEnd() const;
    glm::vec3 gravityForce() const;
    // Half the manager's time step: a run is two half steps.
    float halfStep() const;
    // Where simulated point j would rest, given the two points before it (the posed rest end
    // of the first bone for j = 1).
    glm::vec3 restTarget(size_t j) const;
    // The Verlet step of an unpinned particle under its force.
    static void integrate(bendParticle& particle, float h2);

    float stiffness = 0.0f;
    float dampingFactor = 0.0f;
    float gravityScale = 1.0f;
    float fadeStiffnessRatio = 1.0f;
    float stretchStiffness = 100.0f;
    std::vector<float> segmentRestLengths;
    std::vector<bendJointState> jointStates;
    std::vector<bendParticle> particles;
    std::vector<float> particleRestLengths;
    // The rest shape: point k + 1 in the frame of the segment from point k - 1 to point k.
    std::vector<glm::vec2> restOffsets;
    std::vector<glm::vec3>* simPoints = nullptr;
    int physicsMode = 0;
    // How much of a stretch spring's pull reaches the point before it; only the rope uses it.
    float reactionFactor = 0.1f;
    // Set by the initialisation: the next particle run starts the particles on the rest chain.
    bool resetPending = false;

private:
    void solveAngular();
    void solveParticles();
};

// The descriptor of the bend physics motors: it offers the solver as the choice "Physics
// Mode" (0 "Stability", 1 "Motion").
class meshBendPhysicsDataWorker : public meshBonesDataWorker {
public:
    meshBendPhysicsDataWorker();

    std::vector<dataExchangeConstant> getProperties() override;
    bool setProperty(const dataExchangeConstant& value) override;

protected:
    meshBendPhysicsDataWorker(const std::string& type, const std::string& display, const std::string& text);
};
