/*
 * Turns a pair of key curves per mesh point into an offset for that point. A table maps each curve
 * name to a point index and a coordinate; curve values come in by name, by position in the listing
 * or in one batch, and all of them end up in the offsets array. The motor's step then adds that
 * array to the region's local displacements. The names must be in the table before a value can
 * find its point, so the update paths first fill an empty table from the region's point count. The
 * remaining methods create, read and key the same curves for editing.
 */
#include "motors/deform/mesh_deform_poly_motor.h"

#include <algorithm>

#include "model/mesh_render_region.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_deform_data_worker.h"

namespace {

class meshDeformPolyDataWorker : public meshDeformDataWorker {
public:
    meshDeformPolyDataWorker()
        : meshDeformDataWorker("meshDeformPolyMotor", "Poly Motor",
                               "Deforms the mesh via its polygonal points", true)
    {
    }
};

const dataExchangeWorkerRegistration<meshDeformPolyDataWorker> meshDeformPolyDataWorkerRegistration;

} // namespace

meshDeformPolyMotor::meshDeformPolyMotor()
{
    setTypeName("meshDeformPolyMotor");
}

int meshDeformPolyMotor::displacementCount() const
{
    return getRegion() ? int(getRegion()->getLocalDisplacements().size()) : 0;
}

// Creation, registration and lookup all build their names here, so they agree on the format: point
// 12 with isX false gives "Point_12_Y".
std::string meshDeformPolyMotor::ptCurveName(int i, bool isX)
{
    return "Point_" + std::to_string(i) + (isX ? "_X" : "_Y");
}

std::pair<std::string, std::string> meshDeformPolyMotor::registerPtCurveNames(int i)
{
    std::pair<std::string, std::string> names{ptCurveName(i, true), ptCurveName(i, false)};
    ptCurveNames[names.first] = {i, true};
    ptCurveNames[names.second] = {i, false};
    return names;
}

void meshDeformPolyMotor::createPtCurves(int i, glm::vec2 value, float time)
{
    const auto [xName, yName] = registerPtCurveNames(i);
    setInterpolator(xName, new bezierPathSplineInterpolator(time, value.x));
    setInterpolator(yName, new bezierPathSplineInterpolator(time, value.y));
}

// The names are needed to remove the curves, so the table is emptied last. An empty table also
// lets registerMissingPtCurveNames fill it again for the region's current point count.
void meshDeformPolyMotor::clearPtCurves()
{
    for (const auto& entry : ptCurveNames)
        removeInterpolator(entry.first);
    ptCurveNames.clear();
}

std::pair<basicInterpolator*, basicInterpolator*> meshDeformPolyMotor::getPointCurves(int i) const
{
    return {getInterpolator(ptCurveName(i, true)), getInterpolator(ptCurveName(i, false))};
}

// Fills an empty table only. A table with even one entry is left as it is, whatever count says.
void meshDeformPolyMotor::registerMissingPtCurveNames(int count)
{
    if (ptCurveNames.empty())
        for (int i = 0; i < count; ++i)
            registerPtCurveNames(i);
}

// Stores one curve value. The array is first brought to count entries, with new points at zero, so
// offsets has the region's size as soon as one point curve has delivered a value.
void meshDeformPolyMotor::applyValue(const polyPtRef& ref, float value, int count)
{
    if (ref.ptIndex < 0) return;
    if (int(offsets.size()) != count) {
        offsets.resize(std::size_t(count), glm::vec2(0.0f));
        // The offsets of curves handed once are kept here.
        rehandFlatValues();
    }
    // The table can name more points than the region has; values for those points are dropped.
    if (ref.ptIndex >= int(offsets.size())) return;
    (ref.isX ? offsets[ref.ptIndex].x : offsets[ref.ptIndex].y) = value;
}

void meshDeformPolyMotor::onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName)
{
    const int count = displacementCount();
    registerMissingPtCurveNames(count);
    auto it = ptCurveNames.find(curveName);
    if (it == ptCurveNames.end()) return;
    applyValue(it->second, curve->value, count);
}

void meshDeformPolyMotor::refreshListedRefs()
{
    // Comes before the version test, because registering names changes the table that the test is
    // about.
    registerMissingPtCurveNames(displacementCount());
    if (refsListing == getListingCount() && refsNamesVersion == ptCurveNames.version()) return;
    const std::vector<const std::string*>& names = getListedNames();
    // Index -1 marks a listed curve that drives no point. It keeps listedRefs parallel to the
    // listing, so a step number can index it directly.
    listedRefs.assign(names.size(), polyPtRef{-1, true});
    for (size_t k = 0; k < names.size(); ++k) {
        auto it = ptCurveNames.find(*names[k]);
        if (it != ptCurveNames.end()) listedRefs[k] = it->second;
    }
    refsListing = getListingCount();
    refsNamesVersion = ptCurveNames.version();
}

// The same as onInterpolatorUpdate, with each listed curve's point found once per listing.
void meshDeformPolyMotor::onInterpolatorUpdateAt(size_t step, basicInterpolator* curve, const std::string&)
{
    refreshListedRefs();
    applyValue(listedRefs[step], curve->value, displacementCount());
}

// The point curves are read only here.
bool meshDeformPolyMotor::takesFlatValues(size_t step)
{
    refreshListedRefs();
    return listedRefs[step].ptIndex >= 0;
}

// Works in three stages for a batch that keeps coming back. The first call applies each value
// through applyValue and remembers what identifies the batch; the second does the same and also
// builds the sorted target list; from the third on, values are copied straight from that list. A
// change of steps, count, flat table or offset size starts over at the first stage.
void meshDeformPolyMotor::onFlatValues(const uint32_t* steps, const float* values, size_t count)
{
    refreshListedRefs();
    const int points = displacementCount();
    flatValueTargets& targets = flatTargets;
    // Evaluated before applyValue can resize offsets. The last condition sends a changed point
    // count down the slow path, which does the resizing.
    const bool repeated = targets.steps == steps && targets.count == count &&
                          targets.table == getFlatTableCount() && targets.offsetCount == offsets.size() &&
                          int(offsets.size()) == points;
    if (repeated && targets.built) {
        // Undoes the packing: the entry (7, 5) writes values[5] to offsets[3][1], the Y of point
        // 3.
        for (const auto& [at, k] : targets.order)
            offsets[at >> 1][int(at & 1)] = values[k];
        return;
    }
    for (size_t k = 0; k < count; ++k)
        applyValue(listedRefs[steps[k]], values[k], points);
    if (repeated) {
        targets.order.clear();
        for (size_t k = 0; k < count; ++k) {
            const polyPtRef& ref = listedRefs[steps[k]];
            // Leaves out the targets applyValue would drop, so the fast loop needs no bounds test
            // of its own.
            if (ref.ptIndex >= 0 && size_t(ref.ptIndex) < offsets.size())
                targets.order.emplace_back(uint32_t(ref.ptIndex) * 2 + (ref.isX ? 0 : 1), uint32_t(k));
        }
        // Stable: of two curves on one coordinate, the later one's value stands, as above.
        std::stable_sort(targets.order.begin(), targets.order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        targets.built = true;
    } else {
        targets = {steps, count, getFlatTableCount(), offsets.size(), false, {}};
    }
}

void meshDeformPolyMotor::runMotor()
{
    meshRenderRegion* region = getRegion();
    if (!region) return;
    std::vector<glm::vec2>& local = region->getLocalDisplacements();
    // The sizes differ until a point curve has delivered a value, and again after the region's
    // point count changes; the step then adds nothing.
    if (offsets.size() != local.size()) return;
    for (std::size_t i = 0; i < local.size(); ++i)
        local[i] += offsets[i];
    useLocalDisplacementsOnly();
}

void meshDeformPolyMotor::createDefaultInterpolators(float time)
{
    // Old curves go first, so none stay behind for points the region no longer has.
    clearPtCurves();
    const int count = displacementCount();
    for (int i = 0; i < count; ++i)
        createPtCurves(i, glm::vec2(0.0f), time);
}

void meshDeformPolyMotor::dataPrepareWrite(rapidjson::Document& doc)
{
    meshDeformMotor::dataPrepareWrite(doc);
    setType("meshDeformPolyMotor");
}

// Sized by the region, unlike offsetsAtFrame. A point without a key curve stays at zero.
std::vector<glm::vec2> meshDeformPolyMotor::offsetsAtTime(float time)
{
    std::vector<glm::vec2> result(std::size_t(displacementCount()), glm::vec2(0.0f));
    for (const auto& [curveName, ref] : ptCurveNames) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(curveName));
        if (!curve || ref.ptIndex < 0 || ref.ptIndex >= int(result.size())) continue;
        (ref.isX ? result[ref.ptIndex].x : result[ref.ptIndex].y) = curve->valueAtStep(time);
    }
    return result;
}

void meshDeformPolyMotor::movePoints(const std::vector<int>& ids, glm::vec2 delta, float time)
{
    // A point is moved only if both its curves are key curves. Both values are read before either
    // key is set: a value of 2 with a delta of 0.5 keys 2.5.
    for (int i : ids) {
        const auto [xCurve, yCurve] = getPointCurves(i);
        auto* xBezier = dynamic_cast<bezierPathSplineInterpolator*>(xCurve);
        auto* yBezier = dynamic_cast<bezierPathSplineInterpolator*>(yCurve);
        if (!xBezier || !yBezier) continue;
        const float x = xBezier->valueAtStep(time);
        const float y = yBezier->valueAtStep(time);
        xBezier->setKey(time, x + delta.x);
        yBezier->setKey(time, y + delta.y);
    }
}

std::vector<glm::vec2> meshDeformPolyMotor::offsetsAtFrame(float time) const
{
    // Each point has two names in the table, so 8 names give 4 offsets. No region is needed for
    // this.
    std::vector<glm::vec2> result(ptCurveNames.size() / 2, glm::vec2(0.0f));
    for (const auto& [curveName, ref] : ptCurveNames) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(getInterpolator(curveName));
        if (!curve || ref.ptIndex < 0 || ref.ptIndex >= int(result.size())) continue;
        (ref.isX ? result[ref.ptIndex].x : result[ref.ptIndex].y) = curve->valueAtStep(time);
    }
    return result;
}
