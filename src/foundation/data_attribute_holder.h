#pragma once

// Objects that exchange their values through a shared attribute store, and the holder that
// ties a list of them to a stream file. The file only serves as a presence check: the
// attributes themselves stay in memory.

#include <memory>
#include <string>
#include <vector>

#include "foundation/data_attribute.h"

class dataHoldObject {
public:
    dataHoldObject() = default;
    virtual ~dataHoldObject();

    // Put the object's values into the holder.
    virtual void storeAttributes(dataAttributeHolder* holder);
    // Take the object's values from the holder.
    virtual void loadAttributes(dataAttributeHolder* holder);
    // Exchange values with the linked object.
    virtual void linkAttributes(dataHoldObject* target, dataAttributeHolder* holder);
    virtual int queryState();

    void setLink(dataHoldObject* target);
    dataHoldObject* getLink() const;

    std::string name;

private:
    dataHoldObject* link = nullptr;
};

class dataHolder {
public:
    dataHolder() = default;
    virtual ~dataHolder();

    dataHolder(const dataHolder&) = delete;
    dataHolder& operator=(const dataHolder&) = delete;

    // Collects every object's attributes, then makes the file when it is missing; an existing
    // file is left as it is.
    void writeData(const std::string& path);
    // When the file opens, every object loads from a fresh (empty) store.
    void readData(const std::string& path);
    // Starts a store that lives until closeDataStream: filled from the objects, after letting
    // them load first when the file opens.
    void openDataStream(const std::string& path);
    void closeDataStream(const std::string& path);
    // 3: every object loads from the store; 2: every object stores into it.
    void updateDataStream(int direction);
    // Every linked object exchanges attributes with its link.
    void updateDataStream();

    std::unique_ptr<dataAttributeHolder> attribute_holder;
    // Not owned; they must outlive the holder's use.
    std::vector<dataHoldObject*> data_objects;

private:
    bool hasStore() const;
};
