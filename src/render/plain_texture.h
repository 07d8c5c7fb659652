#pragma once

// A picture file as a texture the way most views show one: by its full path, clamped at the
// edges, rows as stored, uncropped, over the whole texture square. Null when the file cannot
// be read. Needs a current GL context.

#include "render/texture_object.h"

#include <memory>
#include <string>

namespace AppSideUtil {

inline std::unique_ptr<textureObject> loadPlainTexture(const std::string& path)
{
    return loadTextureFromFile(path, "", true, false, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
}

} // namespace AppSideUtil
