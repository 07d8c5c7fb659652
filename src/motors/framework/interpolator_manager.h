#pragma once

#include "motors/framework/basic_interpolator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class interpolatorManager;

// Copies a curve's current value into the motor that registered it.
using interpolatorCallback = std::function<void(basicInterpolator*)>;
// (set, set id, curve name, out value) -> true to put `out` in place of the curve's value
// while the hooks run. A pose controller installs one on the motors it drives.
using interpolatorOverride = std::function<bool(interpolatorManager*, int, const std::string&, float&)>;

// A hash map from names that counts the changes to its set of entries, so that a list
// resolved from it knows when to resolve again. It has the map operations the motors use;
// iterating it may change what a value holds, but a curve is replaced through setInterpolator.
template <typename T> class namedMap {
public:
    using map_type = std::unordered_map<std::string, T>;
    using iterator = typename map_type::iterator;
    using const_iterator = typename map_type::const_iterator;

    T& operator[](const std::string& name)
    {
        ++changes;
        return entries[name];
    }
    iterator find(const std::string& name) { return entries.find(name); }
    const_iterator find(const std::string& name) const { return entries.find(name); }
    size_t count(const std::string& name) const { return entries.count(name); }
    template <typename... Args> std::pair<iterator, bool> try_emplace(const std::string& name, Args&&... args)
    {
        ++changes;
        return entries.try_emplace(name, std::forward<Args>(args)...);
    }
    size_t erase(const std::string& name)
    {
        ++changes;
        return entries.erase(name);
    }
    iterator erase(const_iterator it)
    {
        ++changes;
        return entries.erase(it);
    }
    void clear()
    {
        ++changes;
        entries.clear();
    }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    void max_load_factor(float factor) { entries.max_load_factor(factor); }

    // Changes with every insertion, removal or replacement.
    uint64_t version() const { return changes; }
    void markChanged() { ++changes; }

private:
    map_type entries;
    uint64_t changes = 0;
};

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
    // Steps every curve one frame, then runs the callbacks and onInterpolatorUpdate. The
    // curves and the callbacks that have a curve are listed once after they change, not
    // looked up by name at every update.
    void updateInterpolators();

    // While on, the curves the set takes flat values of (takesFlatValues) and that read their
    // value from a table (basicInterpolator::sampledView) are stepped from one flat array,
    // without their objects: a motor of a great many curves then reads a few bytes per curve
    // per frame, in order. Their objects' t and value are brought up to date when it is turned
    // off and before the set changes its curves or their times; until then they stand where
    // they were when it was turned on. Their keys must not be edited while it is on. A bake
    // turns it on over its frames.
    void setFlatStepping(bool on);
    bool isFlatStepping() const { return flat.on; }

    namedMap<basicInterpolator*> interpolators;
    namedMap<interpolatorCallback> updateCallbacks;
    interpolatorOverride overrideFunc;
    // Process-wide identity by which controllers and editors refer to the motor.
    int32_t id;

protected:
    // The hook as updateInterpolators calls it: `step` is the curve's place in the listed
    // curves (getListedNames), the same for the same curve until the curves change. The base
    // calls onInterpolatorUpdate; a motor that finds its own data for a curve by name can
    // find it once per listing instead.
    virtual void onInterpolatorUpdateAt(size_t step, basicInterpolator* curve, const std::string& name);
    // Whether the set reads the listed curve only through its hooks and keeps the values it
    // is handed, so that while flat stepping is on it may get the curve's values through
    // onFlatValues instead: a curve that has no sample table, whose value cannot change, is
    // then handed its value once, at the first update after the flat table is built.
    virtual bool takesFlatValues(size_t) { return false; }
    // The hook for the curves stepped flat, after the callbacks and the other curves' hooks,
    // in one or more batches: their listing positions and their values.
    virtual void onFlatValues(const uint32_t* /*steps*/, const float* /*values*/, size_t /*count*/) {}
    // Has the next update hand every flat curve's value again, for a set that lost the values
    // it kept.
    void rehandFlatValues() { flat.constantsHanded = false; }
    // A count that changes whenever the flat table is built again: the steps onFlatValues
    // is handed for the sampled curves stay the same until then.
    uint64_t getFlatTableCount() const { return flat.tables; }
    // The curves' names in listing order, and a count that changes whenever they are listed
    // again.
    const std::vector<const std::string*>& getListedNames() const { return listed.names; }
    uint64_t getListingCount() const { return listed.count; }

private:
    // The curves and the callbacks that have a curve, in their maps' orders, as of the maps'
    // versions.
    struct listing {
        uint64_t curvesVersion = ~uint64_t(0);
        uint64_t callbacksVersion = ~uint64_t(0);
        uint64_t count = 0;
        std::vector<basicInterpolator*> curves;
        std::vector<const std::string*> names;
        std::vector<std::pair<interpolatorCallback*, size_t>> callbacks;
    };
    bool listingIsCurrent() const;
    void listCurves();

    // Curves stepped flat, one array per field: their times, steps and values, where they
    // stand in the listing and their objects; `tables` for curves that have a sample table.
    struct flatCurves {
        std::vector<sampledCurve> tables;
        std::vector<float> t;
        std::vector<float> step;
        std::vector<float> values;
        std::vector<uint32_t> steps;
        std::vector<basicInterpolator*> objects;

        void add(size_t listingStep, basicInterpolator* curve, const sampledCurve& table);
        // Each curve's t moved on by `pending` more steps first.
        void writeBack(size_t pending);
    };
    // Curves with a sample table apart from constant ones, whose values never change and
    // whose times are moved on only when written back; `objectSteps` lists the other curves.
    struct flatState {
        bool on = false;
        bool built = false;
        bool constantsHanded = false;
        uint64_t tables = 0;
        // Updates since the table was built: the steps the constant curves' times are behind.
        size_t updates = 0;
        flatCurves sampled;
        flatCurves constant;
        std::vector<uint32_t> objectSteps;
        // The sampled curves' values for a batch of steps, step by step (row r holds every
        // curve's value at the batch's r-th step): each sample table is read once a batch,
        // in one go, rather than once a step. `batchStartT` holds the curves' times at the
        // batch's first step, `batchRow` the steps taken of it.
        std::vector<float> batch;
        std::vector<float> batchStartT;
        size_t batchRow = 0;
    };
    // An override replaces values by curve name, which the flat table does not carry.
    bool usesFlatTable() const { return flat.on && !overrideFunc; }
    // Builds the table with prepare(curve) done to each listed curve first.
    template <typename Prepare> void buildFlatTable(Prepare&& prepare);
    // Writes the flat curves' t and value back into their objects and drops the table.
    void flushFlatTable();
    void stepFlatCurves();
    void fillFlatBatch();
    // The sampled curves' values at the last step.
    const float* flatSampledValues() const;
    // Runs the hooks of count listed curves, the k-th at listing position at(k).
    template <typename At> void runCurveHooks(size_t count, At at);

    // Runs fn with the curve's value replaced by the override's, when it gives one.
    template <typename Fn>
    void withOverride(basicInterpolator* curve, const std::string& name, float& out, Fn&& fn);

    listing listed;
    flatState flat;
};
