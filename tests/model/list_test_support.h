#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/data_serialize.h"

namespace listtest {

// The text of a project document holding node as its only section, under key.
inline std::string writeSection(const std::string& key, dataExSerialize::dataNode& node)
{
    dataExSerialize::baseNode doc(1, "");
    doc.addDataNode(key, &node);
    doc.prepareWrite(false, nullptr);
    doc.writeNodes();
    return doc.getJsonString();
}

// Reads the section under key of a document text into node; the section must be there.
inline void readSection(const std::string& text, const std::string& key, dataExSerialize::dataNode& node)
{
    dataExSerialize::baseNode doc(1, "");
    ASSERT_TRUE(doc.loadString(text));
    ASSERT_TRUE(doc.getDoc().HasMember(key.c_str()));
    node.dataRead(doc.getDoc(), doc.getDoc()[key.c_str()]);
}

// A fresh folder for the running test, removed with its content afterwards.
struct tempFolder {
    std::filesystem::path path;
    tempFolder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() / ("tvk_lists_" + std::to_string(::getpid()) + "_" +
                                                         info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~tempFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

} // namespace listtest
