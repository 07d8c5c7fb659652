#pragma once

// The project-level lists (clips, captures, anchors, attachments) keep their records by value
// and save them as one JSON array under their holder node. These helpers are what those
// holders share: name lookups over the records and the array's write and read.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/string_util.h"

namespace nodeList {

template <class T> std::vector<std::string> names(const std::vector<T>& items)
{
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const T& item : items)
        out.push_back(item.getName());
    return out;
}

// The first record of that name, or null.
template <class T> T* find(std::vector<T>& items, const std::string& name)
{
    auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.getName() == name; });
    return it == items.end() ? nullptr : &*it;
}

// Removes every record of that name; the others keep their order.
template <class T> void removeNamed(std::vector<T>& items, const std::string& name)
{
    std::erase_if(items, [&](const T& item) { return item.getName() == name; });
}

// prefix + the smallest number from 0 that no record uses.
template <class T> std::string uniqueName(const std::vector<T>& items, const std::string& prefix)
{
    return getUniqueName(prefix, names(items));
}

template <class T> void prepare(std::vector<T>& items, rapidjson::Document& doc)
{
    for (T& item : items)
        dataExSerialize::dataNode::runPrepareWrite(&item, doc);
}

// The prepared records as an array under key of target.
template <class T>
void write(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, std::vector<T>& items)
{
    std::vector<dataExSerialize::dataNode*> nodes;
    nodes.reserve(items.size());
    for (T& item : items)
        nodes.push_back(&item);
    dataExSerialize::writeDataNodeArray(doc, target, key, nodes);
}

// The array under key of obj, or null when the key is missing or holds no array: the caller
// then keeps its list as it was.
inline const rapidjson::Value* arrayOf(const rapidjson::Value& obj, const std::string& key,
                                       const char* caller)
{
    if (!obj.IsObject()) return nullptr;
    auto found = obj.FindMember(key);
    if (found == obj.MemberEnd()) return nullptr;
    if (!found->value.IsArray()) {
        dataExSerialize::reportDamage(caller + std::string(" - WARNING! ") + key + " is not an array, the list is kept.");
        return nullptr;
    }
    return &found->value;
}

// Replaces the records with those of obj[key], each read into a default record, when the key
// holds an array; otherwise keeps them.
template <class T>
void readAll(const rapidjson::Value& root, const rapidjson::Value& obj, const std::string& key,
             const char* caller, std::vector<T>& items)
{
    const rapidjson::Value* array = arrayOf(obj, key, caller);
    if (!array) return;
    items.clear();
    items.reserve(array->Size());
    for (const rapidjson::Value& element : array->GetArray()) {
        if (!dataExSerialize::isObjectElement(element, caller, "an element of " + key)) continue;
        items.emplace_back();
        items.back().dataRead(root, element);
    }
}

} // namespace nodeList
