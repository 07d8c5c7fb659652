#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "motors/framework/mesh_deform_motor.h"
#include "scene/position_based_physics.h"

namespace pPhysics {
class particleBody;
}

// Makes one region a soft body: each region point is a particle of a position-based
// simulation held together by region-based shape matching, pulled by gravity and the clip's
// force fields and damped; glued points are held on the skinned animation. Each step skins the
// region without displacements, advances the simulation and writes where the particles are,
// relative to the skinned points, into the region's post displacements. Presents itself to the
// panels as "meshDeformPhysicsMotor" and is saved as "meshDeformSoftBodyMotor".
class meshDeformPBDMotor : public meshDeformMotor {
public:
    static constexpr int32_t defaultResolution = 3;
    // The edit panel's range of shape-matching regions per axis.
    static constexpr int32_t minResolution = 2;
    static constexpr int32_t maxResolution = 16;

    meshDeformPBDMotor();
    ~meshDeformPBDMotor() override;

    void onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName) override;
    void runMotor() override;
    bool isPhysicsMotor() const override { return true; }
    // Particles on the rest points, pins on the glued points and the body; the next step
    // starts the particles on the skinned pose.
    void onInstall() override;
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    // Glue takes effect at the next onInstall.
    void addConstrainedPoint(int32_t index);
    void removeConstrainedPoint(int32_t index);
    std::vector<int32_t> getConstrainedPoints() const;

    int32_t getDeformableResolution() const { return deformableResolution; }
    void setDeformableResolution(int32_t resolution) { deformableResolution = resolution; }
    float getStiffness() const { return stiffness; }
    float getDamping() const { return damping; }
    float getGravity() const { return gravity; }
    const pPhysics::solver& getSolver() const { return solver; }
    const pPhysics::particleBody* getBody() const { return body; }

private:
    float stiffness = 100.0f;
    // Percent of the velocity lost per step, 1 to 100.
    float damping = 1.0f;
    // Downward.
    float gravity = 980.0f;
    // Glued point -> its pin, null until onInstall makes it (the solver owns it).
    std::map<int32_t, pPhysics::posConstraint*> constrainedPoints;
    // The region skinned without displacements, 3 floats a point.
    std::vector<float> posedPoints;
    pPhysics::solver solver;
    pPhysics::particleBody* body = nullptr;
    bool resetParticles = false;
    int32_t deformableResolution = defaultResolution;
};
