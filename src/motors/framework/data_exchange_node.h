#pragma once

#include <string>

// The identity every motor carries for the editing panels: its exchange type name, by which
// the motor's descriptor and its property help texts are found.
class dataExchangeNode {
public:
    dataExchangeNode() = default;
    dataExchangeNode(const dataExchangeNode&) = delete;
    dataExchangeNode& operator=(const dataExchangeNode&) = delete;
    // Unbinds every descriptor still bound to this node, so none is left pointing at a
    // deleted motor.
    virtual ~dataExchangeNode();

    void setTypeName(const std::string& name) { typeName = name; }
    const std::string& getTypeName() const { return typeName; }

private:
    std::string typeName;
};
