#pragma once

#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "motors/bone/mesh_ik_motor.h"

// The travelling target of the arc motors: a point circling the keyed target, its centre, on
// four quarter ellipses joined at the axes. "width" and "height" are the half-axes, each
// quadrant scales them by its own pair of "scaleLeft"/"scaleRight" and "scaleTop"/"scaleBottom",
// and "speed" (radians per second, positive clockwise) and "phase" (seconds) drive the travel.
class ikArcTarget {
public:
    // Binds the eight curves to the fields and adds their help under the motor's type name.
    void bindCurvesAndHelp(meshBonesMotor& motor);

    // θ = angle − speed × phase, and θ in degrees wrapped into [0, 360).
    std::pair<float, float> phaseAngle() const;
    // The point at θ (of d degrees) around centre, on the quarter ellipse of d's quadrant;
    // both ends of a quadrant's range belong to it, the earlier quadrant winning. Also stored
    // as target.
    glm::vec3 pointAt(float theta, float d, const glm::vec2& centre);
    // One step of dt seconds: the angle turns by −dt × speed and target moves to its point.
    void advance(float dt, const glm::vec2& centre);

    // Replaces the motor's handles by one on the last of the chain points, showing the arc's
    // box without a ground line.
    void replaceHandle(meshBonesMotor& motor, const std::vector<glm::vec3>& points) const;
    // Keys "targetX", "targetY", "width" and "height" from the motor's handle at index; the
    // scales are not keyed.
    static void keyHandle(meshBonesMotor& motor, float frame, int index);
    // Puts the motor's last handle on the arc's centre and shape at the frame: each curve
    // read there when it is a key curve, else the value the motor last took from it.
    void syncHandle(meshIKMotor& motor, float frame) const;

    float speed = 0.0f;
    float phase = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float scaleLeft = 1.0f;
    float scaleRight = 1.0f;
    float scaleTop = 1.0f;
    float scaleBottom = 1.0f;
    glm::vec3 target{0.0f};
    // Accumulated travel angle (radians), from 0 at every set-up.
    float angle = 0.0f;
};

// The named curve's value at frame when it is a key curve; otherwise fallback.
float keyedValueOr(const meshBonesMotor& motor, const std::string& name, float frame, float fallback);

// One point of the arc's sampled outline, with the outline's length from sample 0 to it.
struct arcSample {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float distance = 0.0f;

    glm::vec3 pos() const { return {x, y, z}; }
};

// The IK motor whose target travels around the keyed point: a paddling arm, a swinging tail,
// a stepping leg from a handful of numbers. The handle stands on the arc's centre and scales
// its box. A second way of travelling, at constant speed along a sampled outline of the arc,
// serves the leg motor's smart ground.
class meshIKRotateMotor : public meshIKMotor {
public:
    meshIKRotateMotor();

    // Also restarts the travel.
    void setupMotor() override;
    void runMotor() override;
    void keyGuiNode(float frame, int nodeIndex) override;
    void syncGuiNodes(float frame) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    // The IK motor's joints, with a handle on the arc's centre.
    void buildJoints(const std::vector<glm::vec3>& points) override;
    // The travelling point.
    glm::vec3 getTarget() const override;

    // Moves the target one step along the arc.
    virtual void advanceArc();

    const ikArcTarget& getArc() const { return arc; }
    std::pair<float, float> arcPhase() const { return arc.phaseAngle(); }
    glm::vec3 arcPoint(float theta, float d);

    // 50 samples of the arc clockwise from its point at 0 degrees, with the closed outline's length.
    void buildArcOutline();
    // The outline point at distance d from sample 0, d at most the outline's length; (0, 0, 0)
    // for a negative d.
    glm::vec3 pointAtDistance(float d) const;
    // x wrapped onto the outline, [0, length) travelling clockwise (speed ≥ 0) and (0, length]
    // counter-clockwise, measured from sample 0; 0 on an outline of no length.
    float wrapDistance(float x) const;
    // Rebuilds the outline from the current curve values, puts the target a fraction phase of
    // it further than the distance travelled, and travels |speed| × 0.1 on.
    void advanceAlongOutline();

    float getOutlineLength() const { return outlineLength; }
    float getOutlineDistance() const { return outlineDistance; }

protected:
    ikArcTarget arc;
    std::vector<arcSample> arcOutline;
    float outlineDistance = 0.0f;
    float outlineLength = 0.0f;
};
