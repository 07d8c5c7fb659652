/*
 * Keeps the process's list of messages in posting order behind one mutex, which each function
 * locks for its whole body.
 */
#include "particles/data_flow_message.h"

#include <mutex>

namespace dataFlow {

namespace {

std::mutex messagesMutex;
std::vector<dataFlowMessage> messages;

} // namespace

void postMessage(const std::string& text, int32_t level)
{
    std::lock_guard lock(messagesMutex);
    messages.push_back({text, level});
}

std::vector<dataFlowMessage> getMessages()
{
    std::lock_guard lock(messagesMutex);
    return messages;
}

std::vector<dataFlowMessage> takeMessages()
{
    std::lock_guard lock(messagesMutex);
    std::vector<dataFlowMessage> taken;
    // Swapping with an empty vector empties the list without copying any text.
    taken.swap(messages);
    return taken;
}

void clearMessages()
{
    std::lock_guard lock(messagesMutex);
    messages.clear();
}

} // namespace dataFlow
