#pragma once

// Data nodes feed time-varying values into the particle graph. A data node knows the solver it
// serves during a run (the manager points every data node at the solver it is about to run);
// the curve node publishes its keyed curve's value at that solver's current frame on "OutVal".
// Used on the graph's thread, like every node.

#include <cstdint>
#include <memory>
#include <string>

#include "motors/framework/interpolator_manager.h"
#include "particles/data_flow_object.h"

namespace ParticleEngine {

class ParticlesSolver;
class ParticleDataSplineInterp;

class ParticleDataNode : public dataFlow::NodeUIObject {
public:
    ParticleDataNode();

    // The owner as a solver; null without an owner or when it is no solver.
    ParticlesSolver* getOwnerSolver() const;

    std::shared_ptr<dataFlow::Object> owner;
};

// The curve of a curve node: one key curve under the name "value".
class ParticleInterpMotor final : public interpolatorManager {
public:
    explicit ParticleInterpMotor(ParticleDataSplineInterp* node);
    ~ParticleInterpMotor() override;

    // Stores a key curve with the single key (0, 0) under "value".
    void init();

    ParticleDataSplineInterp* node;
};

class ParticleDataSplineInterp final : public ParticleDataNode {
public:
    ParticleDataSplineInterp();
    ~ParticleDataSplineInterp() override;

    void onCreated(dataFlow::ObjectsManager& manager) override;
    // The base fields, then the curve under "m_InterpManager" when the motor holds exactly one
    // key curve.
    void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const override;
    void readJSON(const rapidjson::Value& doc, const rapidjson::Value& obj,
                  dataFlow::ObjectsManager* manager) override;
    // "OutVal" = the curve's value at the owner solver's current frame.
    void postCompute() override;

    // "val" and the smallest number no other curve node of the manager has.
    void assignUniqueValName(dataFlow::ObjectsManager& manager);
    // False, changing nothing, when a curve node of the manager (this one too) has the name.
    bool setValName(dataFlow::ObjectsManager& manager, const std::string& name);
    const std::string& getValName() const { return valName; }
    // "Particle_" + ValName: the name the animation editors list the curve under.
    std::string getParticleValName() const;

    std::unique_ptr<ParticleInterpMotor> interpMotor;

private:
    float outVal = 0.0f;
    std::string valName;
};

} // namespace ParticleEngine
