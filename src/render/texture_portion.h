#pragma once

// Named rectangles of a texture in UV units, so that one region of an atlas can be used as a
// texture object of its own, and a holder that keeps them by name. A small library of its own:
// nothing else in the program makes a holder. A holder is used from one thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

class textureObject;

class texturePortion {
public:
    texturePortion() = default;
    texturePortion(const std::string& name, float startU, float endU, float startV, float endV);
    texturePortion(const texturePortion& other) = default;
    texturePortion& operator=(const texturePortion& other) = default;
    virtual ~texturePortion() = default;

    // A texture of the pixels (the uploading constructor's options) showing this rectangle.
    // GL context current.
    std::unique_ptr<textureObject> createTexture(const unsigned char* pixels, int width, int height, bool clamp,
                                                 unsigned internalFormat) const;
    // A view of the other texture's GL texture and size showing this rectangle; it owns
    // nothing and must not outlive the other.
    std::unique_ptr<textureObject> createSharedTexture(const textureObject& other) const;

    std::string name;
    float startU = 0.0f, endU = 0.0f;
    float startV = 0.0f, endV = 0.0f;
    int extra = 0;
};

class texturePortionHolder {
public:
    texturePortionHolder() = default;
    texturePortionHolder(const texturePortionHolder&) = delete;
    texturePortionHolder& operator=(const texturePortionHolder&) = delete;
    virtual ~texturePortionHolder() = default;

    // Keeps a copy under the portion's name, replacing one held under it.
    void addPortion(const texturePortion& portion);
    // Forgets the name; a name not held changes nothing.
    void removePortion(const std::string& name);
    bool hasPortion(const std::string& name) const;
    // Null, after saying so and listing the names held on standard output, for a name not held.
    texturePortion* getPortion(const std::string& name) const;
    // In ascending byte order.
    std::vector<std::string> getPortionNames() const;
    // Three lines per portion, in name order: its name, its U bounds and its V bounds.
    void printPortions() const;

private:
    std::map<std::string, std::unique_ptr<texturePortion>> portions;
};

// Creates the file, or empties it; false when it cannot be opened for writing.
bool createEmptyFile(const std::string& path);
