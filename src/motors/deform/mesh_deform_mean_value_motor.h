#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/mesh_deform_motor.h"

class basicInterpolator;

// Bends one region with a cage of 16 points laid around its rest points: each region point is
// bound to the rest cage by mean value coordinates, the cage points take their positions from
// 32 key curves ("Point0X" … "Point15Y", absolute positions in the region's rest space), and
// every point follows the same weighted mix of the moved cage. Presents itself to the panels
// as "meshDeformCageMotor" and is saved as "meshDeformMeanValueMotor".
class meshDeformMeanValueMotor : public meshDeformMotor {
public:
    static constexpr int cagePointCount = 16;

    meshDeformMeanValueMotor();

    void onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName) override;
    void runMotor() override;
    bool canReattachByName() const override { return true; }
    bool supportsExecGraph() const override { return true; }
    // Lays the rest cage around the region's rest points and binds every point to it.
    void onInstall() override;
    // A one-key curve per cage coordinate at time, holding the cage as the curves give it
    // then (the rest cage while there are none).
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // "Point" + i + "X" or "Y".
    static std::string pointCurveName(int i, bool isX);
    // The 16 points around the box enlarged by 2.5 % of its size on every side, counter-clockwise
    // from the top right corner: five along the top, three down the left, five along the
    // bottom, three up the right.
    static std::vector<glm::vec2> cageAround(glm::vec2 boxMin, glm::vec2 boxMax);

    const std::vector<glm::vec2>& getRestCage() const { return restCage; }
    // The cage with every point that has its curves set from them at frame time.
    const std::vector<glm::vec2>& cageAtTime(float time);
    // The X and Y curves of cage point i; null where one is missing.
    std::pair<basicInterpolator*, basicInterpolator*> getPointCurves(int i) const;
    // Every key curve of a rest cage point becomes a single key at time holding that point's
    // rest coordinate: the cage's animation is cleared.
    void resetToRestCage(float time);

    const std::vector<std::vector<float>>& getCageCoords() const { return cageCoords; }

private:
    std::vector<glm::vec2> restCage;
    std::vector<glm::vec2> cage;
    // Per region point, its mean value coordinates over the rest cage.
    std::vector<std::vector<float>> cageCoords;
    // Curve name -> cage point index.
    std::unordered_map<std::string, int32_t> cagePtNames;
};
