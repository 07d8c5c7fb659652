#pragma once

#include <map>
#include <string>
#include <vector>

#include "motors/framework/data_exchange_node.h"

// One editable setting of a motor or a post filter as a panel shows it. `kind` says which
// member carries the value: 0 a boolean in `flag`, 1 a whole number in `integer` (held
// between `minimum` and `maximum` when `ranged`), 2 a number in `number`, 3 a text in `text`,
// 4 a choice of `options` (value -> label) in `choice`.
struct dataExchangeConstant {
    dataExchangeConstant() = default;
    dataExchangeConstant(int kind, const std::string& name) : kind(kind), name(name) {}

    int kind = 0;
    std::string name;
    bool flag = false;
    float number = 0.0f;
    std::string text;
    std::map<int, std::string> options;
    int choice = 0;
    int integer = 0;
    int minimum = 0;
    int maximum = 0;
    bool ranged = false;
};

class dataExchangeWorker;
using dataExchangeRegistry = std::map<std::string, dataExchangeWorker*>;

// The descriptor of one motor type: what the panels show of it, and the settings of one bound
// motor that are not curves. One instance per type lives in the registry and is shared by
// every motor of that type, so callers bind it (findWorkerForNode) before each use of the
// node operations.
//
// A motor type registers its descriptor from its own source file, next to the motor class so
// that whatever links the motor links the registration too:
//
//     static const dataExchangeWorkerRegistration<meshIKDataWorker> ikWorkerRegistration;
//
// The registry creates one instance of every registered class on its first use.
class dataExchangeWorker {
public:
    dataExchangeWorker();
    dataExchangeWorker(const dataExchangeWorker&) = delete;
    dataExchangeWorker& operator=(const dataExchangeWorker&) = delete;
    virtual ~dataExchangeWorker();

    // Rows built fresh from the bound motor; empty without a usable binding.
    virtual std::vector<dataExchangeConstant> getProperties();
    // Applies the row whose name this type knows; true when the bound motor changed.
    virtual bool setProperty(const dataExchangeConstant& value);
    // The bound motor's own name; empty without a usable binding.
    virtual std::string getNodeName();
    virtual std::vector<std::string> getEditOptions();
    virtual void runEditOption(const std::string& name);

    // Binds the node when its type name is this descriptor's; otherwise keeps the binding.
    bool bindIfType(dataExchangeNode* target);
    dataExchangeNode* getNode() const;

    const std::string& getTypeName() const { return typeName; }
    void setTypeName(const std::string& name) { typeName = name; }
    const std::string& getDisplayName() const { return displayName; }
    void setDisplayName(const std::string& name) { displayName = name; }
    const std::string& getCategory() const { return category; }
    const std::string& getDescription() const { return description; }
    const std::map<std::string, std::string>& getAttributes() const { return attributes; }

    // Created on the first call, from every registered descriptor class; never destroyed.
    static dataExchangeRegistry* getRegistry();
    static std::vector<std::string> getAllTypeNames(const dataExchangeRegistry* registry);
    static std::vector<std::string> getTypeNamesInCategory(const dataExchangeRegistry* registry,
                                                           const std::string& category);
    // The name the user knows a motor type by ("FK Motor" for meshFKMotor); the type name
    // itself when no descriptor gives one.
    static std::string displayNameOf(const std::string& typeName);
    // Does not bind.
    static dataExchangeWorker* findWorker(const dataExchangeRegistry* registry, const std::string& typeName);
    // The first descriptor, in key order, that binds the node; null when none does.
    static dataExchangeWorker* findWorkerForNode(const dataExchangeRegistry* registry,
                                                 dataExchangeNode* target);

    using factory = dataExchangeWorker* (*)();
    // Adds a descriptor class to those the registry is made of; when the registry already
    // exists, its instance joins it at once.
    static void registerWorkerClass(factory make);

    // Clears every binding to the node; the node's destructor calls it.
    static void unbindNode(const dataExchangeNode* target);

protected:
    // The bound node seen as the motor class T, or null when it is none.
    template <typename T> T* boundAs() const { return dynamic_cast<T*>(getNode()); }

    std::string typeName;
    std::string displayName;
    std::string category;
    std::string description;
    std::map<std::string, std::string> attributes;

private:
    dataExchangeNode* node = nullptr;
};

template <typename Worker> struct dataExchangeWorkerRegistration {
    dataExchangeWorkerRegistration()
    {
        dataExchangeWorker::registerWorkerClass([]() -> dataExchangeWorker* { return new Worker(); });
    }
};
