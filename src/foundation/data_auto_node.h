#pragma once

// A node whose JSON form comes from a table of member bindings registered once by its owner,
// instead of hand-written write and read code.

#include <map>
#include <string>
#include <vector>

#include "foundation/data_serialize.h"

namespace dataExSerialize {

// One binding: a JSON member name and a pointer to the owner's member it stands for.
class dataAutoNodeType {
public:
    dataAutoNodeType();
    dataAutoNodeType(const std::string& name, int* member);
    dataAutoNodeType(const std::string& name, float* member);
    dataAutoNodeType(const std::string& name, std::string* member);
    dataAutoNodeType(const std::string& name, std::vector<int>* member);
    dataAutoNodeType(const std::string& name, std::vector<float>* member);
    dataAutoNodeType(const std::string& name, std::vector<std::string>* member);
    virtual ~dataAutoNodeType();
    dataAutoNodeType(const dataAutoNodeType&) = default;
    dataAutoNodeType& operator=(const dataAutoNodeType&) = default;

    void runWrite(rapidjson::Value& target, rapidjson::Document& doc) const;
    // A missing member resets the bound one to the reader's default.
    void runRead(const rapidjson::Value& source) const;

    const std::string& getName() const;

private:
    std::string name;
    int* int_member = nullptr;
    float* float_member = nullptr;
    std::string* string_member = nullptr;
    std::vector<int>* int_list_member = nullptr;
    std::vector<float>* float_list_member = nullptr;
    std::vector<std::string>* string_list_member = nullptr;
};

class dataAutoNode : public dataNode {
public:
    dataAutoNode();
    ~dataAutoNode() override;

    // The bindings point into the object itself: a copy would read and write the original's
    // members.
    dataAutoNode(const dataAutoNode&) = delete;
    dataAutoNode& operator=(const dataAutoNode&) = delete;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    void setNameAndType(const std::string& name, const std::string& type);
    const std::string& getAutoName() const { return auto_name; }
    const std::string& getAutoType() const { return auto_type; }
    // False, keeping the first binding, when one of that name exists.
    bool addNodeType(const dataAutoNodeType& binding);

private:
    std::string auto_name;
    std::string auto_type;
    // Ascending binding name is the order of the JSON members.
    std::map<std::string, dataAutoNodeType> bindings;
};

} // namespace dataExSerialize
