#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/data_serialize.h"
#include "motors/deform/rest_triangle_index.h"
#include "motors/framework/mesh_deform_motor.h"

// One control point of the control-point motor: a rest position in the region's rest space
// and the radius within which it carries points fully.
class meshDeformControlPt : public dataExSerialize::dataNode {
public:
    meshDeformControlPt() = default;
    meshDeformControlPt(glm::vec2 pt, float radius) : pt(pt), radius(radius) {}
    // A copy takes the point and radius; the JSON value is its own.
    meshDeformControlPt(const meshDeformControlPt& other) : dataNode(), pt(other.pt), radius(other.radius) {}
    meshDeformControlPt& operator=(const meshDeformControlPt& other);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    glm::vec2 pt{0.0f};
    float radius = 0.0f;
};

// The pose of the control point of the same index: a position, a turn and a scale, each from a
// curve of the motor named here (the angle curve in degrees). Only the names are saved.
class meshDeformPosePt : public dataExSerialize::dataNode {
public:
    meshDeformPosePt() = default;
    // A copy takes the numbers and the names; the JSON value is its own.
    meshDeformPosePt(const meshDeformPosePt& other);
    meshDeformPosePt& operator=(const meshDeformPosePt& other);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    float pt_x = 0.0f;
    float pt_y = 0.0f;
    // Radians.
    float angle = 0.0f;
    float scale_x = 0.0f;
    float scale_y = 0.0f;
    std::string pt_x_string;
    std::string pt_y_string;
    std::string angle_string;
    std::string scale_x_string;
    std::string scale_y_string;
};

// Bends one region with control points: each carries the points near it by the transform that
// takes it to its pose (moved, turned, scaled), fully within its radius and falling off as
// 1 / (distance beyond the radius + 1)^6 outside, the transforms of all control points adding
// up. The displacement goes before the skinning (local displacements) or, with post bindings,
// each displaced rest position is tied to the rest triangle under it and follows that
// triangle through the skinned pose (post displacements).
class meshDeformControlPtsMotor : public meshDeformMotor {
public:
    meshDeformControlPtsMotor();
    ~meshDeformControlPtsMotor() override;

    void onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName) override;
    void runMotor() override;
    // Weighs every region point against every control point and, with post bindings, indexes
    // the rest triangles and sizes the skinning buffer. Again after any change of the control
    // points or of the mode; the step does it itself when it finds them out of date.
    void onInstall() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    // Appends the control point and its pose (at the control point, no turn, scale 1) driven
    // by the named curves. Neither makes the curves nor weighs the points again.
    void addControlPt(const meshDeformControlPt& ctrl, const std::string& ptXName, const std::string& ptYName,
                      const std::string& angleName, const std::string& scaleXName,
                      const std::string& scaleYName);
    void removeControlPt(int index);
    void setUsePostBindings(bool use) { usePostBindings = use; }
    bool getUsePostBindings() const { return usePostBindings; }
    std::vector<meshDeformControlPt>& getControlPts() { return controlPts; }
    std::vector<meshDeformPosePt>& getPosePts() { return posePts; }
    // Every pose from its curves at the frame; a number whose curve is missing stays.
    void evalPosePtsAtTime(float time);

    const std::vector<std::vector<float>>& getPtWeights() const { return ptWeights; }
    const std::vector<glm::vec2>& getDisplacedPts() const { return displacedPts; }
    const restTriangleIndex& getTriangleIndex() const { return restTris; }

private:
    // The weights and, in the post-binding mode, the triangles do not fit the region and the
    // control points as they are.
    bool needsSetup(std::size_t pointCount) const;

    std::vector<meshDeformControlPt> controlPts;
    std::vector<meshDeformPosePt> posePts;
    // Per region point, one weight per control point.
    std::vector<std::vector<float>> ptWeights;
    std::vector<glm::vec2> displacedPts;
    restTriangleIndex restTris;
    // The region skinned without displacements, 3 floats a point; sized in the post-binding mode.
    std::vector<float> posedPts;
    bool usePostBindings = false;
};
