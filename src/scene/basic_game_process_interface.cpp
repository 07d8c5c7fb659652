#include "scene/basic_game_process_interface.h"

#include <atomic>

namespace {
// Ids are never reused, whichever thread makes the object.
std::atomic<int32_t> processObjectCounter{0};
} // namespace

basicGameProcessInterface::basicGameProcessInterface() : id(++processObjectCounter) {}

basicGameProcessInterface::~basicGameProcessInterface() = default;

void basicGameProcessInterface::update() {}

void basicGameProcessInterface::tap(int, float, float) {}

int basicGameProcessInterface::queryCode()
{
    return 0;
}
