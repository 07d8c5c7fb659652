/*
 * Checks the particle node graph from wiring to saving. Nodes are added to a manager, joined by
 * property wires or object lists, and then evaluated, which pulls values from upstream nodes.
 * Wires and lists both count as dependencies, so either can close a loop. The tests that evaluate
 * call rebuildDependencies() after the last wiring change, because evaluation works from the
 * upstream lists made there. The later tests read graphs from JSON text, intact, outdated or
 * damaged, and check both what is reported and what is left in the manager.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "particles/char_embed_pos.h"
#include "particles/data_flow_message.h"
#include "particle_graph_fixture.h"

using namespace particletest;
using dataFlow::Object;
using ParticleEngine::ParticlesManager;
using ParticleEngine::ParticlesSolver;
using ParticleEngine::RadialSource;
using ParticleEngine::SolverSensor;
using ParticleEngine::WindField;

namespace {

// Each test gets its own manager, but the messages live outside it, so they are cleared first;
// otherwise a refusal in one test could be read as the first message of the next.
class DataFlow : public testing::Test {
protected:
    void SetUp() override { dataFlow::clearMessages(); }
    ParticlesManager mgr;
};

} // namespace

TEST_F(DataFlow, ConnectionsAreRefusedWithTheirMessages)
{
    auto sensor = add<SolverSensor>(mgr);
    auto wind = add<WindField>(mgr);
    auto other = add<WindField>(mgr);
    auto source = add<RadialSource>(mgr);
    auto a = add<doubler>(mgr);
    auto b = add<doubler>(mgr);
    auto solver = add<ParticlesSolver>(mgr);

    struct refusal {
        const char* what;
        Object *from, *to;
        const char *output, *input;
        const char* message;
    };
    // These two wires prepare the refusals: the first fills the only place of "Scale", the second
    // is the one that is later repeated and closed into a loop.
    ASSERT_TRUE(wire(*sensor, "Lifetime", *wind, "Scale"));
    ASSERT_TRUE(wire(*a, "Out", *b, "In"));
    // Each row is meant to fail for one reason. "In" of a doubler takes more than one wire, as the
    // tests below rely on, so repeating a wire is refused as a duplicate and not for lack of room.
    // The loop rows go against the existing wire from a to b, or straight back into the same node.
    const refusal refusals[] = {
        {"an input as source", other.get(), wind.get(), "Angle", "Frequency", "Max Connections Exceeded"},
        {"a full input", sensor.get(), wind.get(), "Angle", "Scale", "Max Connections Exceeded"},
        {"an object list", sensor.get(), solver.get(), "Lifetime", "Source", "Max Connections Exceeded"},
        {"the same wire again", a.get(), b.get(), "Out", "In", "Connection already Exists"},
        {"FLOAT into INT", sensor.get(), source.get(), "Lifetime", "SpawnNum",
         "Incorrect Type for Connection: FLOAT to INT"},
        {"a loop", b.get(), a.get(), "Out", "In", "Connection would make a loop in the graph"},
        {"a node into itself", a.get(), a.get(), "Out", "In", "Connection would make a loop in the graph"},
    };
    // Nothing is cleared between the rows, so this also needs each message to be gone by the time
    // the next row is tried.
    for (const refusal& r : refusals) {
        EXPECT_FALSE(wire(*r.from, r.output, *r.to, r.input)) << r.what;
        EXPECT_EQ(firstMessage(), r.message) << r.what;
    }
    // The refused second wire must not have been added, nor have pushed out the first.
    EXPECT_EQ(wind->getProperty("Scale")->m_connections.size(), 1u);

    // A loop through an object list: the solver lists the source, which may not read the solver.
    ASSERT_TRUE(list(*solver, "Source", source));
    EXPECT_FALSE(wire(*solver, "ParticlesMaxNum", *source, "SpawnNum"));
    EXPECT_EQ(firstMessage(), "Connection would make a loop in the graph");
    // The same loop built in the other order: the wire comes first and is accepted, so now it is
    // the list that has to notice that the source already depends on this solver.
    auto second = add<ParticlesSolver>(mgr);
    ASSERT_TRUE(wire(*second, "ParticlesMaxNum", *source, "SpawnNum"));
    EXPECT_FALSE(list(*second, "Source", source)) << "the source reads this solver";
    EXPECT_EQ(firstMessage(), "Connection would make a loop in the graph");
}

TEST_F(DataFlow, AWiredInputAnswersThePulledValueUntilItsWireIsRemoved)
{
    auto sensor = add<SolverSensor>(mgr);
    auto wind = add<WindField>(mgr);
    wind->values.scale = 3.0f;
    ASSERT_TRUE(wire(*sensor, "Lifetime", *wind, "Scale"));
    sensor->lifetime = 0.25f;
    mgr.rebuildDependencies();
    // Evaluation pulls 0.25 from the sensor into the property's local value. The typed 3.0 is kept
    // apart from it, which is what lets the input fall back once the wire is gone.
    wind->evaluate(wind->m_framePass);
    EXPECT_EQ(wind->getFloatVal("Scale"), 0.25f);
    EXPECT_EQ(wind->values.scale, 3.0f) << "the typed value stays in the node";
    // A wire is identified by the output's name and the id of the node it comes from. The typed
    // value answers again at once, without another evaluation.
    wind->getProperty("Scale")->removeConnection("Lifetime", sensor->m_obj_id);
    EXPECT_EQ(wind->getFloatVal("Scale"), 3.0f);

    // Two wires into one input are not pulled: the node fills the local value itself.
    auto a = add<doubler>(mgr);
    auto b = add<doubler>(mgr);
    auto c = add<doubler>(mgr);
    ASSERT_TRUE(wire(*a, "Out", *c, "In"));
    ASSERT_TRUE(wire(*b, "Out", *c, "In"));
    // With a->in at 1, a puts out 2, and b puts out the double of its own input. Reading 7
    // afterwards shows that neither of them was written over the local value.
    c->getFloatProperty("In")->m_localValue = 7.0f;
    a->in = 1.0f;
    mgr.rebuildDependencies();
    c->evaluate(c->m_framePass);
    EXPECT_EQ(c->getFloatVal("In"), 7.0f);
}

TEST_F(DataFlow, EvaluationComputesEachUpstreamNodeOncePerPass)
{
    // a feeds b and c, which both feed d.
    auto a = add<doubler>(mgr);
    auto b = add<doubler>(mgr);
    auto c = add<doubler>(mgr);
    auto d = add<doubler>(mgr);
    ASSERT_TRUE(wire(*a, "Out", *b, "In"));
    ASSERT_TRUE(wire(*a, "Out", *c, "In"));
    ASSERT_TRUE(wire(*b, "Out", *d, "In"));
    ASSERT_TRUE(wire(*c, "Out", *d, "In"));
    mgr.rebuildDependencies();
    // The list is gathered depth first along the wires: b, then what b reads, then c. Node a is
    // reached through both but listed once, which is what keeps it from being computed twice. The
    // order is not one of computing, since b stands before the a it needs.
    EXPECT_EQ(d->m_upstream, (std::vector<Object*>{b.get(), a.get(), c.get()}));

    a->in = 1.5f;
    EXPECT_TRUE(d->evaluate(d->m_framePass));
    EXPECT_EQ(a->computed, 1);
    // 1.5 doubled by a is 3, doubled again by b is 6. This holds only if a was computed before b.
    EXPECT_EQ(b->getFloatVal("Out"), 6.0f);
    EXPECT_EQ(d->getFloatProperty("In")->m_localValue, 0.0f) << "two wires: not pulled";
    EXPECT_FALSE(d->evaluate(d->m_passNone)) << "computed already";
    EXPECT_TRUE(d->evaluate(d->m_particlePass));
    EXPECT_EQ(a->computed, 1) << "a particle pass recomputes only what is not computed";
    // The first frame pass and the particle pass each computed d once; the call with m_passNone in
    // between added nothing.
    EXPECT_EQ(d->computed, 2);
    EXPECT_TRUE(d->evaluate(d->m_framePass));
    EXPECT_EQ(a->computed, 2) << "a frame pass recomputes everything upstream";
}

TEST_F(DataFlow, ObjectListsReplaceRefuseOrFill)
{
    auto solver = add<ParticlesSolver>(mgr);
    auto wind = add<WindField>(mgr);
    auto source = add<RadialSource>(mgr);
    // A reference into the solver, so the limits set below act on the solver's own list.
    dataFlow::PropertyObjectNode& sources = *solver->getObjectNodeProperty("Source");
    EXPECT_FALSE(sources.addObjectConnection(wind)) << "a field is no source";
    EXPECT_EQ(firstMessage(), "Cannot add as Object Connection");
    ASSERT_TRUE(sources.addObjectConnection(source));
    // Adding an object that is already listed is refused with the same message as one of the wrong
    // kind.
    EXPECT_FALSE(sources.addObjectConnection(source));
    EXPECT_EQ(firstMessage(), "Cannot add as Object Connection");

    // A list of one place is a special case: a new object takes the place of the old one instead
    // of being refused as in a longer full list.
    sources.m_maxObjs = 1;
    auto replacement = add<RadialSource>(mgr);
    ASSERT_TRUE(sources.addObjectConnection(replacement));
    ASSERT_EQ(sources.m_linkedObjects.size(), 1u);
    EXPECT_EQ(sources.m_linkedObjects[0], replacement);

    // The replacement already holds one of the three places, so two more fill the list and the
    // next is refused.
    sources.m_maxObjs = 3;
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(sources.addObjectConnection(add<RadialSource>(mgr)));
    EXPECT_FALSE(sources.addObjectConnection(add<RadialSource>(mgr)));
    EXPECT_EQ(firstMessage(), "") << "a full list refuses without a message";
}

TEST_F(DataFlow, ManagerNamesIdsAndRemoval)
{
    auto first = add<doubler>(mgr);
    auto second = add<doubler>(mgr);
    auto third = add<doubler>(mgr);
    // The plain name goes to the first node and numbered ones to those after it; the ids run from
    // 1.
    EXPECT_EQ(mgr.getObjectNames(), (std::vector<std::string>{"Default", "Node0", "Node1"}));
    EXPECT_EQ(third->m_obj_id, 3);
    // A node that arrives with its own id and name keeps neither. The ids in use end at 3, yet it
    // gets 8, one past the 7 it brought, and since "Node0" and "Node1" are taken its name becomes
    // "Node2".
    auto late = std::make_shared<doubler>();
    late->m_obj_id = 7;
    late->m_objName = "Node0";
    mgr.addObject(late);
    EXPECT_EQ(late->m_obj_id, 8);
    EXPECT_EQ(late->m_objName, "Node2");

    ASSERT_TRUE(wire(*first, "Out", *second, "In"));
    // Removing a node also takes its wires out of the inputs it fed, so no input is left pointing
    // at it. A second removal finds nothing and says so.
    EXPECT_TRUE(mgr.removeObject(*first));
    EXPECT_TRUE(second->getProperty("In")->m_connections.empty());
    EXPECT_FALSE(mgr.removeObject(*first));

    EXPECT_EQ(mgr.createObject("GRAVITY_FIELD")->m_objType, "GRAVITY_FIELD");
    // An unknown kind still yields a node, of the default type, so the result can be used without
    // a check for null.
    EXPECT_EQ(mgr.createObject("NO_SUCH_KIND")->m_objType, "DEFAULT_TYPE");
    EXPECT_EQ(mgr.getFactories().at("RADIAL_SOURCE").label, "Radial Source");
    EXPECT_EQ(mgr.getFactories().at("CHAR_EMBED_POS").className, "RegionPos");
}

TEST_F(DataFlow, AGraphSavesAndReadsBackEqual)
{
    auto solver = add<ParticlesSolver>(mgr);
    auto source = add<RadialSource>(mgr);
    auto wind = add<WindField>(mgr);
    auto sensor = add<SolverSensor>(mgr);
    auto embed = add<ParticleEngine::CharEmbedPos>(mgr);
    ASSERT_TRUE(list(*solver, "Source", source));
    ASSERT_TRUE(list(*solver, "Fields", wind));
    ASSERT_TRUE(list(*solver, "Sensors", sensor));
    ASSERT_TRUE(wire(*embed, "OutputPoint.X", *source, "Position.X"));
    ASSERT_TRUE(wire(*sensor, "Lifetime", *wind, "Scale"));
    // The shader takes its alpha scale from the sensor instead of the particle.
    ASSERT_TRUE(wire(*sensor, "Lifetime", solver->getShaderNode(), "ColorScale.A"));
    // The shader's size is wired by default to the particle, whose id is 0 here. Cutting one of
    // these wires checks that an empty list is saved as empty, and that reading does not bring the
    // default wire back.
    solver->getShaderNode().getProperty("Size.X")->removeConnection("Size.X", 0);
    solver->getShaderNode().stored.size.x = 4.0f;
    solver->particlesMaxNum = 123;
    source->stored.spriteAnimation = {3, 1, 2};
    source->m_uiPos = {12.5f, -3.0f};
    // A third has no exact binary or short decimal form, so it comes back equal only if enough
    // digits are written.
    wind->values.angle = 1.0f / 3.0f;
    embed->embedTri = 5;
    const std::string saved = sectionOf(mgr);

    ParticlesManager back;
    ASSERT_EQ(readSection(back, saved), "");
    // Comparing the text saved from both managers covers every saved value at once; the checks
    // below make sure that the links were rebuilt too.
    EXPECT_EQ(sectionOf(back), saved);
    auto* readSolver = static_cast<ParticlesSolver*>(back.findObjectByName(solver->m_objName).get());
    ASSERT_NE(readSolver, nullptr);
    EXPECT_EQ(readSolver->particlesMaxNum, 123);
    ASSERT_EQ(readSolver->getSourceProperty().size(), 1u);
    // The link has to lead to the new manager's own object of that id, not to the one it was saved
    // from.
    EXPECT_EQ(readSolver->getSourceProperty()[0], back.findObjectById(source->m_obj_id));
    EXPECT_TRUE(readSolver->getShaderNode().getProperty("Size.X")->m_connections.empty());
    EXPECT_EQ(readSolver->getShaderNode().getProperty("Size.Y")->m_connections.size(), 1u)
        << "the default wiring from the embedded particle";
    EXPECT_EQ(readSolver->getShaderNode().getProperty("ColorScale.A")->m_connections[0].m_obj,
              back.findObjectById(sensor->m_obj_id).get());
}

TEST_F(DataFlow, ReadingKeepsTheNodesOwnSchema)
{
    // Saved: a property the node no longer has, a widened input and a wire to a node that is gone;
    // the solver's "TimeStep" is missing, and its sources list the field.
    const std::string text = R"({"name":"walk","type":"ParticlesObjectManager","m_Objects":[
        {"m_obj_id":2,"m_objType":"WIND_FIELD","m_objName":"wind","m_properties":[
          {"m_connections":[{"m_prop_name":"Lifetime","m_obj_id":40}],"propertyType":"FLOAT","m_name":"Scale",
           "m_holder_type":"","m_max_connect_in_num":9,"m_flow_type":1,"floatVal":4.5},
          {"m_connections":[],"propertyType":"FLOAT","m_name":"Gone","floatVal":1}]},
        {"m_obj_id":1,"m_objType":"PARTICLES_SOLVER","m_objName":"solver","m_properties":[
          {"propertyType":"OBJECT_NODE","m_name":"Fields","m_maxObjs":1,"m_objsData":[2, 99]},
          {"propertyType":"OBJECT_NODE","m_name":"Source","m_objsData":[2]}]}]})";
    // None of these differences counts as damage: an outdated graph reads without a report.
    ASSERT_EQ(readSection(mgr, text), "");
    auto wind = std::static_pointer_cast<WindField>(mgr.findObjectByName("wind"));
    const dataFlow::Property& scale = *wind->getProperty("Scale");
    EXPECT_EQ(wind->values.scale, 4.5f);
    // The value comes from the file, but the limit and the flow type come from the node: the saved
    // 9 and 1 are ignored, and the wire to the absent node 40 is dropped.
    EXPECT_EQ(scale.m_max_connect_in_num, 1);
    EXPECT_EQ(scale.m_flow_type, 0);
    EXPECT_TRUE(scale.m_connections.empty());
    auto solver = std::static_pointer_cast<ParticlesSolver>(mgr.findObjectByName("solver"));
    // A property that is not in the file keeps the value the node was made with.
    EXPECT_EQ(solver->timeStep, 1.0f / 60.0f);
    ASSERT_EQ(solver->getFields().size(), 1u) << "listed objects follow in any order; 99 is gone";
    EXPECT_EQ(solver->getFields()[0], wind);
    // The saved limit of 1 is ignored as well, and the solver's own 50 stands.
    EXPECT_EQ(solver->getObjectNodeProperty("Fields")->m_maxObjs, 50);
    ASSERT_EQ(solver->getSourceProperty().size(), 1u)
        << "a saved link is restored without asking the list what it takes";
    EXPECT_EQ(solver->getSourceProperty()[0], wind);
}

// Saved graphs no program of ours writes: each is reported, and what remains can be run.
TEST_F(DataFlow, DamagedGraphsAreReportedAndLeftOut)
{
    auto node = [](int id, const char* type, const std::string& properties) {
        return "{\"m_obj_id\":" + std::to_string(id) + ",\"m_objType\":\"" + type + "\",\"m_objName\":\"n" +
               std::to_string(id) + "\",\"m_properties\":[" + properties + "]}";
    };
    auto intProp = [](const char* name, const std::string& value, const std::string& wires = "") {
        return std::string("{\"m_connections\":[") + wires + "],\"propertyType\":\"INT\",\"m_name\":\"" + name +
               "\",\"intVal\":" + value + "}";
    };
    auto section = [](const std::string& objects) { return "{\"m_Objects\":[" + objects + "]}"; };
    // Node k reads from node k - 1, so the last of the 300 has 299 nodes above it, past the depth
    // of 256 that is allowed. The nodes close no loop, so it is the length alone that is reported.
    std::string chain;
    for (int k = 1; k <= 300; ++k)
        chain += (k > 1 ? "," : "") +
                 node(k, "RADIAL_SOURCE",
                      intProp("SpawnNum", "1", k > 1 ? R"({"m_prop_name":"EmissionIdx","m_obj_id":)" +
                                                           std::to_string(k - 1) + "}"
                                                     : ""));
    // One node more than the limit, to test the boundary itself: 4097 against 4096.
    std::string crowd;
    for (int k = 1; k <= dataFlow::kMaxGraphNodes + 1; ++k)
        crowd += (k > 1 ? "," : "") + node(k, "WIND_FIELD", "");
    // 51 ids, 10 to 60, against the 50 places of the list. No node has these ids, but the length
    // is what gets reported.
    std::string fullList = R"({"propertyType":"OBJECT_NODE","m_name":"Source","m_objsData":[)";
    for (int k = 0; k < 51; ++k)
        fullList += (k ? "," : "") + std::to_string(k + 10);
    fullList += "]}";

    // The last member is only a part of the expected report, so the wording around it may change
    // without breaking the test.
    struct damaged {
        const char* what;
        std::string text;
        const char* reported;
    };
    const damaged cases[] = {
        {"entries that are not objects", section("5, \"x\", null"), "is not an object"},
        {"a property saved as another kind", section(node(1, "RADIAL_SOURCE", R"({"propertyType":"FLOAT",)"
                                                                              R"("m_name":"SpawnNum","floatVal":2})")),
         "is saved as \"FLOAT\""},
        {"a value of the wrong type", section(node(1, "RADIAL_SOURCE", intProp("SpawnNum", "\"many\""))),
         "is not a INT value"},
        {"properties that are no list", R"({"m_Objects":[{"m_obj_id":1,"m_objType":"WIND_FIELD","m_properties":7}]})",
         "\"m_properties\" is not a list"},
        {"wires without an id",
         section(node(1, "RADIAL_SOURCE", intProp("SpawnNum", "1", R"({"m_prop_name":"EmissionIdx"})"))),
         "a wire without"},
        {"a name of the wrong type", R"({"m_Objects":[{"m_obj_id":1,"m_objType":"WIND_FIELD","m_objName":3}]})",
         "of the wrong type"},
        {"a loop through an object list",
         section(node(1, "PARTICLES_SOLVER", R"({"propertyType":"OBJECT_NODE","m_name":"Source","m_objsData":[2]})") +
                 "," +
                 node(2, "RADIAL_SOURCE",
                      intProp("SpawnNum", "1", R"({"m_prop_name":"ParticlesMaxNum","m_obj_id":1})"))),
         "closes a loop"},
        {"a node wired into itself",
         section(node(1, "RADIAL_SOURCE", intProp("SpawnNum", "1", R"({"m_prop_name":"EmissionIdx","m_obj_id":1})"))),
         "closes a loop"},
        {"a chain of 300 nodes", section(chain), "a chain of more than 256"},
        {"more nodes than a graph holds", section(crowd), "holds 4097 nodes, more than a particle graph's 4096"},
        {"a huge pool", section(node(1, "PARTICLES_SOLVER", intProp("ParticlesMaxNum", "2000000000"))),
         "ParticlesMaxNum 2000000000 is more than 1000000"},
        {"a list longer than it takes", section(node(1, "PARTICLES_SOLVER", fullList)), "51 objects listed"},
        {"a wire from an input",
         section(node(1, "RADIAL_SOURCE", intProp("SpawnNum", "1", R"({"m_prop_name":"TrailNum","m_obj_id":2})")) +
                 "," + node(2, "RADIAL_SOURCE", "")),
         "a wire from an input"},
        {"a repeated id", section(node(1, "WIND_FIELD", "") + "," + node(1, "DRAG_FIELD", "")), "repeats the id"},
    };
    for (const damaged& c : cases) {
        ParticlesManager read;
        EXPECT_NE(readSection(read, c.text).find(c.reported), std::string::npos) << c.what;
        // Whatever was read evaluates without end or crash.
        read.rebuildDependencies();
        // A loop or an overlong chain left in the graph would show here, as evaluation follows the
        // wires upstream.
        for (const auto& object : read.getObjects())
            object->evaluate(object->m_framePass);
    }
}

// Inputs that each take one wire, saved with 64: each input's list is refused whole, with one
// report, before any wire of it is read (one report a wire made a graph of the most nodes take
// seconds to read), and the node keeps the wiring it was made with.
TEST_F(DataFlow, InputsSavedWithMoreWiresThanTheyTakeAreRefusedOnceEach)
{
    // Nodes 1 to 64 are saved without wires and serve as sources. Each of the other 192 lists all
    // 64 of them at each of four inputs, 768 lists and 49152 wires in all.
    constexpr int kNodes = 256, kRoots = 64;
    const char* const inputs[] = {"SpawnNum", "SpriteImage", "SpriteAnimFramePause", "TrailNum"};
    std::string text = R"({"m_Objects":[)";
    for (int k = 1; k <= kNodes; ++k) {
        const std::string id = std::to_string(k);
        text += std::string(k > 1 ? "," : "") + R"({"m_obj_id":)" + id + R"(,"m_objType":"RADIAL_SOURCE",)" +
                R"("m_objName":"n)" + id + R"(","m_properties":[)";
        for (const char* input : inputs) {
            text += std::string(input == inputs[0] ? "" : ",") + R"({"propertyType":"INT","m_name":")" + input +
                    R"(","intVal":1,"m_max_connect_in_num":1,"m_connections":[)";
            // The test on k is part of the loop condition, so for the first 64 nodes the loop does
            // not run and the list stays empty.
            for (int root = 1; k > kRoots && root <= kRoots; ++root)
                text += std::string(root > 1 ? "," : "") + R"({"m_prop_name":"EmissionIdx","m_obj_id":)" +
                        std::to_string(root) + "}";
            text += "]}";
        }
        text += "]}";
    }
    text += "]}";
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str(), text.size()).HasParseError());
    // Both have to be in place before readData(): the watch holds the first damage, the capture
    // collects all report lines for counting.
    dataExSerialize::damageWatch watch;
    tvk::test::captureReports();
    mgr.readData(doc, doc);
    const std::string reports = tvk::test::takeReports();
    // Node 65 is the first with wires and "SpawnNum" the first of its inputs, so this is the first
    // list to be refused.
    EXPECT_NE(watch.first().find("\"n65\" property \"SpawnNum\": \"m_connections\" holds 64 wires, more than the 1 "
                                 "it takes; it is left out"),
              std::string::npos)
        << watch.first();
    std::size_t refused = 0, lines = 0;
    for (std::size_t at = 0; (at = reports.find('\n', at)) != std::string::npos; ++at) ++lines;
    for (std::size_t at = 0; (at = reports.find("holds 64 wires", at)) != std::string::npos; ++at) ++refused;
    // 192 nodes with four inputs each make 768 refusals, one per list.
    EXPECT_EQ(refused, std::size_t(kNodes - kRoots) * std::size(inputs));
    EXPECT_EQ(lines, refused) << "nothing is reported wire by wire";
    ASSERT_EQ(mgr.getObjects().size(), std::size_t(kNodes));
    for (const auto& object : mgr.getObjects())
        for (const char* input : inputs) EXPECT_TRUE(object->getProperty(input)->m_connections.empty());
    mgr.rebuildDependencies();
    for (const auto& object : mgr.getObjects()) EXPECT_TRUE(object->evaluate(object->m_framePass));
}

TEST_F(DataFlow, NodesOfUnknownKindsAreKeptWithTheirWires)
{
    const std::string text =
        R"({"name":"walk","type":"ParticlesObjectManager","m_Objects":[{"m_obj_id":4,"m_objType":"RADIAL_SOURCE",)"
        R"("m_objName":"Node0","m_properties":[{"m_connections":[{"m_prop_name":"OutVal","m_obj_id":9}],)"
        R"("propertyType":"INT","m_name":"SpawnNum","intVal":3}]},{"m_obj_id":9,"m_objType":"FUTURE_NODE",)"
        R"("m_objName":"later","m_properties":[]}]})";
    EXPECT_EQ(readSection(mgr, text), "") << "kept, not damaged";
    // The node of unknown kind is not among the running objects, so the input wired to it has no
    // live wire and can be evaluated. Saving must still write out both the node and the wire.
    EXPECT_EQ(mgr.getObjects().size(), 1u);
    EXPECT_TRUE(mgr.findObjectById(4)->getProperty("SpawnNum")->m_connections.empty());
    const std::string saved = sectionOf(mgr);
    EXPECT_NE(saved.find(R"("m_connections":[{"m_prop_name":"OutVal","m_obj_id":9}])"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("m_objType":"FUTURE_NODE")"), std::string::npos);
    auto added = add<doubler>(mgr);
    // Were 9 given out again, the saved wire would lead to the new node instead of the kept one.
    EXPECT_EQ(added->m_obj_id, 10) << "the kept node's id stays taken";
}

