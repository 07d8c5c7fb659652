#include "motors/framework/interpolator_manager.h"

#include "motors/framework/basic_interpolator.h"
#include "motors/framework/bezier_path_spline_interpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts its destructions so ownership can be checked.
class countedCurve : public constantInterpolator {
public:
    countedCurve(float c, int& destroyed) : constantInterpolator(c), destroyed(destroyed) {}
    ~countedCurve() override { ++destroyed; }
    int& destroyed;
};

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(InterpolatorManager, OwnsItsCurves)
{
    int destroyed = 0;
    {
        interpolatorManager set;
        auto* first = new countedCurve(1.0f, destroyed);
        auto* second = new countedCurve(2.0f, destroyed);
        set.setInterpolator("a", first);
        set.setInterpolator("a", first);
        EXPECT_EQ(destroyed, 0) << "storing the same curve again keeps it";
        auto& entry = set.setInterpolator("a", second);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(entry.second, second);
        EXPECT_EQ(set.getInterpolator("a"), second);
        EXPECT_EQ(set.getInterpolator("b"), nullptr);

        set.setInterpolator("b", new countedCurve(3.0f, destroyed));
        EXPECT_EQ(set.removeInterpolator("b"), 1u);
        EXPECT_EQ(set.removeInterpolator("b"), 0u);
        EXPECT_EQ(destroyed, 2);

        set.setInterpolator("c", new countedCurve(4.0f, destroyed));
    }
    EXPECT_EQ(destroyed, 4);

    interpolatorManager cleared;
    cleared.setInterpolator("x", new countedCurve(0.0f, destroyed));
    cleared.updateCallbacks["x"] = [](basicInterpolator*) {};
    cleared.deleteAllInterpolators();
    EXPECT_EQ(destroyed, 5);
    EXPECT_TRUE(cleared.interpolators.empty());
    EXPECT_TRUE(cleared.updateCallbacks.empty());
}

TEST(InterpolatorManager, CallbacksRunOnlyForPresentCurves)
{
    interpolatorManager set;
    set.setInterpolator("angle", new linearInterpolator(0.0f, 10.0f));
    set.setInterpolator("extra", new constantInterpolator(7.0f));
    EXPECT_EQ(sorted(set.getInterpolatorNames()), (std::vector<std::string>{"angle", "extra"}));

    std::vector<float> angles;
    int speedCalls = 0;
    set.updateCallbacks["angle"] = [&](basicInterpolator* c) { angles.push_back(c->value); };
    set.updateCallbacks["speed"] = [&](basicInterpolator*) { ++speedCalls; };
    EXPECT_EQ(sorted(set.getInterpolatorNames()), (std::vector<std::string>{"angle", "speed"}));

    set.resetAllToTime(0.5f);
    set.updateInterpolators();
    set.updateInterpolators();
    EXPECT_EQ(speedCalls, 0);
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_FLOAT_EQ(angles[0], 5.0f);
    EXPECT_FLOAT_EQ(angles[1], 5.1f);
    EXPECT_FLOAT_EQ(set.getValue("extra"), 7.0f);
    EXPECT_EQ(set.getValue("missing"), 0.0f);
}

TEST(InterpolatorManager, OverrideReplacesValuesOnlyWhileHooksRun)
{
    struct watchingSet : interpolatorManager {
        void onInterpolatorUpdate(basicInterpolator* curve, const std::string& name) override
        {
            seen[name] = curve->value;
        }
        std::map<std::string, float> seen;
    } set;
    set.setInterpolator("posX", new constantInterpolator(1.0f));
    set.setInterpolator("posY", new constantInterpolator(2.0f));
    float callbackSaw = 0.0f;
    set.updateCallbacks["posX"] = [&](basicInterpolator* c) { callbackSaw = c->value; };

    int overrideSetId = 0;
    set.overrideFunc = [&](interpolatorManager*, int setId, const std::string& name, float& out) {
        overrideSetId = setId;
        if (name != "posX") {
            return false;
        }
        out = 3.0f;
        return true;
    };
    set.updateInterpolators();
    EXPECT_EQ(overrideSetId, set.id);
    EXPECT_EQ(callbackSaw, 3.0f);
    EXPECT_EQ(set.seen["posX"], 3.0f);
    EXPECT_EQ(set.seen["posY"], 2.0f);
    EXPECT_EQ(set.getInterpolator("posX")->value, 1.0f);
}

TEST(InterpolatorManager, TimesAreSetRawOrAsFrames)
{
    interpolatorManager set;
    set.setInterpolator("key", new fixedValueInterpolator());
    set.setInterpolator("linear", new linearInterpolator(0.0f, 1.0f));
    set.getInterpolator("key")->value = 4.0f;

    set.resetAllToTime(20.0f);
    EXPECT_FLOAT_EQ(set.getInterpolator("key")->t, 0.2f) << "a frame-timed curve takes a frame";
    EXPECT_FLOAT_EQ(set.getInterpolator("linear")->t, 20.0f);
    EXPECT_EQ(set.getInterpolator("key")->value, 0.0f);

    set.setAllTimes(0.3f);
    EXPECT_FLOAT_EQ(set.getInterpolator("key")->t, 0.3f);
    EXPECT_FLOAT_EQ(set.getInterpolator("linear")->t, 0.3f);
}

TEST(InterpolatorManager, IdsAreUniqueAndIncreasing)
{
    interpolatorManager a;
    interpolatorManager b;
    auto c = std::make_unique<interpolatorManager>();
    EXPECT_GT(a.id, 0);
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(c->id, b.id + 1);
    c.reset();
    interpolatorManager d;
    EXPECT_EQ(d.id, b.id + 2) << "ids are never reused";
}

// The curves are listed once and kept until they change: an update after a curve or a
// callback is added, replaced or removed sees the set as it is now.
TEST(InterpolatorManager, UpdatesFollowCurvesAndCallbacksChangedBetweenThem)
{
    struct watchingSet : interpolatorManager {
        void onInterpolatorUpdate(basicInterpolator* curve, const std::string& name) override
        {
            seen[name] = curve->value;
        }
        std::map<std::string, float> seen;
    } set;
    std::map<std::string, float> called;
    auto record = [&](const std::string& name) {
        return [&called, name](basicInterpolator* curve) { called[name] = curve->value; };
    };
    set.setInterpolator("a", new constantInterpolator(1.0f));
    set.updateCallbacks["a"] = record("a");
    set.updateInterpolators();
    EXPECT_EQ(set.seen, (std::map<std::string, float>{{"a", 1.0f}}));

    set.setInterpolator("a", new constantInterpolator(2.0f));
    set.setInterpolator("b", new constantInterpolator(3.0f));
    set.updateCallbacks["b"] = record("b");
    set.updateInterpolators();
    EXPECT_EQ(set.seen, (std::map<std::string, float>{{"a", 2.0f}, {"b", 3.0f}}));
    EXPECT_EQ(called, (std::map<std::string, float>{{"a", 2.0f}, {"b", 3.0f}}));

    set.removeInterpolator("a");
    set.updateCallbacks.erase("b");
    set.seen.clear();
    called.clear();
    set.updateInterpolators();
    EXPECT_EQ(set.seen, (std::map<std::string, float>{{"b", 3.0f}}));
    EXPECT_TRUE(called.empty());

    set.deleteAllInterpolators();
    set.seen.clear();
    set.updateInterpolators();
    EXPECT_TRUE(set.seen.empty());
}

namespace {

// Takes flat values of the curves whose names start with "p", keeps the latest value its
// hooks saw per name and records what it holds after every update.
struct flatWatchingSet : interpolatorManager {
    void onInterpolatorUpdate(basicInterpolator* curve, const std::string& name) override
    {
        held[name] = curve->value;
    }
    bool takesFlatValues(size_t step) override { return (*getListedNames()[step])[0] == 'p'; }
    void onFlatValues(const uint32_t* steps, const float* values, size_t count) override
    {
        ++flatCalls;
        for (size_t k = 0; k < count; ++k)
            held[*getListedNames()[steps[k]]] = values[k];
    }
    void update()
    {
        updateInterpolators();
        history.push_back(held);
    }
    void loseHeldValues()
    {
        held.clear();
        rehandFlatValues();
    }
    std::map<std::string, float> held;
    std::vector<std::map<std::string, float>> history;
    int flatCalls = 0;
};

// The same curves in any set: keyed and single-key bezier curves, one with a callback, one
// with the end rule, one emptied, and a curve of another kind.
void addCurves(interpolatorManager& set, std::map<std::string, float>& called)
{
    auto* keyed = new bezierPathSplineInterpolator(2.0f, 1.0f);
    keyed->setKey(5.0f, -3.0f);
    keyed->setKey(9.5f, 4.0f);
    set.setInterpolator("pKeyed", keyed);
    set.setInterpolator("pSingle", new bezierPathSplineInterpolator(0.0f, 6.0f));
    auto* called_ = new bezierPathSplineInterpolator(0.0f, 0.0f);
    called_->setKey(4.0f, 8.0f);
    set.setInterpolator("pCalled", called_);
    set.updateCallbacks["pCalled"] = [&called](basicInterpolator* c) { called["pCalled"] = c->value; };
    auto* ending = new bezierPathSplineInterpolator(0.0f, 0.0f);
    ending->setKey(3.0f, 2.0f);
    ending->clampEnd = true;
    set.setInterpolator("pEnding", ending);
    auto* emptied = new bezierPathSplineInterpolator(0.0f, 5.0f);
    emptied->clear();
    set.setInterpolator("pEmptied", emptied);
    set.setInterpolator("pLinear", new linearInterpolator(0.0f, 2.0f));
    set.setInterpolator("other", new bezierPathSplineInterpolator(0.0f, 7.0f));
}

std::map<std::string, std::pair<float, float>> timesAndValues(const interpolatorManager& set)
{
    std::map<std::string, std::pair<float, float>> out;
    for (const auto& [name, curve] : set.interpolators)
        out[name] = {curve->t, curve->value};
    return out;
}

} // namespace

// Stepping from the flat table leaves a set that keeps its values with the values stepping
// the curves themselves gives, bit for bit, and the curves' times and values where that
// leaves them when the curves change, an override comes in or flat stepping ends.
TEST(InterpolatorManager, FlatSteppingMatchesSteppingTheCurves)
{
    flatWatchingSet plain, flat;
    std::map<std::string, float> plainCalled, flatCalled;
    addCurves(plain, plainCalled);
    addCurves(flat, flatCalled);
    for (interpolatorManager* set : {static_cast<interpolatorManager*>(&plain), static_cast<interpolatorManager*>(&flat)}) {
        set->resetAllToTime(1.0f);
        for (auto& entry : set->interpolators)
            entry.second->step = 0.37f;
    }
    flat.setFlatStepping(true);
    const auto stepBoth = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            plain.update();
            flat.update();
        }
    };

    // Past a batch of flat steps and into the next.
    stepBoth(20);
    EXPECT_EQ(flat.flatCalls, 21) << "keyed curves at every update, single-key ones once";
    EXPECT_EQ(flat.history, plain.history);
    EXPECT_EQ(flatCalled, plainCalled);
    // A set that lost what it was handed is handed everything again.
    plain.held.clear();
    flat.loseHeldValues();
    stepBoth(2);
    EXPECT_EQ(flat.history, plain.history);

    // Removing a curve writes the others back first; the next update lists and builds anew.
    plain.removeInterpolator("pSingle");
    flat.removeInterpolator("pSingle");
    EXPECT_EQ(timesAndValues(flat), timesAndValues(plain));
    stepBoth(5);
    const auto overrideFunc = [](interpolatorManager*, int, const std::string& name, float& out) {
        out = 11.0f;
        return name == "pKeyed";
    };
    plain.overrideFunc = overrideFunc;
    flat.overrideFunc = overrideFunc;
    stepBoth(3);
    plain.overrideFunc = nullptr;
    flat.overrideFunc = nullptr;
    // A reset with flat stepping on builds the table in the same pass.
    plain.resetAllToTime(2.0f);
    flat.resetAllToTime(2.0f);
    EXPECT_EQ(timesAndValues(flat), timesAndValues(plain));
    stepBoth(37);
    flat.setFlatStepping(false);
    EXPECT_FALSE(flat.isFlatStepping());
    EXPECT_EQ(flat.history, plain.history);
    EXPECT_EQ(timesAndValues(flat), timesAndValues(plain));

    // A table built by a reset and never stepped leaves the curves as the reset left them.
    plain.resetAllToTime(3.0f);
    flat.setFlatStepping(true);
    flat.resetAllToTime(3.0f);
    flat.setFlatStepping(false);
    EXPECT_EQ(timesAndValues(flat), timesAndValues(plain));
}
