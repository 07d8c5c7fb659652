/*
 * Moves attributes between a list of objects and a store in memory, with the file checked only for
 * whether it opens. The one-shot calls use a local store that dies on return, while the stream
 * calls share attribute_holder from openDataStream() until closeDataStream(). In between, the two
 * updateDataStream() forms pass that store to the objects in list order, and both do nothing but
 * report when it is missing.
 */
#include "foundation/data_attribute_holder.h"
#include "platform/report.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// Opens and closes the file; false when it does not open in that mode. The attributes are
// never written to it, so writers open it for appending: it is made when missing and what it
// holds is left alone.
bool touchFile(const std::string& path, const char* mode)
{
    // Something other than a file in its place (a pipe would block the open) is refused.
    struct stat info {};
    // A failed stat, as for a missing file, falls through to fopen, where the mode decides: "a"
    // creates the file and "r" fails.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) return false;
    std::fclose(file);
    return true;
}

} // namespace

dataHoldObject::~dataHoldObject() = default;

// The base versions do nothing, so an object takes part only in the exchanges it overrides.
void dataHoldObject::storeAttributes(dataAttributeHolder*) {}

void dataHoldObject::loadAttributes(dataAttributeHolder*) {}

void dataHoldObject::linkAttributes(dataHoldObject*, dataAttributeHolder*) {}

int dataHoldObject::queryState()
{
    return 0;
}

void dataHoldObject::setLink(dataHoldObject* target)
{
    // The link runs one way and is not owned. Null clears it, which makes the linking pass skip
    // this object.
    link = target;
}

dataHoldObject* dataHoldObject::getLink() const
{
    return link;
}

dataHolder::~dataHolder() = default;

void dataHolder::writeData(const std::string& path)
{
    dataAttributeHolder store;
    // Objects store even if the file then fails to open, and what they stored is freed with the
    // local store on return.
    for (dataHoldObject* object : data_objects)
        object->storeAttributes(&store);
    if (!touchFile(path, "a"))
        tvk::report() << "dataHolder::writeData() - Error! Could not write to file: " << path;
}

void dataHolder::readData(const std::string& path)
{
    dataAttributeHolder store;
    if (!touchFile(path, "r")) {
        tvk::report() << "dataHolder::writeData() - Error! Could not read from file: " << path;
        return;
    }
    for (dataHoldObject* object : data_objects)
        object->loadAttributes(&store);
}

void dataHolder::openDataStream(const std::string& path)
{
    // Replaces any store still open, freeing its attributes. This comes before the file check, so
    // a store exists on every path out of here, including the early returns.
    attribute_holder = std::make_unique<dataAttributeHolder>();
    if (!touchFile(path, "r")) {
        tvk::report() << "dataHolder::openDataStream() - Warning! Could not read from file: " << path << "\n"
                      << "dataHolder::openDataStream() - Reverting to default values.";
        for (dataHoldObject* object : data_objects)
            object->storeAttributes(attribute_holder.get());
        return;
    }
    if (data_objects.empty()) {
        tvk::report()
            << "dataHolder::openDataStream() - Warning! No data_objects in dataHolder for streaming!";
        return;
    }
    // All objects load before any of them stores, so no load sees values that another object put
    // in during this call.
    for (dataHoldObject* object : data_objects)
        object->loadAttributes(attribute_holder.get());
    for (dataHoldObject* object : data_objects)
        object->storeAttributes(attribute_holder.get());
}

void dataHolder::closeDataStream(const std::string& path)
{
    if (!touchFile(path, "a"))
        tvk::report() << "dataHolder::writeData() - Error! Could not write to file: " << path;
    // Happens whether or not the file opened. Attribute pointers taken from the store are invalid
    // from here on, and updates are refused until the next openDataStream().
    attribute_holder.reset();
}

bool dataHolder::hasStore() const
{
    if (!attribute_holder)
        tvk::report() << "dataHolder::updateDataStream() - Error! No attribute_holder defined!";
    return attribute_holder != nullptr;
}

void dataHolder::updateDataStream(int direction)
{
    if (!hasStore()) return;
    for (dataHoldObject* object : data_objects) {
        // The direction is tested per object, so an invalid one is reported once for each object
        // and not at all when the list is empty.
        if (direction == 3)
            object->loadAttributes(attribute_holder.get());
        else if (direction == 2)
            object->storeAttributes(attribute_holder.get());
        else
            tvk::report() << "dataHolder::updateDataStream() - Error! Invalid data direction!";
    }
}

void dataHolder::updateDataStream()
{
    if (!hasStore()) return;
    for (dataHoldObject* object : data_objects) {
        // Two objects linked to each other are both visited, so the pair exchanges twice, in list
        // order.
        if (object->getLink()) object->linkAttributes(object->getLink(), attribute_holder.get());
    }
}
