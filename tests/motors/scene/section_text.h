#pragma once

#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/data_serialize.h"

namespace scenetest {

// A manager's section as the project file holds it: prepared, written and printed.
inline std::string sectionText(dataExSerialize::dataNode& node)
{
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&node, doc);
    node.dataWrite(doc);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    node.getValue().Accept(writer);
    return buffer.GetString();
}

// Parses a section text; the caller hands the document to dataReadBack.
inline void parseSection(const std::string& text, rapidjson::Document& doc)
{
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << text;
}

// Writes `from` and reads the text into `into`.
template <class Manager> void roundTrip(Manager& from, Manager& into)
{
    rapidjson::Document doc;
    parseSection(sectionText(from), doc);
    into.dataReadBack(doc, doc);
}

} // namespace scenetest
