/*
 * Keeps one shared descriptor per motor type and ties it to whichever motor is being edited.
 * Registered factories wait in a list until the first getRegistry call turns them into instances
 * keyed by type name; findWorkerForNode then walks that map until a descriptor accepts the node.
 * Apart from the registry, each constructed descriptor enters a set, through which a dying node
 * clears the bindings that still point at it. One mutex guards the factories and the registry,
 * another the set and the bindings. Building a descriptor inside the registry takes the second
 * while holding the first, so that order must be kept.
 */
#include "motors/framework/data_exchange_worker.h"

#include <memory>
#include <mutex>
#include <set>

namespace {

// Both are never destroyed: a motor may still be deleted while static objects go away at exit.
struct registryState {
    std::mutex mutex;
    std::vector<dataExchangeWorker::factory> factories;
    dataExchangeRegistry* registry = nullptr;
};

// Built on the first call, so registration objects in other source files can use it during static
// initialisation, in whatever order those files are initialised.
registryState& registryGlobals()
{
    static registryState* state = new registryState();
    return *state;
}

// Every live descriptor, registered or not, so a deleted node can be unbound from all of them.
struct bindingState {
    std::mutex mutex;
    std::set<dataExchangeWorker*> workers;
};

bindingState& bindingGlobals()
{
    static bindingState* state = new bindingState();
    return *state;
}

// Stores the new descriptor under its type name, replacing (and freeing) one of that name.
void addToRegistry(dataExchangeRegistry& registry, std::unique_ptr<dataExchangeWorker> worker)
{
    // The map gets a plain pointer while the unique_ptr still owns the descriptor, so a throwing
    // insertion frees it. With a name already present, the old descriptor is deleted and pointers
    // to it obtained earlier become invalid.
    auto [it, inserted] = registry.try_emplace(worker->getTypeName(), worker.get());
    if (!inserted) {
        delete it->second;
        it->second = worker.get();
    }
    worker.release();
}

} // namespace

dataExchangeNode::~dataExchangeNode()
{
    // The derived motor is already destroyed here; unbindNode only compares the address and never
    // looks into the node.
    dataExchangeWorker::unbindNode(this);
}

dataExchangeWorker::dataExchangeWorker()
{
    bindingState& state = bindingGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.workers.insert(this);
}

dataExchangeWorker::~dataExchangeWorker()
{
    bindingState& state = bindingGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Leaving the set before the memory goes keeps unbindNode from writing to a deleted
    // descriptor.
    state.workers.erase(this);
}

std::vector<dataExchangeConstant> dataExchangeWorker::getProperties()
{
    return {};
}

bool dataExchangeWorker::setProperty(const dataExchangeConstant&)
{
    return false;
}

std::string dataExchangeWorker::getNodeName()
{
    return {};
}

std::vector<std::string> dataExchangeWorker::getEditOptions()
{
    return {};
}

void dataExchangeWorker::runEditOption(const std::string&) {}

// A null target or a foreign type name returns false and leaves the earlier node bound, so the
// result must be checked before the node is used.
bool dataExchangeWorker::bindIfType(dataExchangeNode* target)
{
    if (target == nullptr || target->getTypeName() != typeName) {
        return false;
    }
    std::lock_guard<std::mutex> lock(bindingGlobals().mutex);
    node = target;
    return true;
}

dataExchangeNode* dataExchangeWorker::getNode() const
{
    // The lock covers only the reading of the pointer; the caller has to keep the node alive while
    // using it.
    std::lock_guard<std::mutex> lock(bindingGlobals().mutex);
    return node;
}

void dataExchangeWorker::unbindNode(const dataExchangeNode* target)
{
    bindingState& state = bindingGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (dataExchangeWorker* worker : state.workers) {
        if (worker->node == target) {
            worker->node = nullptr;
        }
    }
}

// The factories run with the registry mutex held, and that mutex is not recursive: a descriptor's
// constructor must not call getRegistry, displayNameOf or registerWorkerClass.
dataExchangeRegistry* dataExchangeWorker::getRegistry()
{
    registryState& state = registryGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.registry == nullptr) {
        auto* registry = new dataExchangeRegistry();
        try {
            for (factory make : state.factories) {
                addToRegistry(*registry, std::unique_ptr<dataExchangeWorker>(make()));
            }
        } catch (...) {
            // A throwing descriptor constructor leaves no half-built registry behind.
            for (auto& entry : *registry) {
                delete entry.second;
            }
            delete registry;
            throw;
        }
        // Published only when every factory has succeeded; after an exception the pointer is still
        // null and the next call builds anew. Of two factories with the same type name, the later
        // one wins.
        state.registry = registry;
    }
    return state.registry;
}

void dataExchangeWorker::registerWorkerClass(factory make)
{
    registryState& state = registryGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.factories.push_back(make);
    if (state.registry != nullptr) {
        addToRegistry(*state.registry, std::unique_ptr<dataExchangeWorker>(make()));
    }
}

std::vector<std::string> dataExchangeWorker::getAllTypeNames(const dataExchangeRegistry* registry)
{
    std::vector<std::string> names;
    if (registry == nullptr) {
        return names;
    }
    names.reserve(registry->size());
    for (const auto& entry : *registry) {
        names.push_back(entry.first);
    }
    return names;
}

std::vector<std::string> dataExchangeWorker::getTypeNamesInCategory(const dataExchangeRegistry* registry,
                                                                    const std::string& category)
{
    std::vector<std::string> names;
    if (registry == nullptr) {
        return names;
    }
    for (const auto& entry : *registry) {
        if (entry.second->getCategory() == category) {
            names.push_back(entry.first);
        }
    }
    return names;
}

dataExchangeWorker* dataExchangeWorker::findWorker(const dataExchangeRegistry* registry,
                                                   const std::string& typeName)
{
    if (registry == nullptr) {
        return nullptr;
    }
    auto it = registry->find(typeName);
    return it == registry->end() ? nullptr : it->second;
}

std::string dataExchangeWorker::displayNameOf(const std::string& typeName)
{
    const dataExchangeWorker* worker = findWorker(getRegistry(), typeName);
    return worker && !worker->getDisplayName().empty() ? worker->getDisplayName() : typeName;
}

dataExchangeWorker* dataExchangeWorker::findWorkerForNode(const dataExchangeRegistry* registry,
                                                          dataExchangeNode* target)
{
    if (registry == nullptr) {
        return nullptr;
    }
    for (const auto& entry : *registry) {
        // Only the accepting descriptor changes its binding; the ones passed over keep the node
        // they had.
        if (entry.second->bindIfType(target)) {
            return entry.second;
        }
    }
    return nullptr;
}
