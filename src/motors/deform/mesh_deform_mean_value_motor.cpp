/*
 * Binds the rest points of a region to a ring of cage points and moves them as that ring is
 * reshaped. onInstall lays out restCage, copies it to cage and computes one set of weights per
 * region point. Curve updates then overwrite coordinates of cage, and runMotor applies the stored
 * weights to it and adds the offsets from rest to the local displacements. The weights belong to
 * restCage, so the two have to be renewed together whenever the rest points change.
 */
#include "motors/deform/mesh_deform_mean_value_motor.h"

#include <algorithm>

#include "foundation/mesh_coords.h"
#include "foundation/vector_util.h"
#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"

namespace {

class meshDeformCageDataWorker : public meshDeformDataWorker {
public:
    meshDeformCageDataWorker()
        : meshDeformDataWorker("meshDeformCageMotor", "Cage Motor",
                               "Deform the mesh using points on a cage boundary.", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshDeformCageDataWorker> meshDeformCageDataWorkerRegistration;

} // namespace

meshDeformMeanValueMotor::meshDeformMeanValueMotor()
{
    setTypeName("meshDeformCageMotor");
    // Both names of a point lead to the same index; onInterpolatorUpdate takes the axis from the
    // last letter.
    for (int i = 0; i < cagePointCount; ++i) {
        cagePtNames[pointCurveName(i, true)] = i;
        cagePtNames[pointCurveName(i, false)] = i;
    }
}

std::string meshDeformMeanValueMotor::pointCurveName(int i, bool isX)
{
    return "Point" + std::to_string(i) + (isX ? "X" : "Y");
}

std::vector<glm::vec2> meshDeformMeanValueMotor::cageAround(glm::vec2 boxMin, glm::vec2 boxMax)
{
    // For a box from (0, 0) to (100, 200) the margin is (2.5, 5), so the cage runs from (-2.5, -5)
    // to (102.5, 205) with steps of 26.25 and 52.5. The corners are points 0, 4, 8 and 12. Curve
    // names carry these indices, so a different order would attach existing curves to other
    // points.
    const glm::vec2 margin = (boxMax - boxMin) * 0.05f * 0.5f;
    const float left = boxMin.x - margin.x;
    const float right = boxMax.x + margin.x;
    const float bottom = boxMin.y - margin.y;
    const float top = boxMax.y + margin.y;
    const float stepX = (right - left) * 0.25f;
    const float stepY = (top - bottom) * 0.25f;

    std::vector<glm::vec2> points;
    points.reserve(cagePointCount);
    for (int k = 4; k >= 0; --k)
        points.emplace_back(left + float(k) * stepX, top);
    // The corners belong to the horizontal runs, so the vertical runs stop short of them; a
    // repeated corner would give the cage an edge of no length.
    for (int k = 3; k >= 1; --k)
        points.emplace_back(left, bottom + float(k) * stepY);
    for (int k = 0; k <= 4; ++k)
        points.emplace_back(left + float(k) * stepX, bottom);
    for (int k = 1; k <= 3; ++k)
        points.emplace_back(right, bottom + float(k) * stepY);
    return points;
}

void meshDeformMeanValueMotor::onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName)
{
    const auto it = cagePtNames.find(curveName);
    // The cage is empty until onInstall has run, and curve values that arrive before then are
    // dropped.
    if (it == cagePtNames.end() || std::size_t(it->second) >= cage.size()) return;
    glm::vec2& point = cage[std::size_t(it->second)];
    (curveName.back() == 'X' ? point.x : point.y) = curve->value;
}

void meshDeformMeanValueMotor::onInstall()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    const std::vector<glm::vec2> rest = regionRestPts(*region);
    const auto [mn, mx] = VectorUtil::getMinMaxPts(rest);
    restCage = cageAround(mn, mx);
    // The moving cage starts at rest, so a cage point without curves stays where the weights
    // expect it.
    cage = restCage;
    cageCoords.resize(rest.size());
    for (std::size_t j = 0; j < rest.size(); ++j)
        MeshCoords::genMeanValueCoords(restCage, rest[j], cageCoords[j]);
}

void meshDeformMeanValueMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    region->setUseLocalDisplacements(true);
    std::vector<glm::vec2>& local = region->getLocalDisplacements();
    const std::size_t n = std::min(local.size(), cageCoords.size());
    // While the cage is at rest the weighted mix gives back the rest point, so the difference is
    // zero up to rounding.
    for (std::size_t i = 0; i < n; ++i)
        local[i] += MeshCoords::meanValuePoint(cage, cageCoords[i]) - region->getRestPtXY(int(i));
    useLocalDisplacementsOnly();
}

void meshDeformMeanValueMotor::createDefaultInterpolators(float time)
{
    // Samples the old curves before the loop replaces them. Without an installed cage the loop
    // makes no curves.
    cageAtTime(time);
    for (std::size_t i = 0; i < cage.size(); ++i) {
        setInterpolator(pointCurveName(int(i), true), new bezierPathSplineInterpolator(time, cage[i].x));
        setInterpolator(pointCurveName(int(i), false), new bezierPathSplineInterpolator(time, cage[i].y));
    }
}

void meshDeformMeanValueMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformMeanValueMotor");
}

const std::vector<glm::vec2>& meshDeformMeanValueMotor::cageAtTime(float time)
{
    // This updates the cage that runMotor uses, not a copy. The axes are independent: one without
    // a curve keeps its current value.
    for (std::size_t i = 0; i < cage.size(); ++i) {
        const auto [xCurve, yCurve] = getPointCurves(int(i));
        if (xCurve) cage[i].x = xCurve->valueAtStep(time);
        if (yCurve) cage[i].y = yCurve->valueAtStep(time);
    }
    return cage;
}

std::pair<basicInterpolator*, basicInterpolator*> meshDeformMeanValueMotor::getPointCurves(int i) const
{
    return {getInterpolator(pointCurveName(i, true)), getInterpolator(pointCurveName(i, false))};
}

void meshDeformMeanValueMotor::resetToRestCage(float time)
{
    for (std::size_t i = 0; i < restCage.size(); ++i) {
        const auto [xCurve, yCurve] = getPointCurves(int(i));
        // Curves of another type are left alone, and a missing curve stays null through the cast.
        if (auto* x = dynamic_cast<bezierPathSplineInterpolator*>(xCurve))
            x->resetToSingleKey(time, restCage[i].x);
        if (auto* y = dynamic_cast<bezierPathSplineInterpolator*>(yCurve))
            y->resetToSingleKey(time, restCage[i].y);
    }
}
