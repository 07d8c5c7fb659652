#pragma once

// Marks on the rig canvas's bones for the clip's pose controllers: the bones a controller
// moves are drawn yellow, and those of the controller being edited pulse between yellow and
// dark. Once per drawn frame, main thread. Written in bone_render_component.cpp.

#include <vector>

class boneRenderComponent;

namespace AppSideUtil {

// Advances the pulse by 0.1, then flags and colours each render from the controller sets;
// bones no controller moves keep the plain colour.
void updateControllerBoneHighlights(const std::vector<boneRenderComponent*>& renders);

} // namespace AppSideUtil
