#include "motors/framework/interpolator_manager.h"

#include "motors/framework/basic_interpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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
