#pragma once

// The messages through which the data-flow core tells the particle tool why an action was
// refused ("Max Connections Exceeded", ...). One ordered list for the whole process; any thread
// may post or take (a lock keeps the list whole), the tool shows the first it takes.

#include <cstdint>
#include <string>
#include <vector>

namespace dataFlow {

struct dataFlowMessage {
    std::string text;
    // 1: error, the only level the core posts.
    int32_t level = 1;
};

void postMessage(const std::string& text, int32_t level = 1);
std::vector<dataFlowMessage> getMessages();
// A copy of the list, which is emptied.
std::vector<dataFlowMessage> takeMessages();
void clearMessages();

} // namespace dataFlow
