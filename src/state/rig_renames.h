#pragma once

// Renaming a bone everywhere its name is a key: the bone itself, the weights of the posed
// character's regions and of the editor's packages, and the posed character's baked bone
// frames. Main thread, with the canvas's drawing held off and no bake running.

#include <string>

class meshBone;

namespace AppSideUtil {

void renameBone(meshBone* bone, const std::string& name);

} // namespace AppSideUtil
