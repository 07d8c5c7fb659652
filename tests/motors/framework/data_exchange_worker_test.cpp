/*
 * Checks the descriptors of motor types: how they are registered and looked up by type or
 * category, how they bind to a motor, and how they let go when it is deleted. It also covers the
 * descriptor's property record and the store of help texts. The registration objects at namespace
 * scope put three test descriptors into the registry before any test runs, and a fourth joins from
 * inside a test. The registry is a single object for the whole program, so the tests filter its
 * names or ask only whether a certain one is present.
 */
#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "motors/framework/data_exchange_worker.h"
#include "motors/framework/motor_property_help.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A stand-in motor: only what the descriptors look at.
struct namedNode : dataExchangeNode {
    // The type name set here is what a descriptor compares when it is asked to bind, whatever the
    // C++ class of the node.
    explicit namedNode(const std::string& type, const std::string& motorName = "") : name(motorName)
    {
        setTypeName(type);
    }
    std::string name;
};

// Same type name as namedNode, another class: a descriptor must not take it for its motor.
struct strangerNode : dataExchangeNode {
    strangerNode() { setTypeName("testBendMotor"); }
};

class testBendWorker : public dataExchangeWorker {
public:
    testBendWorker()
    {
        typeName = "testBendMotor";
        category = "boneMotor";
        displayName = "Test Bend Motor";
        description = "Bends for the tests.";
    }
    std::string getNodeName() override
    {
        // boundAs() gives null both when nothing is bound and when the bound node is of another
        // class, so either case ends in an empty name.
        namedNode* motor = boundAs<namedNode>();
        return motor ? motor->name : std::string();
    }
};

class testWarpWorker : public dataExchangeWorker {
public:
    testWarpWorker()
    {
        typeName = "testDeformWarp";
        category = "deformMotor";
        displayName = "Test Warp";
        description = "Warps for the tests.";
        attributes["MOTOR_EDIT"] = "YES";
    }
};

class testAlphaWorker : public dataExchangeWorker {
public:
    testAlphaWorker()
    {
        // The display name and description are left unset, since the lookups need only the type
        // name and the category.
        typeName = "testAlphaMotor";
        category = "boneMotor";
    }
};

class lateWorker : public dataExchangeWorker {
public:
    lateWorker()
    {
        // The name does not begin with "test", so testTypes() drops it and the exact lists
        // expected elsewhere do not depend on which test runs first.
        typeName = "lateMotor";
        category = "forceFieldMotor";
    }
};

// Only this file's types: real motor types may register in the same program.
std::vector<std::string> testTypes(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    // rfind() with position 0 can match only at the very start of the name, which makes this a
    // prefix test.
    std::copy_if(names.begin(), names.end(), std::back_inserter(out),
                 [](const std::string& n) { return n.rfind("test", 0) == 0; });
    return out;
}

// Registered the way a motor's own source file registers its descriptor.
const dataExchangeWorkerRegistration<testBendWorker> bendRegistration;
// Registration order is bend, warp, alpha, while the registry must list alpha, bend, warp.
const dataExchangeWorkerRegistration<testWarpWorker> warpRegistration;
const dataExchangeWorkerRegistration<testAlphaWorker> alphaRegistration;

TEST(DataExchangeRegistry, HoldsOneDescriptorPerRegisteredTypeInByteOrder)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    // Repeated calls must return the same registry, or descriptors registered through one would be
    // absent from another.
    ASSERT_EQ(registry, dataExchangeWorker::getRegistry());
    EXPECT_THAT(testTypes(dataExchangeWorker::getAllTypeNames(registry)),
                ElementsAre("testAlphaMotor", "testBendMotor", "testDeformWarp"));
    const auto names = dataExchangeWorker::getAllTypeNames(registry);
    // Checked on the unfiltered list, so the order must also hold for types registered outside
    // these tests.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    EXPECT_THAT(testTypes(dataExchangeWorker::getTypeNamesInCategory(registry, "deformMotor")),
                ElementsAre("testDeformWarp"));
    EXPECT_THAT(testTypes(dataExchangeWorker::getTypeNamesInCategory(registry, "boneMotor")),
                ElementsAre("testAlphaMotor", "testBendMotor"));
    // Categories are matched by exact case, as are the type names further down.
    EXPECT_THAT(dataExchangeWorker::getTypeNamesInCategory(registry, "BoneMotor"), IsEmpty());

    dataExchangeWorker* warp = dataExchangeWorker::findWorker(registry, "testDeformWarp");
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->getDisplayName(), "Test Warp");
    EXPECT_EQ(warp->getAttributes().at("MOTOR_EDIT"), "YES");
    EXPECT_EQ(dataExchangeWorker::findWorker(registry, "testdeformwarp"), nullptr);
    EXPECT_EQ(dataExchangeWorker::findWorker(registry, ""), nullptr);
}

TEST(DataExchangeRegistry, ClassRegisteredAfterCreationJoinsTheRegistry)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    // Confirms the type is absent first; otherwise finding it afterwards would say nothing about
    // late registration.
    ASSERT_EQ(dataExchangeWorker::findWorker(registry, "lateMotor"), nullptr);
    const dataExchangeWorkerRegistration<lateWorker> late;
    EXPECT_NE(dataExchangeWorker::findWorker(registry, "lateMotor"), nullptr);
    // Contains() is used in place of an exact list because other motors in the program may share
    // this category.
    EXPECT_THAT(dataExchangeWorker::getTypeNamesInCategory(registry, "forceFieldMotor"),
                ::testing::Contains("lateMotor"));
}

TEST(DataExchangeWorker, BindsOnlyNodesOfItsTypeAndKeepsTheOldBindingOtherwise)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    namedNode motor("testBendMotor", "motor_1");
    // Finding a worker for a node also binds it. The worker is the registry's own descriptor for
    // that type, not a new one, so a later find for another node of the type would move the same
    // binding.
    dataExchangeWorker* worker = dataExchangeWorker::findWorkerForNode(registry, &motor);
    ASSERT_EQ(worker, dataExchangeWorker::findWorker(registry, "testBendMotor"));
    EXPECT_EQ(worker->getNode(), &motor);
    EXPECT_EQ(worker->getNodeName(), "motor_1");

    namedNode other("testAlphaMotor");
    // Neither a node of another type nor null is accepted, and a refusal must not clear the
    // binding to motor.
    EXPECT_FALSE(worker->bindIfType(&other));
    EXPECT_FALSE(worker->bindIfType(nullptr));
    EXPECT_EQ(worker->getNode(), &motor);

    namedNode untyped("");
    EXPECT_EQ(dataExchangeWorker::findWorkerForNode(registry, &untyped), nullptr);
    EXPECT_EQ(dataExchangeWorker::findWorkerForNode(registry, nullptr), nullptr);
}

TEST(DataExchangeWorker, NodeOperationsGiveEmptyResultsWithoutAUsableBinding)
{
    // Built directly and not yet bound, so every operation that needs a node has to cope without
    // one.
    testBendWorker worker;
    EXPECT_EQ(worker.getNodeName(), "");
    EXPECT_THAT(worker.getProperties(), IsEmpty());
    EXPECT_FALSE(worker.setProperty(dataExchangeConstant(4, "anything")));
    EXPECT_THAT(worker.getEditOptions(), IsEmpty());

    strangerNode stranger;
    // Binding compares type names only, so the stranger is accepted here. The class check comes
    // later, in boundAs(), and yields the empty name.
    ASSERT_TRUE(worker.bindIfType(&stranger));
    EXPECT_EQ(worker.getNodeName(), "");
}

TEST(DataExchangeWorker, DeletingAMotorUnbindsEveryDescriptorBoundToIt)
{
    dataExchangeRegistry* registry = dataExchangeWorker::getRegistry();
    // This descriptor is not the registry's, so the motor has to reach descriptors beyond the
    // registered ones when it goes away.
    testBendWorker standalone;
    // Created with new so that it can be destroyed in the middle of the test, while both
    // descriptors still point to it.
    auto* motor = new namedNode("testBendMotor", "motor_2");
    dataExchangeWorker* shared = dataExchangeWorker::findWorkerForNode(registry, motor);
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(standalone.bindIfType(motor));
    namedNode survivor("testAlphaMotor");
    dataExchangeWorker* alpha = dataExchangeWorker::findWorkerForNode(registry, &survivor);

    delete motor;
    // Without the unbinding, getNode() would return a dangling pointer and getNodeName() would
    // read freed memory.
    EXPECT_EQ(shared->getNode(), nullptr);
    EXPECT_EQ(shared->getNodeName(), "");
    EXPECT_EQ(standalone.getNode(), nullptr);
    // Deleting one motor must leave a descriptor bound to another untouched.
    EXPECT_EQ(alpha->getNode(), &survivor);
}

TEST(DataExchangeConstant, BothConstructorsClearTheValues)
{
    const dataExchangeConstant row(4, "Valid IK Angles");
    EXPECT_EQ(row.kind, 4);
    EXPECT_EQ(row.name, "Valid IK Angles");
    const dataExchangeConstant plain;
    // Both objects go through the same checks; they differ only in kind and name, which are tested
    // outside the loop.
    for (const dataExchangeConstant* c : {&row, &plain}) {
        EXPECT_FALSE(c->flag);
        EXPECT_EQ(c->number, 0.0f);
        EXPECT_EQ(c->text, "");
        EXPECT_TRUE(c->options.empty());
        EXPECT_EQ(c->choice, 0);
    }
    EXPECT_EQ(plain.kind, 0);
    EXPECT_EQ(plain.name, "");
}

TEST(MotorPropertyHelp, StoresTheHtmlEntryAndThePlainDescription)
{
    addMotorPropertyHelp("helpFKMotor", "angle", "The orientation of the bone in degrees", "-360 to 360.");
    EXPECT_EQ(getMotorPropertyHelpHtml("helpFKMotor", "angle"),
              "<h3>helpFKMotor: angle</h3><p>The orientation of the bone in degrees<br><b>Valid Values:</b> "
              "-360 to 360.</p>");
    EXPECT_EQ(getMotorPropertyHelpText("helpFKMotor", "angle"), "The orientation of the bone in degrees");

    // Not escaped, and a second call replaces both entries.
    addMotorPropertyHelp("helpFKMotor", "angle", "a < b", "x");
    EXPECT_EQ(getMotorPropertyHelpHtml("helpFKMotor", "angle"),
              "<h3>helpFKMotor: angle</h3><p>a < b<br><b>Valid Values:</b> x</p>");
    EXPECT_EQ(getMotorPropertyHelpText("helpFKMotor", "angle"), "a < b");

    // Sets the plain text alone, so the HTML entry for the same property stays empty. Unknown
    // properties and motors likewise give an empty string.
    setMotorPropertyHelpText("helpFKMotor", "posX", "only text");
    EXPECT_EQ(getMotorPropertyHelpText("helpFKMotor", "posX"), "only text");
    EXPECT_EQ(getMotorPropertyHelpHtml("helpFKMotor", "posX"), "");
    EXPECT_EQ(getMotorPropertyHelpText("helpFKMotor", "missing"), "");
    EXPECT_EQ(getMotorPropertyHelpText("helpNoSuchMotor", "angle"), "");
}

TEST(MotorPropertyHelp, MotorsMadeOnSeveralThreadsLoseNoEntry)
{
    constexpr int threads = 4;
    constexpr int curves = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. Each
        // thread writes under its own motor name, but all 800 entries go into the same store.
        pool.emplace_back([t] {
            for (int c = 0; c < curves; ++c) {
                addMotorPropertyHelp("helpThread" + std::to_string(t), "curve" + std::to_string(c), "d", "v");
            }
        });
    }
    for (std::thread& th : pool) {
        // All writers must have finished before the entries are read back.
        th.join();
    }
    for (int t = 0; t < threads; ++t) {
        for (int c = 0; c < curves; ++c) {
            ASSERT_EQ(getMotorPropertyHelpText("helpThread" + std::to_string(t), "curve" + std::to_string(c)),
                      "d");
        }
    }
}

} // namespace
