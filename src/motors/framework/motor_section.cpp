/*
 * Finds the motors object inside a manager's section and generates free numbered names.
 */
#include "motors/framework/motor_section.h"

#include <iostream>

#include "foundation/string_util.h"

namespace motorSection {

const rapidjson::Value* findMotors(const rapidjson::Value& section, const std::string& reader)
{
    if (!section.IsObject()) return nullptr;
    auto it = section.FindMember("motors");
    // A missing member is a normal case and stays silent; only one of the wrong type is reported.
    if (it == section.MemberEnd()) return nullptr;
    if (!it->value.IsObject()) {
        dataExSerialize::reportDamage(reader + " - ERROR! \"motors\" is not an object, motors kept.");
        return nullptr;
    }
    return &it->value;
}

std::string uniqueNameFrom1(const std::string& prefix, const std::function<bool(const std::string&)>& taken)
{
    // Ends only once taken() returns false: with "m1" and "m2" taken, prefix "m" gives "m3".
    for (int n = 1;; ++n) {
        std::string candidate = prefix + intToString(n);
        if (!taken(candidate)) return candidate;
    }
}

} // namespace motorSection
