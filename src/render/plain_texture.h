#pragma once

// A picture file as a texture the way most views show one: by its full path, clamped at the
// edges, rows as stored, uncropped, over the whole texture square. Null when the file cannot
// be read. Needs a current GL context.
//
// The character's picture is never null: a missing or unreadable file gives a flat grey
// stand-in, so the regions still show as plain shapes and no other texture (whatever the GL
// unit held last, the font sheet as often as not) is ever drawn in its place.

#include "render/texture_object.h"

#include <memory>
#include <string>

namespace AppSideUtil {

inline std::unique_ptr<textureObject> loadPlainTexture(const std::string& path)
{
    return loadTextureFromFile(path, "", true, false, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
}

inline std::unique_ptr<textureObject> loadCharacterPicture(const std::string& path)
{
    std::unique_ptr<textureObject> picture = loadPlainTexture(path);
    return picture ? std::move(picture) : makePlainColourTexture(150, 150, 150, 255);
}

} // namespace AppSideUtil
