/*
 * Stores JSON entries that a reader could not use and copies them back into a document when
 * saving. keys and kept run in parallel: keep() appends to both and clear() empties both, so index
 * i means the same entry in each. The write methods copy and leave the store filled, so it can be
 * saved repeatedly.
 */
#include "foundation/unread_motors.h"
#include "platform/report.h"

#include <algorithm>

unreadMotors::unreadMotors()
{
    kept.SetArray();
}

void unreadMotors::clear()
{
    keys.clear();
    kept.SetArray();
}

void unreadMotors::keep(const std::string& reader, const std::string& key, const rapidjson::Value& entry)
{
    std::string type;
    if (entry.IsObject()) {
        auto it = entry.FindMember("type");
        // Tried only when there is no "type" member at all; the result serves the message alone.
        if (it == entry.MemberEnd()) it = entry.FindMember("m_objType");
        if (it != entry.MemberEnd() && it->value.IsString())
            type.assign(it->value.GetString(), it->value.GetStringLength());
    }
    tvk::report() << reader << " - WARNING! \"" << key << "\" of type \"" << type
                  << "\" cannot be used by this version; it is kept unchanged and saved back as it was.";
    keys.push_back(key);
    // PushBack takes over the value it is given, so a copy goes in and entry stays as it was.
    kept.PushBack(rapidjson::Value(entry, kept.GetAllocator()), kept.GetAllocator());
}

bool unreadMotors::hasKey(const std::string& key) const
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

int unreadMotors::largestInt(const std::string& member, int atLeast) const
{
    int largest = atLeast;
    for (const auto& entry : kept.GetArray()) {
        if (!entry.IsObject()) continue;
        auto it = entry.FindMember(member);
        // Numbers that do not fit an int are passed over; with atLeast 3 and ids 2 and 7 the
        // result is 7.
        if (it != entry.MemberEnd() && it->value.IsInt()) largest = std::max(largest, it->value.GetInt());
    }
    return largest;
}

void unreadMotors::writeTo(rapidjson::Document& doc, rapidjson::Value& object) const
{
    auto& alloc = doc.GetAllocator();
    for (std::size_t i = 0; i < keys.size(); ++i)
        object.AddMember(rapidjson::Value(keys[i], alloc), rapidjson::Value(getEntry(i), alloc), alloc);
}

void unreadMotors::appendTo(rapidjson::Document& doc, rapidjson::Value& array) const
{
    // The copies are made with doc's allocator because they become part of doc.
    auto& alloc = doc.GetAllocator();
    for (const auto& entry : kept.GetArray())
        array.PushBack(rapidjson::Value(entry, alloc), alloc);
}
