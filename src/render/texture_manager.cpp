/*
 * Keeps a plain list of raw texture pointers that it owns, searched linearly by name. Because one
 * object may be listed several times, both ways of deleting take care of the repeats:
 * removeTexture erases every entry before the delete, and clearTextures remembers the addresses it
 * has deleted.
 */
#include "render/texture_manager.h"

#include "platform/report.h"
#include "render/texture_object.h"

#include <algorithm>
#include <unordered_map>

textureManager::~textureManager()
{
    clearTextures();
}

void textureManager::addTexture(textureObject* texture)
{
    textures.push_back(texture);
}

textureObject* textureManager::findTexture(const std::string& name) const
{
    const auto found = std::find_if(textures.begin(), textures.end(),
                                    [&](const textureObject* t) { return t->name == name; });
    return found == textures.end() ? nullptr : *found;
}

void textureManager::removeTexture(const std::string& name)
{
    textureObject* texture = findTexture(name);
    if (!texture) return;
    // Erases by pointer, not by name, so another object of the same name stays listed.
    std::erase(textures, texture);
    delete texture;
}

void textureManager::clearTextures()
{
    // A repeated entry must not be touched: its object is gone. What is reported of it is
    // what was recorded when it was deleted.
    std::unordered_map<const textureObject*, unsigned> deletedNames;
    for (textureObject* texture : textures) {
        if (const auto seen = deletedNames.find(texture); seen != deletedNames.end()) {
            if (seen->second != 0)
                tvk::report() << "textureManager::clearTextures() - WARNING! Cannot delete texture object "
                                 "because texture "
                                 "index: "
                              << seen->second << " was already deleted!";
            continue;
        }
        // Recorded before the delete, while the object can still be read. Views and empty objects
        // record 0, which keeps their repeats out of the log.
        deletedNames[texture] = texture->ownsName ? texture->glName : 0;
        delete texture;
    }
    textures.clear();
}
