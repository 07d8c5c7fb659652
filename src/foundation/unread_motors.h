#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// Saved motors of kinds this program cannot make yet. Each entry is kept exactly as it was
// read and written back unchanged, so opening and saving a project never loses it.
class unreadMotors {
public:
    unreadMotors();
    unreadMotors(const unreadMotors&) = delete;
    unreadMotors& operator=(const unreadMotors&) = delete;

    void clear();
    // Keeps a copy of entry under key (the key it was saved under; for an array element, the
    // name it carries, else empty) and tells the user, naming reader, key and type.
    void keep(const std::string& reader, const std::string& key, const rapidjson::Value& entry);

    // Adds a copy of every kept entry to the object under its key, in reading order. Keys
    // already in the object are not replaced: readers take every member of a key.
    void writeTo(rapidjson::Document& doc, rapidjson::Value& object) const;
    // Appends a copy of every kept entry to the array, in reading order.
    void appendTo(rapidjson::Document& doc, rapidjson::Value& array) const;

    bool empty() const { return keys.empty(); }
    const std::vector<std::string>& getKeys() const { return keys; }
    bool hasKey(const std::string& key) const;
    // The largest of atLeast and every int the kept entries hold under member: ids a new
    // motor must not take.
    int largestInt(const std::string& member, int atLeast) const;
    const rapidjson::Value& getEntry(std::size_t i) const { return kept[rapidjson::SizeType(i)]; }

private:
    std::vector<std::string> keys;
    rapidjson::Document kept;
};
