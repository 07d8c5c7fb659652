#include "motors/framework/interpolator_manager.h"

#include <algorithm>
#include <functional>

#include <atomic>

namespace {
// Curve sets are also created on worker threads, and ids must never repeat.
std::atomic<int32_t> setIdCounter{0};

// Before the k-th of count listed curves (the k-th at listing position at(k)) is used. A motor
// may hold a great many curves, each in its own allocations: asking for a curve some steps
// ahead, and for the data its update reads once it is there, lets the fetches overlap.
template <typename At>
void fetchCurvesAhead(const std::vector<basicInterpolator*>& curves, size_t k, size_t count, At at)
{
    constexpr size_t kAhead = 8;
    if (k + 2 * kAhead < count) {
        __builtin_prefetch(curves[at(k + 2 * kAhead)]);
    }
    if (k + kAhead < count) {
        curves[at(k + kAhead)]->prefetchUpdate();
    }
}

// Updates count of the listed curves, the k-th at listing position at(k).
template <typename At>
void updateCurveObjects(const std::vector<basicInterpolator*>& curves, size_t count, At at)
{
    for (size_t k = 0; k < count; ++k) {
        fetchCurvesAhead(curves, k, count, at);
        curves[at(k)]->update();
    }
}
} // namespace

interpolatorManager::interpolatorManager() : id(++setIdCounter)
{
    interpolators.max_load_factor(1.0f);
    updateCallbacks.max_load_factor(1.0f);
}

interpolatorManager::~interpolatorManager()
{
    for (auto& entry : interpolators) {
        delete entry.second;
    }
}

void interpolatorManager::onInterpolatorUpdate(basicInterpolator*, const std::string&) {}

std::pair<const std::string, basicInterpolator*>&
interpolatorManager::setInterpolator(const std::string& name, basicInterpolator* curve)
{
    flushFlatTable();
    auto [it, inserted] = interpolators.try_emplace(name, curve);
    // Storing the curve it already holds must not destroy it.
    if (!inserted && it->second != curve) {
        delete it->second;
        it->second = curve;
        interpolators.markChanged();
    }
    return *it;
}

basicInterpolator* interpolatorManager::getInterpolator(const std::string& name) const
{
    auto it = interpolators.find(name);
    return it == interpolators.end() ? nullptr : it->second;
}

size_t interpolatorManager::removeInterpolator(const std::string& name)
{
    flushFlatTable();
    auto it = interpolators.find(name);
    if (it == interpolators.end()) {
        return 0;
    }
    delete it->second;
    interpolators.erase(it);
    return 1;
}

void interpolatorManager::deleteAllInterpolators()
{
    flushFlatTable();
    for (auto& entry : interpolators) {
        delete entry.second;
    }
    interpolators.clear();
    updateCallbacks.clear();
}

std::vector<std::string> interpolatorManager::getInterpolatorNames() const
{
    std::vector<std::string> names;
    if (!updateCallbacks.empty()) {
        for (const auto& entry : updateCallbacks) {
            names.push_back(entry.first);
        }
    } else {
        for (const auto& entry : interpolators) {
            names.push_back(entry.first);
        }
    }
    return names;
}

float interpolatorManager::getValue(const std::string& name) const
{
    basicInterpolator* curve = getInterpolator(name);
    return curve ? curve->value : 0.0f;
}

void interpolatorManager::bindValue(const std::string& name, float& field)
{
    updateCallbacks[name] = [&field](basicInterpolator* curve) { field = curve->value; };
}

void interpolatorManager::setAllTimes(float t)
{
    flushFlatTable();
    listCurves();
    for (basicInterpolator* curve : listed.curves) {
        curve->t = t;
    }
}

template <typename Fn>
void interpolatorManager::withOverride(basicInterpolator* curve, const std::string& name, float& out, Fn&& fn)
{
    if (overrideFunc && overrideFunc(this, id, name, out)) {
        const float own = curve->value;
        curve->value = out;
        fn();
        curve->value = own;
    } else {
        fn();
    }
}

void interpolatorManager::onInterpolatorUpdateAt(size_t, basicInterpolator* curve, const std::string& name)
{
    onInterpolatorUpdate(curve, name);
}

bool interpolatorManager::listingIsCurrent() const
{
    return listed.curvesVersion == interpolators.version() && listed.callbacksVersion == updateCallbacks.version();
}

void interpolatorManager::listCurves()
{
    if (listingIsCurrent()) {
        return;
    }
    listed.curves.clear();
    listed.names.clear();
    listed.callbacks.clear();
    // Nothing may depend on the order the curves are visited in, so they go in the order they
    // lie in memory: made one after another, they are then read one after another.
    std::vector<std::pair<basicInterpolator*, const std::string*>> curves;
    curves.reserve(interpolators.size());
    for (auto& entry : interpolators) {
        curves.emplace_back(entry.second, &entry.first);
    }
    const auto byAddress = [](const auto& a, const auto& b) {
        const std::less<> less;
        return less(a.first, b.first) || (!less(b.first, a.first) && less(a.second, b.second));
    };
    std::sort(curves.begin(), curves.end(), byAddress);
    for (const auto& [curve, name] : curves) {
        listed.curves.push_back(curve);
        listed.names.push_back(name);
    }
    // Callbacks without a curve of their name are left out.
    for (auto& entry : updateCallbacks) {
        auto curve = interpolators.find(entry.first);
        if (curve != interpolators.end()) {
            const auto at =
                std::lower_bound(curves.begin(), curves.end(), std::make_pair(curve->second, &curve->first), byAddress);
            listed.callbacks.emplace_back(&entry.second, size_t(at - curves.begin()));
        }
    }
    listed.curvesVersion = interpolators.version();
    listed.callbacksVersion = updateCallbacks.version();
    ++listed.count;
}

void interpolatorManager::setFlatStepping(bool on)
{
    if (!on) flushFlatTable();
    flat.on = on;
}

void interpolatorManager::flatCurves::add(size_t listingStep, basicInterpolator* curve, const sampledCurve& table)
{
    if (table.samples) tables.push_back(table);
    t.push_back(curve->t);
    step.push_back(curve->step);
    // What a step gives a constant curve; a sampled curve's comes from its batch.
    values.push_back(table.constant);
    steps.push_back(uint32_t(listingStep));
    objects.push_back(curve);
}

void interpolatorManager::flatCurves::writeBack(size_t pending)
{
    constexpr size_t kAhead = 8;
    for (size_t k = 0; k < objects.size(); ++k) {
        if (k + kAhead < objects.size()) __builtin_prefetch(objects[k + kAhead], 1);
        // One step at a time, as update() moves it, for the same rounding.
        float time = t[k];
        for (size_t n = 0; n < pending; ++n)
            time += step[k];
        objects[k]->t = time;
        objects[k]->value = values[k];
    }
}

template <typename Prepare> void interpolatorManager::buildFlatTable(Prepare&& prepare)
{
    const size_t count = listed.curves.size();
    std::vector<bool> hasCallback(count, false);
    for (const auto& entry : listed.callbacks)
        hasCallback[entry.second] = true;
    flat.sampled = {};
    flat.constant = {};
    flat.objectSteps.clear();
    for (size_t step = 0; step < count; ++step) {
        fetchCurvesAhead(listed.curves, step, count, [](size_t k) { return k; });
        basicInterpolator* curve = listed.curves[step];
        prepare(curve);
        sampledCurve table;
        if (!hasCallback[step] && takesFlatValues(step) && curve->sampledView(table)) {
            (table.samples ? flat.sampled : flat.constant).add(step, curve, table);
        } else {
            flat.objectSteps.push_back(uint32_t(step));
        }
    }
    flat.built = true;
    ++flat.tables;
    flat.constantsHanded = false;
    flat.updates = 0;
}

void interpolatorManager::resetAllToTime(float x)
{
    flushFlatTable();
    listCurves();
    const auto resetCurve = [x](basicInterpolator* curve) {
        curve->reset();
        curve->setTime(x);
    };
    // A bake resets its curves with flat stepping on: the table is built in the same pass, so
    // a big set's curves are fetched once.
    if (usesFlatTable()) {
        buildFlatTable(resetCurve);
        return;
    }
    const size_t count = listed.curves.size();
    for (size_t k = 0; k < count; ++k) {
        fetchCurvesAhead(listed.curves, k, count, [](size_t at) { return at; });
        resetCurve(listed.curves[k]);
    }
}

void interpolatorManager::flushFlatTable()
{
    if (!flat.built) return;
    // Not stepped since the table was built, the curves stand as they did then.
    if (flat.updates > 0) {
        // Where the sampled curves stand after the steps taken of the batch.
        flatCurves& sampled = flat.sampled;
        const float* last = flatSampledValues();
        for (size_t k = 0; k < sampled.tables.size(); ++k) {
            sampled.t[k] = flat.batchStartT[k];
            sampled.values[k] = last[k];
        }
        sampled.writeBack(flat.batchRow);
        flat.constant.writeBack(flat.updates);
    }
    flat.built = false;
    flat.sampled = {};
    flat.constant = {};
    flat.objectSteps = {};
    flat.batch = {};
    flat.batchStartT = {};
    flat.batchRow = 0;
}

namespace {
// Steps of a flat batch: enough to read each sample table a few lines at a time, few enough
// that a batch of a big set stays in the cache it is read from.
constexpr size_t kFlatBatchSteps = 16;
} // namespace

void interpolatorManager::fillFlatBatch()
{
    flatCurves& sampled = flat.sampled;
    const size_t count = sampled.tables.size();
    flat.batch.resize(count * kFlatBatchSteps);
    flat.batchStartT.resize(count);
    float* rows = flat.batch.data();
    constexpr size_t kAhead = 4;
    for (size_t k = 0; k < count; ++k) {
        if (k + kAhead < count) {
            const size_t a = k + kAhead;
            __builtin_prefetch(sampled.tables[a].readAddress(sampled.t[a] / sampled.step[a]));
        }
        const sampledCurve& table = sampled.tables[k];
        const float step = sampled.step[k];
        // One add per step, as update() moves it, for the same rounding.
        float time = sampled.t[k];
        flat.batchStartT[k] = time;
        for (size_t r = 0; r < kFlatBatchSteps; ++r) {
            rows[r * count + k] = table.valueAtFrame(time / step);
            time += step;
        }
        sampled.t[k] = time;
    }
    flat.batchRow = 0;
}

void interpolatorManager::stepFlatCurves()
{
    if (flat.batch.empty() || flat.batchRow == kFlatBatchSteps) fillFlatBatch();
    ++flat.batchRow;
    ++flat.updates;
}

const float* interpolatorManager::flatSampledValues() const
{
    return flat.batch.data() + (flat.batchRow - 1) * flat.sampled.tables.size();
}

template <typename At> void interpolatorManager::runCurveHooks(size_t count, At at)
{
    constexpr size_t kAhead = 8;
    float out = 0.0f;
    for (size_t k = 0; k < count; ++k) {
        if (k + kAhead < count) {
            __builtin_prefetch(listed.curves[at(k + kAhead)]);
        }
        const size_t step = at(k);
        basicInterpolator* curve = listed.curves[step];
        const std::string& name = *listed.names[step];
        withOverride(curve, name, out, [&] { onInterpolatorUpdateAt(step, curve, name); });
    }
}

void interpolatorManager::updateInterpolators()
{
    const bool useFlat = usesFlatTable();
    if (flat.built && (!useFlat || !listingIsCurrent())) {
        flushFlatTable();
    }
    listCurves();
    if (useFlat && !flat.built) buildFlatTable([](basicInterpolator*) {});
    const std::vector<uint32_t>& objectSteps = flat.objectSteps;
    const auto objectStep = [&](size_t k) -> size_t { return objectSteps[k]; };
    const auto anyStep = [](size_t k) { return k; };
    if (flat.built) {
        updateCurveObjects(listed.curves, objectSteps.size(), objectStep);
        stepFlatCurves();
    } else {
        updateCurveObjects(listed.curves, listed.curves.size(), anyStep);
    }
    float out = 0.0f;
    for (const auto& entry : listed.callbacks) {
        interpolatorCallback& callback = *entry.first;
        basicInterpolator* curve = listed.curves[entry.second];
        withOverride(curve, *listed.names[entry.second], out, [&] { callback(curve); });
    }
    if (flat.built) {
        runCurveHooks(objectSteps.size(), objectStep);
        const flatCurves& sampled = flat.sampled;
        if (!sampled.steps.empty()) onFlatValues(sampled.steps.data(), flatSampledValues(), sampled.steps.size());
        const flatCurves& constant = flat.constant;
        if (!flat.constantsHanded && !constant.steps.empty()) {
            // Marked first: a set that loses the values while taking them asks again.
            flat.constantsHanded = true;
            onFlatValues(constant.steps.data(), constant.values.data(), constant.steps.size());
        }
    } else {
        runCurveHooks(listed.curves.size(), anyStep);
    }
}
