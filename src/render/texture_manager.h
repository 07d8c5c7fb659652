#pragma once

// The loaded textures of one engine set (a canvas or a tool module), deleted all at once when
// the set goes away. The manager owns the objects in its list; the same object may be listed
// more than once and is still deleted once. Main thread, with the set's GL context current
// whenever objects are removed.

#include <string>
#include <vector>

class textureObject;

class textureManager {
public:
    textureManager() = default;
    ~textureManager();
    textureManager(const textureManager&) = delete;
    textureManager& operator=(const textureManager&) = delete;

    // Appends; duplicates are allowed.
    void addTexture(textureObject* texture);
    // The first object of that name, or null.
    textureObject* findTexture(const std::string& name) const;
    // Deletes the first object of that name and drops every entry of it, keeping the order
    // of the others; nothing happens when none has the name.
    void removeTexture(const std::string& name);
    // Deletes every object once and empties the list. A repeated entry of an object whose
    // GL texture was made is reported by its texture name.
    void clearTextures();

    const std::vector<textureObject*>& getTextures() const { return textures; }

private:
    std::vector<textureObject*> textures;
};
