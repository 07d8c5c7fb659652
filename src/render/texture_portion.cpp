/*
 * Turns named UV rectangles into texture objects and keeps copies of such rectangles in a map. A
 * portion only passes its bounds on to a textureObject constructor, with either pixels or another
 * texture as the source. The holder owns its portions, so a pointer from getPortion lasts until
 * that name is replaced or removed, or the holder goes.
 */
#include "render/texture_portion.h"

#include "platform/report.h"
#include "render/texture_object.h"

#include <fstream>

texturePortion::texturePortion(const std::string& name, float startU, float endU, float startV, float endV)
    : name(name), startU(startU), endU(endU), startV(startV), endV(endV)
{
}

std::unique_ptr<textureObject> texturePortion::createTexture(const unsigned char* pixels, int width, int height,
                                                             bool clamp, unsigned internalFormat) const
{
    // The bounds go on unchecked, so a reversed rectangle reaches the texture object as given.
    return std::make_unique<textureObject>(pixels, width, height, clamp, internalFormat, startU, endU, startV, endV);
}

std::unique_ptr<textureObject> texturePortion::createSharedTexture(const textureObject& other) const
{
    return std::make_unique<textureObject>(other, startU, endU, startV, endV);
}

void texturePortionHolder::addPortion(const texturePortion& portion)
{
    // The key is copied from the name now: renaming the held portion later does not move it in the
    // map.
    portions[portion.name] = std::make_unique<texturePortion>(portion);
}

void texturePortionHolder::removePortion(const std::string& name)
{
    portions.erase(name);
}

bool texturePortionHolder::hasPortion(const std::string& name) const
{
    return portions.count(name) != 0;
}

// Const covers only the map; the caller gets a portion it may edit but must not delete.
texturePortion* texturePortionHolder::getPortion(const std::string& name) const
{
    const auto found = portions.find(name);
    if (found != portions.end()) return found->second.get();
    tvk::report() << "Error! Texture portion with name:" << name << " not found!";
    tvk::report() << "Names are:";
    // A miss reports every name held, so hasPortion is the quieter test where a miss is expected.
    for (const auto& [held, portion] : portions)
        tvk::report() << held;
    return nullptr;
}

std::vector<std::string> texturePortionHolder::getPortionNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, portion] : portions)
        names.push_back(name);
    return names;
}

void texturePortionHolder::printPortions() const
{
    for (const auto& [name, portion] : portions) {
        tvk::report() << "Portion name: " << name;
        tvk::report() << "Start U: " << portion->startU << " End U: " << portion->endU;
        tvk::report() << "Start V: " << portion->startV << " End V: " << portion->endV;
    }
}

bool createEmptyFile(const std::string& path)
{
    // The stream closes on return. Missing parent directories are not created and make the open
    // fail.
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    return file.is_open();
}
