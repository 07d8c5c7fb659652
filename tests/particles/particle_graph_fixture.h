#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "foundation/json_read_write.h"
#include "motors/scene/section_text.h"
#include "particles/data_flow_message.h"
#include "particles/data_flow_object.h"
#include "particles/force_fields.h"
#include "particles/particle_sources.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "particles/solver_sensor.h"
#include "support/report_capture.h"

namespace particletest {

// A node with a FLOAT input taking two wires and an output that is twice the input.
class doubler : public dataFlow::NodeUIObject {
public:
    doubler()
    {
        m_objType = "TEST_DOUBLER";
        addFloatProperty("In", &in, 0, 2);
        addFloatProperty("Out", &out, 1, 0);
        getProperty("Out")->m_useLocalValue = true;
    }
    void compute() override
    {
        NodeUIObject::compute();
        ++computed;
        getFloatProperty("Out")->m_localValue = 2.0f * getFloatVal("In");
    }
    float in = 0.0f;
    float out = 0.0f;
    int computed = 0;
};

// The first message posted since the last call, or empty.
inline std::string firstMessage()
{
    const auto messages = dataFlow::takeMessages();
    return messages.empty() ? std::string() : messages.front().text;
}

template <class T> std::shared_ptr<T> add(ParticleEngine::ParticlesManager& mgr)
{
    auto node = std::make_shared<T>();
    mgr.addObject(node);
    return node;
}

inline bool wire(dataFlow::Object& from, const std::string& output, dataFlow::Object& to, const std::string& input)
{
    return to.getProperty(input)->addConnection(from.getProperty(output), &from);
}

inline bool list(ParticleEngine::ParticlesSolver& solver, const char* listName,
                 const std::shared_ptr<dataFlow::Object>& object)
{
    return solver.getObjectNodeProperty(listName)->addObjectConnection(object);
}

// The manager's section as saved.
inline std::string sectionOf(dataFlow::ObjectsManager& mgr)
{
    return scenetest::sectionText(mgr);
}

// Reads section text into mgr; the first damage reported, or empty.
inline std::string readSection(dataFlow::ObjectsManager& mgr, const std::string& text)
{
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.HasParseError()) << text;
    dataExSerialize::damageWatch watch;
    tvk::test::captureReports();
    mgr.readData(doc, doc);
    tvk::test::takeReports();
    return watch.first();
}

} // namespace particletest
