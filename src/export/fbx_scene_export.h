#pragma once

// Writes the posed character as one FBX scene: a single textured mesh of all regions, each
// region on its own depth plane (later regions in front); a skeleton with one node per bone;
// a skin with one cluster per weighted bone; a bind pose; and one animation stack per baked
// clip with linear keys of every bone's translation and rotation on every frame of the clip.
// Keys are frames of 24 a second, the rate the scene declares and the motion player reads.
//
// Every bone, the root too, is a limb node: readers that turn a "Root" node into the armature
// object would drop the root's weights. Rotations are keyed on X and Y (held at 0) as well as
// Z, since some readers take a rotation only with its three curves.
//
// Mirroring and scaling of a point: with mirrorY x becomes -x, with mirrorX y becomes -y, then
// every coordinate is scaled (the depth of the planes is not). Any thread; the packets are
// the writer's own copies and the composition is only read.

#include <string>
#include <vector>

#include "foundation/fbx_scene.h"

class meshBoneExportPacket;
class meshRenderBoneComposition;

struct fbxExportOptions {
    float zDelta = 0.0f;
    float scale = 1.0f;
    // Swaps the second and third corner of every triangle, reversing the winding.
    bool flipOrder = false;
    // The text layout instead of the binary one (fewer readers take it).
    bool textFormat = false;
    bool mirrorX = false;
    bool mirrorY = false;
    // The texture as the scene names it: its path from the scene file's folder, so that the
    // two can be moved together (fbxTextureBeside gives the file the exports write).
    std::string textureName;
};

// The texture file an export writes beside the scene at scenePath: "hero.fbx" takes
// "hero.fbx.png" in the same folder.
std::string fbxTextureBeside(const std::string& scenePath);

// The character's shared mesh arrays: three floats a point (x and y used), two UV floats a
// point, three indices a triangle.
struct fbxMeshArrays {
    int indexCount = 0;
    int pointCount = 0;
    const int* indices = nullptr;
    const float* points = nullptr;
    const float* uvs = nullptr;
};

fbx::Scene buildFbxScene(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                         const fbxMeshArrays& mesh, const fbxExportOptions& options);

// False, with the reason in error, when the composition has no root bone or the file cannot
// be written; the file at outputPath is then as it was.
bool exportFbxScene(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                    const fbxMeshArrays& mesh, const fbxExportOptions& options, const std::string& outputPath,
                    std::string& error);
