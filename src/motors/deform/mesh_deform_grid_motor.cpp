/*
 * Turns pairs of curves into lattice point positions, and the lattice into local displacements of
 * a region. gridPtNames links the two sides: it maps a curve name to a lattice coordinate, and
 * onInterpolatorUpdate ignores names it does not hold. buildGrid replaces the lattice; after that,
 * curve updates fill curPts, and runMotor deforms the bound points and adds their offsets from
 * rest. Of the lattice only the resolution is saved, so a loaded motor has none until onInstall
 * builds it.
 */
#include "motors/deform/mesh_deform_grid_motor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"
#include "model/mesh_render_region.h"
#include "motors/deform/deform_motor_util.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"

namespace {

class meshDeformGridDataWorker : public meshDeformDataWorker {
public:
    meshDeformGridDataWorker()
        : meshDeformDataWorker("meshDeformGridMotor", "Grid Motor",
                               "Deforms the mesh via a set of Grid Points", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshDeformGridDataWorker> meshDeformGridDataWorkerRegistration;

constexpr int kMinGridRes = 3;

} // namespace

meshDeformGridMotor::meshDeformGridMotor()
{
    setTypeName("meshDeformGridMotor");
}

std::string meshDeformGridMotor::getPtCurveName(int i, int j, bool isX)
{
    return "Point_" + std::to_string(i) + "_" + std::to_string(j) + (isX ? "_X" : "_Y");
}

std::pair<std::string, std::string> meshDeformGridMotor::registerPtCurveNames(int i, int j)
{
    std::pair<std::string, std::string> names{getPtCurveName(i, j, true), getPtCurveName(i, j, false)};
    gridPtNames[names.first] = {i, j, true};
    gridPtNames[names.second] = {i, j, false};
    return names;
}

void meshDeformGridMotor::createPtCurves(int i, int j, glm::vec2 restPt, float time)
{
    // The names go into gridPtNames first: an unregistered curve would neither move its point nor
    // be found by clearPtCurves.
    const auto [xName, yName] = registerPtCurveNames(i, j);
    setInterpolator(xName, new bezierPathSplineInterpolator(time, restPt.x));
    setInterpolator(yName, new bezierPathSplineInterpolator(time, restPt.y));
}

void meshDeformGridMotor::clearPtCurves()
{
    for (const auto& entry : gridPtNames)
        removeInterpolator(entry.first);
    gridPtNames.clear();
}

std::pair<basicInterpolator*, basicInterpolator*> meshDeformGridMotor::getPtCurves(int i, int j) const
{
    if (!grid) return {nullptr, nullptr};
    return {getInterpolator(getPtCurveName(i, j, true)), getInterpolator(getPtCurveName(i, j, false))};
}

bezierPathSplineInterpolator* meshDeformGridMotor::getPtCurve(int i, int j, bool isX) const
{
    return dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(getPtCurveName(i, j, isX)));
}

void meshDeformGridMotor::initGridFromRegion(int resY, bool createCurves, float time)
{
    if (!getRegion()) return;
    const auto [mn, mx] = VectorUtil::getMinMaxPts(regionRestPts(*getRegion()));
    // A region 200 wide and 100 high with resY 5 gets round(5 * 2) = 10 columns; one only 20 wide
    // gets 1, raised to 3 below.
    const float columns = std::round(float(resY) * ((mx.x - mn.x) / (mx.y - mn.y)));
    // A region of no height has no aspect to keep: it gets the fewest columns.
    const bool usable = std::isfinite(columns) && columns < float(std::numeric_limits<int32_t>::max());
    // Converting a float outside the range of int is undefined, so the cast is made only after the
    // test. The limit as a float rounds up to 2147483648, hence the strict comparison.
    const int resX = std::max(usable ? int(columns) : kMinGridRes, kMinGridRes);
    buildGrid(resX, std::max(resY, kMinGridRes), createCurves, time);
}

void meshDeformGridMotor::buildGrid(int resX, int resY, bool createCurves, float time)
{
    if (!getRegion()) return;
    // Stored before any curves are made, because createDefaultInterpolators loops over these
    // members.
    gridResX = resX;
    gridResY = resY;
    grid = std::make_shared<MeshCoords::controlGrid>(regionRestPts(*getRegion()), resX, resY);
    if (createCurves) {
        createDefaultInterpolators(time);
    } else if (gridPtNames.empty()) {
        // Names are registered even when no curves are made, so that curves set under them by
        // other means reach their points.
        for (int i = 0; i < resX; ++i)
            for (int j = 0; j < resY; ++j)
                registerPtCurveNames(i, j);
    }
}

void meshDeformGridMotor::onInstall()
{
    // Passing false keeps the curves that already exist; the time is then unused.
    if (getRegion() && gridResX > 0 && gridResY > 0) buildGrid(gridResX, gridResY, false, 0.0f);
}

void meshDeformGridMotor::createDefaultInterpolators(float time)
{
    if (!grid) return;
    // The old names have to go first: after a change from 5 by 5 to 4 by 4, Point_4_4_X would
    // otherwise remain.
    clearPtCurves();
    for (int i = 0; i < gridResX; ++i)
        for (int j = 0; j < gridResY; ++j)
            createPtCurves(i, j, grid->restPts[std::size_t(grid->getPtIndex(i, j))], time);
}

void meshDeformGridMotor::onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName)
{
    if (!grid) return;
    const auto it = gridPtNames.find(curveName);
    if (it == gridPtNames.end()) return;
    const gridPtRef& ref = it->second;
    const std::size_t k = std::size_t(grid->getPtIndex(ref.xIndex, ref.yIndex));
    // A negative index becomes a huge std::size_t in the cast above, so this one test covers both
    // ends.
    if (k >= grid->curPts.size()) return;
    (ref.isX ? grid->curPts[k].x : grid->curPts[k].y) = curve->value;
}

void meshDeformGridMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    if (grid) {
        // boundPts is read below and has to be brought up to date with curPts first.
        grid->deformPts();
        region->setUseLocalDisplacements(true);
        std::vector<glm::vec2>& local = region->getLocalDisplacements();
        // The loop adds to what the buffer already holds instead of overwriting it, so
        // displacements put there earlier are kept.
        const std::size_t n = std::min(local.size(), grid->boundPts.size());
        for (std::size_t k = 0; k < n; ++k)
            local[k] += grid->boundPts[k] - region->getRestPtXY(int(k));
    }
    useLocalDisplacementsOnly();
}

const std::vector<glm::vec2>* meshDeformGridMotor::getGridPtsAtTime(float time)
{
    if (!grid) return nullptr;
    // Writes the same curPts that runMotor deforms from, so asking for another frame also changes
    // the pose of the next step unless the curves are evaluated again before it.
    for (const auto& [curveName, ref] : gridPtNames) {
        basicInterpolator* curve = getInterpolator(curveName);
        const std::size_t k = std::size_t(grid->getPtIndex(ref.xIndex, ref.yIndex));
        if (!curve || k >= grid->curPts.size()) continue;
        (ref.isX ? grid->curPts[k].x : grid->curPts[k].y) = curve->valueAtStep(time);
    }
    return &grid->curPts;
}

const std::vector<glm::vec2>* meshDeformGridMotor::getRestGridPts() const
{
    return grid ? &grid->restPts : nullptr;
}

void meshDeformGridMotor::moveGridPts(const std::vector<int>& indices, glm::vec2 delta, float time)
{
    if (!grid) return;
    // Only the curves change here; curPts follows when they are next evaluated. An index listed
    // twice is moved twice.
    for (int k : indices) {
        if (k < 0 || std::size_t(k) >= grid->curPts.size()) continue;
        const auto [i, j] = grid->getPtCoords(k);
        bezierPathSplineInterpolator* cx = getPtCurve(i, j, true);
        bezierPathSplineInterpolator* cy = getPtCurve(i, j, false);
        if (!cx || !cy) continue;
        const float vx = cx->valueAtStep(time);
        const float vy = cy->valueAtStep(time);
        cx->setKey(time, vx + delta.x);
        cy->setKey(time, vy + delta.y);
    }
}

void meshDeformGridMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformGridMotor");
}

void meshDeformGridMotor::dataWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataWrite(doc);
    dataExSerialize::writeInt(doc, getValue(), "grid_res_x", gridResX);
    dataExSerialize::writeInt(doc, getValue(), "grid_res_y", gridResY);
}

void meshDeformGridMotor::readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    meshDeformMotor::readMotorData(doc, obj);
    gridResX = dataExSerialize::readInt(obj, "grid_res_x");
    gridResY = dataExSerialize::readInt(obj, "grid_res_y");
}
