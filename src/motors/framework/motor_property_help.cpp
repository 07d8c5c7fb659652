/*
 * Keeps two process-wide tables of help texts, one HTML and one plain, each keyed by motor type
 * and then curve name. Writers go through store() and readers through find(), and both helpers
 * rely on the public function that calls them to hold the mutex. The tables can differ, since the
 * single setters fill just one of them.
 */
#include "motors/framework/motor_property_help.h"

#include <map>
#include <mutex>

namespace {

using helpMap = std::map<std::string, std::map<std::string, std::string>>;

// Motors are made on the panels' thread and while a project is read, so the maps are locked.
struct helpState {
    std::mutex mutex;
    helpMap html;
    helpMap text;
};

// Built on the first call, so a motor constructed during static initialisation can already
// register its help. C++ guarantees that concurrent first calls create one state.
helpState& helpGlobals()
{
    static helpState state;
    return state;
}

void store(helpMap& map, const std::string& motorType, const std::string& curveName, const std::string& entry)
{
    // Creates the inner map when the motor type is new and overwrites an existing entry, so the
    // last registration wins.
    map[motorType][curveName] = entry;
}

// Looks up without operator[], which would insert empty entries. The text is returned as a copy,
// so it stays valid after the caller's lock is released.
std::string find(const helpMap& map, const std::string& motorType, const std::string& curveName)
{
    auto motor = map.find(motorType);
    if (motor == map.end()) {
        return {};
    }
    auto curve = motor->second.find(curveName);
    return curve == motor->second.end() ? std::string() : curve->second;
}

} // namespace

void addMotorPropertyHelp(const std::string& motorType, const std::string& curveName,
                          const std::string& description, const std::string& validValues)
{
    const std::string html = "<h3>" + motorType + ": " + curveName + "</h3><p>" + description +
                             "<br><b>Valid Values:</b> " + validValues + "</p>";
    helpState& state = helpGlobals();
    // One lock spans both stores, so a reader cannot see an update between them.
    std::lock_guard<std::mutex> lock(state.mutex);
    store(state.html, motorType, curveName, html);
    store(state.text, motorType, curveName, description);
}

void setMotorPropertyHelpHtml(const std::string& motorType, const std::string& curveName,
                              const std::string& html)
{
    helpState& state = helpGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    store(state.html, motorType, curveName, html);
}

void setMotorPropertyHelpText(const std::string& motorType, const std::string& curveName,
                              const std::string& description)
{
    helpState& state = helpGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    store(state.text, motorType, curveName, description);
}

std::string getMotorPropertyHelpHtml(const std::string& motorType, const std::string& curveName)
{
    helpState& state = helpGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    return find(state.html, motorType, curveName);
}

std::string getMotorPropertyHelpText(const std::string& motorType, const std::string& curveName)
{
    helpState& state = helpGlobals();
    std::lock_guard<std::mutex> lock(state.mutex);
    return find(state.text, motorType, curveName);
}
