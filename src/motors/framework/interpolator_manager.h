#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class basicInterpolator;
class interpolatorManager;

// Copies a curve's current value into the motor that registered it.
using interpolatorCallback = std::function<void(basicInterpolator*)>;
// (set, set id, curve name, out value) -> true to put `out` in place of the curve's value
// while the hooks run. A pose controller installs one on the motors it drives.
using interpolatorOverride = std::function<bool(interpolatorManager*, int, const std::string&, float&)>;

// A set of named curves: every motor is one. The set owns its curves; the motor turns
// their values into its own state through per-name callbacks.
class interpolatorManager {
public:
    interpolatorManager();
    virtual ~interpolatorManager();
    interpolatorManager(const interpolatorManager&) = delete;
    interpolatorManager& operator=(const interpolatorManager&) = delete;

    // Called for every curve at every update; nothing here.
    virtual void onInterpolatorUpdate(basicInterpolator* curve, const std::string& name);

    // Takes the curve over; a curve already under the name is destroyed.
    std::pair<const std::string, basicInterpolator*>& setInterpolator(const std::string& name,
                                                                      basicInterpolator* curve);
    basicInterpolator* getInterpolator(const std::string& name) const;
    size_t removeInterpolator(const std::string& name);
    // Destroys every curve and forgets every callback.
    void deleteAllInterpolators();
    // The callback names when there are any, else the curve names.
    std::vector<std::string> getInterpolatorNames() const;
    float getValue(const std::string& name) const;
    // Registers the callback that copies the named curve's value into field at every update;
    // field must live as long as the set (a member of the motor).
    void bindValue(const std::string& name, float& field);

    // Writes t into every curve as it stands, without the frame scaling of setTime.
    void setAllTimes(float t);
    void resetAllToTime(float x);
    // Steps every curve one frame, then runs the callbacks and onInterpolatorUpdate.
    void updateInterpolators();

    std::unordered_map<std::string, basicInterpolator*> interpolators;
    std::unordered_map<std::string, interpolatorCallback> updateCallbacks;
    interpolatorOverride overrideFunc;
    // Process-wide identity by which controllers and editors refer to the motor.
    int32_t id;

private:
    // Runs fn with the curve's value replaced by the override's, when it gives one.
    template <typename Fn>
    void withOverride(basicInterpolator* curve, const std::string& name, float& out, Fn&& fn);
};
