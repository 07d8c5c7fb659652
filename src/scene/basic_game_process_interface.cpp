/*
 * Numbers scene objects from a shared atomic counter, gives them default handlers that do nothing,
 * and takes a managed object off its script manager's list on destruction.
 */
#include "scene/basic_game_process_interface.h"

#include "scene/basic_game_lua_manager.h"

#include <atomic>

namespace {
// Ids are never reused, whichever thread makes the object.
std::atomic<int32_t> processObjectCounter{0};
} // namespace

basicGameProcessInterface::basicGameProcessInterface() : id(++processObjectCounter) {}

basicGameProcessInterface::~basicGameProcessInterface()
{
    // Null when no manager holds the object or when its manager was destroyed first.
    if (scriptManager)
        scriptManager->forgetManagedObject(this);
}

void basicGameProcessInterface::update() {}

void basicGameProcessInterface::tap(int, float, float) {}

int basicGameProcessInterface::queryCode()
{
    return 0;
}
