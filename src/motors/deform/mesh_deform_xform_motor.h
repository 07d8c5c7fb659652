#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "motors/deform/rest_triangle_index.h"
#include "motors/framework/mesh_deform_motor.h"

// The "Simple Transform Motor": moves every point of one region by one affine map, a scale
// about an origin placed in the region's rest bounding box followed by a translation, from six
// key curves ("originX", "originY" as fractions of the box, "scaleX", "scaleY", "translateX",
// "translateY"). The Normal path carries the transformed rest points through the region's
// skinned pose (post displacements, so the transform follows the bones); the Fast path adds
// them before the skinning (local displacements).
class meshDeformXformMotor : public meshDeformMotor {
public:
    static constexpr int normalDeformType = 0;
    static constexpr int fastDeformType = 1;

    meshDeformXformMotor();

    void runMotor() override;
    bool canReattachByName() const override { return true; }
    // Takes the rest bounds and indexes the rest triangles.
    void onInstall() override;
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    // (min, max) of the region's rest points; zeros without a region or points.
    std::pair<glm::vec2, glm::vec2> getRestBounds() const;
    // Keys the origin curves at the frame so that the origin lies on pt in the box. An axis on
    // which the box has no extent keys the value its curve already has there.
    void keyOriginAt(glm::vec2 pt, glm::vec2 boxMin, glm::vec2 boxMax, float time);
    // The origin in rest coordinates at the frame.
    glm::vec2 getOriginAt(glm::vec2 boxMin, glm::vec2 boxMax, float time) const;
    glm::vec2 getScaleAt(float time) const;
    void keyScaleAt(glm::vec2 scale, float time);

    // Any value other than normalDeformType runs the Fast path.
    int getDeformType() const { return deformType; }
    void setDeformType(int type) { deformType = type; }
    // The transformed rest points of the last run, region-local order.
    const std::vector<glm::vec2>& getTargetPts() const { return targetPts; }
    const restTriangleIndex& getTriangleIndex() const { return triangles; }

private:
    void runFastPath(meshRenderRegion& region);
    // The curve's value at the frame; 0 for a curve that is missing or not a key curve.
    float keyedValueAt(const char* curveName, float time) const;
    void keyValueAt(const char* curveName, float value, float time);

    std::vector<glm::vec2> targetPts;
    restTriangleIndex triangles;
    // The region skinned without displacements, 3 floats a point.
    std::vector<float> posedPts;
    float originX = 0.5f;
    float originY = 0.5f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float translateX = 0.0f;
    float translateY = 0.0f;
    float restMinX = 0.0f;
    float restMinY = 0.0f;
    float restMaxX = 0.0f;
    float restMaxY = 0.0f;
    int deformType = normalDeformType;
};
