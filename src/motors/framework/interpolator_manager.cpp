#include "motors/framework/interpolator_manager.h"

#include <algorithm>
#include <functional>

#include "motors/framework/basic_interpolator.h"

#include <atomic>

namespace {
// Curve sets are also created on worker threads, and ids must never repeat.
std::atomic<int32_t> setIdCounter{0};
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
    for (auto& entry : interpolators) {
        entry.second->t = t;
    }
}

void interpolatorManager::resetAllToTime(float x)
{
    for (auto& entry : interpolators) {
        entry.second->reset();
        entry.second->setTime(x);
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

void interpolatorManager::listCurves()
{
    if (listed.curvesVersion == interpolators.version() && listed.callbacksVersion == updateCallbacks.version()) {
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
    std::sort(curves.begin(), curves.end(), [](const auto& a, const auto& b) {
        return std::less<const basicInterpolator*>()(a.first, b.first);
    });
    std::unordered_map<const std::string*, size_t> stepOf;
    for (const auto& [curve, name] : curves) {
        stepOf.emplace(name, listed.curves.size());
        listed.curves.push_back(curve);
        listed.names.push_back(name);
    }
    // Callbacks without a curve of their name are left out.
    for (auto& entry : updateCallbacks) {
        auto curve = interpolators.find(entry.first);
        if (curve != interpolators.end()) {
            listed.callbacks.emplace_back(&entry.second, stepOf.at(&curve->first));
        }
    }
    listed.curvesVersion = interpolators.version();
    listed.callbacksVersion = updateCallbacks.version();
    ++listed.count;
}

void interpolatorManager::updateInterpolators()
{
    listCurves();
    // A motor may hold a great many curves, each in its own allocations: asking for a curve
    // some steps ahead, and for the data its update reads once it is there, lets the fetches
    // overlap.
    constexpr size_t kAhead = 8;
    const size_t count = listed.curves.size();
    for (size_t step = 0; step < count; ++step) {
        if (step + 2 * kAhead < count) {
            __builtin_prefetch(listed.curves[step + 2 * kAhead]);
        }
        if (step + kAhead < count) {
            listed.curves[step + kAhead]->prefetchUpdate();
        }
        listed.curves[step]->update();
    }
    float out = 0.0f;
    for (const auto& entry : listed.callbacks) {
        interpolatorCallback& callback = *entry.first;
        basicInterpolator* curve = listed.curves[entry.second];
        withOverride(curve, *listed.names[entry.second], out, [&] { callback(curve); });
    }
    for (size_t step = 0; step < count; ++step) {
        if (step + kAhead < count) {
            __builtin_prefetch(listed.curves[step + kAhead]);
        }
        basicInterpolator* curve = listed.curves[step];
        const std::string& name = *listed.names[step];
        withOverride(curve, name, out, [&] { onInterpolatorUpdateAt(step, curve, name); });
    }
}
