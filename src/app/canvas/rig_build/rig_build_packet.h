#pragma once

// One region of the rig-building canvas: the rig's package with the two meshes that show it,
// the picture and the weight overlay above it; and the operations on a list of them that do
// not need the canvas. Main thread, under the canvas's draw lock.

#include <box2d/b2_math.h>

#include <optional>
#include <string>
#include <vector>

class meshTriPackage;
class renderGeneralTrianglesEntity;

namespace AppSideUtil {

struct triPacketData {
    // Owned by the rig.
    meshTriPackage* package = nullptr;
    // Owned by the canvas's render manager.
    renderGeneralTrianglesEntity* render = nullptr;
    renderGeneralTrianglesEntity* weight_render = nullptr;
    float value = 1.0f;
};

// The overlay's colour before any bone is shown on it.
constexpr float kWeightOverlayGrey = 0.1f;
constexpr float kWeightOverlayAlpha = 0.35f;

// Sizes the mesh to the package and fills it with the placed points, indices and UVs.
void fillMeshFromPackage(renderGeneralTrianglesEntity& mesh, const meshTriPackage& package);
// Refills both meshes of the packet; the picture in its shade under the region name filter,
// the overlay grey and hidden.
void refillPacket(triPacketData& packet);

// The region name filter: regions whose names do not hold its text (letters compared without
// regard to case) show dimmed. It lasts until set again; empty, every region matches.
void setRegionNameFilter(const std::string& text);
bool regionNameMatchesFilter(const std::string& name);
// Each packet's picture in its shade: its own value when its name matches or showAll is set,
// else kFilteredOutShade; kDimAllShade for every packet with dimAll.
constexpr float kFilteredOutShade = 0.1f;
constexpr float kDimAllShade = 0.3f;
void applyRegionNameFilter(std::vector<triPacketData>& packets, bool showAll, bool dimAll);

// Remeshes the rig's packages from the engine state's grid (one rig-building undo snapshot
// first) and refills every packet; nothing without a rig or a grid. Says what it did.
std::string syncMeshingToRegions(std::vector<triPacketData>& packets);

struct worldBox {
    b2Vec2 low{0.0f, 0.0f};
    b2Vec2 high{0.0f, 0.0f};
};
// The box around every packet's picture mesh; none without packets that have points.
std::optional<worldBox> triRendersBounds(const std::vector<triPacketData>& packets);

} // namespace AppSideUtil
