#pragma once

// The data of the 3D-to-2D projection tool: a textured, triangulated OBJ mesh, the named
// regions its triangles are painted into, and the camera, light and pose the artist sets
// (the "author set", saved to and restored from a compact JSON file). Also the view maths
// both the painting and the projection use, so that what is drawn, picked and cut out agree:
// the projection and camera matrices, the pick ray, and a region's bounds on the canvas.
// No GL here; the tool module (tools/mesh_project) draws with it. Main thread only.

#include "foundation/polygon_octree.h"

#include <tiny_obj_loader.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace meshProjectUI {

constexpr int kModePose = 0;
constexpr int kModeEdit = 1;
constexpr int kCameraPerspective = 0;
constexpr int kCameraOrthographic = 1;
// The perspective camera's near plane, in the mesh's units.
constexpr float kNearPlane = 1.0f;
// The view shape a camera is fitted to before the view has a size.
constexpr float kDefaultViewAspect = 4.0f / 3.0f;

inline const char* const kMultipleMeshes =
    "Multiple Meshes not supported! Merge into single mesh and material.";
inline const char* const kEmptyAttributes = "Cannot have empty normals, UVs or Points!";
inline const char* const kNotTriangulated = "Mesh is not triangulated, cannot load.";
// A face corner naming a point, normal or UV the file does not have.
inline const char* const kBadCornerIndex =
    "Mesh faces refer to points, normals or UVs the file does not have.";
inline const char* const kAuthorSetUnreadable = "Could not read input file";
// The reader keeps a face's corner count in one byte: a longer face would read as a shorter one.
inline const char* const kFaceTooLong = "A face has more than 255 corners; triangulate the mesh.";

class authorObj;

class meshObj {
public:
    // Reads the author set's mesh file; error is empty when the mesh can be used.
    void load(const authorObj& author);
    bool isValid() const { return error.empty(); }
    // The picture the mesh's material names as its colour (its diffuse map), found beside the
    // mesh; empty when no material names one.
    std::string materialTexturePath(const std::string& meshPath) const;
    int32_t triangleCount() const { return int32_t(cornerIndices.size() / 3); }
    glm::vec3 boundsCentre() const { return glm::vec3(bboxMin + bboxMax) * 0.5f; }
    // (width + height + depth) / 3 of the bounding box.
    float meanExtent() const;

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    glm::vec4 bboxMin{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 bboxMax{0.0f, 0.0f, 0.0f, 1.0f};
    std::string error;
    // 0 … N−1 over the face corners, three per triangle.
    std::vector<uint32_t> cornerIndices;
    // Per corner: 3 floats, 2 floats (v stored as 1 − v), 3 floats.
    std::vector<float> positions, uvs, normals;
    std::unique_ptr<COctTree::cOctree> octree;

private:
    void unroll(const tinyobj::mesh_t& faces);
};

class regionObj {
public:
    // False, changing nothing, when the triangle is already painted in any region.
    bool addTriangle(int32_t triangle, authorObj& author);
    // False, changing nothing, when this region does not hold the triangle.
    bool removeTriangle(int32_t triangle, authorObj& author);

    std::string name;
    std::set<int32_t> triangles;
};

// Minimum x, y, z then maximum x, y, z: x and y in output pixels from the top left, z the
// clip-space depth before division.
using layerBounds = std::array<float, 6>;

class authorObj {
public:
    authorObj();

    void reset();
    // Loads the mesh at path when the file is there (regions emptied when it is not usable,
    // camera fitted to a view of that aspect when asked); otherwise clears the path and checksum
    // and keeps the old mesh.
    void setMesh(const std::string& path, bool fitCam, float viewAspect = kDefaultViewAspect);
    // The camera straight in front of the mesh, far enough back that all of it shows in a view of
    // that width / height and lies past the near plane; the mesh's turn is taken away.
    void fitCamera(float viewAspect = kDefaultViewAspect);
    // False with message set when the file cannot be read, names triangles the mesh does not
    // have, or its mesh is missing or unusable.
    bool readFile(const std::string& path, std::string& message);
    // False when the file could not be written; a previous file then stays.
    bool writeFile(const std::string& path) const;
    void rebuildPaintedSet();
    bool hasValidMesh() const { return mesh && mesh->isValid(); }

    regionObj* findRegion(const std::string& name);
    // Refuses an empty name or one in use.
    bool addRegion(const std::string& name);
    // Refuses a name any region has, its own included.
    bool renameRegion(regionObj* region, const std::string& newName);
    void removeRegion(const std::string& name);
    std::vector<std::string> regionNames() const;
    // The offered name of a new region: region0, region1, …
    std::string nextRegionName() const;

    // Keeps a copy of the region list, at most undoLimit of them, and forgets the redo list.
    void pushUndo();
    // False when there is nothing to go back (or forward) to.
    bool undo();
    bool redo();

    // Turns the mesh about the vertical (a) and horizontal (b) axes through its centre, radians.
    void rotateMesh(float a, float b);

    // The matrices the mesh is seen through in a mode, for a view of that size.
    glm::mat4 projectionMatrix(int mode, int width, int height) const;
    glm::mat4 cameraMatrix() const;
    // 1000 × the bounding box's largest z, kept above the near plane for meshes behind z = 0.
    float farPlane() const;
    // Used in place of a field of view outside (0, 180).
    float usableFieldOfView() const;
    // Left, right, bottom, top of the orthographic box for a view of that size.
    std::array<float, 4> orthoBox(int width, int height) const;
    bool isOrthographic(int mode) const { return mode == kModePose && cam_type == kCameraOrthographic; }

    layerBounds computeLayerBounds(int mode, int width, int height, const regionObj& region) const;

    std::string mesh_filename, texture_filename, normal_texture_filename;
    int32_t mesh_checksum = 0;
    float cam_pfov = 45.0f;
    float cam_oleft = -0.42f, cam_oright = 0.42f, cam_obottom = -1.1f, cam_otop = 0.1f;
    float cam_onear = 0.0f, cam_ofar = 10000.0f;
    int32_t cam_type = kCameraPerspective;
    glm::vec3 cam_pos{0.0f, 0.0f, 20.0f};
    glm::mat4 xform_mesh{1.0f};
    float light_angle_x = 0.0f, light_angle_y = 0.0f;
    float ambient_intensity = 0.5f;
    glm::vec3 specular_color{1.0f};
    float specular_power = 20.0f;
    bool use_lighting = true;
    std::unique_ptr<meshObj> mesh;
    std::list<regionObj> regions;
    regionObj* selected_region = nullptr;
    std::list<std::list<regionObj>> undo_stack, redo_stack;
    std::unordered_set<int32_t> painted_set;
    float paint_radius = 25.0f;
    bool precise_paint = true;
    int32_t undo_limit = 25;

private:
    void restoreSnapshot(std::list<regionObj> snapshot);
};

// The ray through a view pixel (origin top left) in the mesh's own space.
COctTree::cOctLine pickRay(const glm::mat4& inverseMvp, int width, int height, const glm::vec2& position);

struct pickResult {
    // Nearest first.
    std::vector<int32_t> rayHits;
    // Ascending.
    std::vector<int32_t> brushTriangles;
};

// What a press at position reaches in Edit mode's perspective view; with paint and a selected
// region, triangles of other regions are passed through.
pickResult pickTriangles(const authorObj& author, int width, int height, const glm::vec2& position,
                         float brushRadius, bool paint);

// Paints (or erases) at a view position with the selected region; nothing without a valid
// mesh and a selected region.
void paintAt(authorObj& author, int width, int height, const glm::vec2& position, bool erase);

// The projected canvas: the longer side of the view becomes resolution.
glm::ivec2 projectionOutputSize(int viewWidth, int viewHeight, int resolution);

// The region's pixels cut out of an image read back from GL (rows from the bottom), rows from
// the top; size (trunc(max x) − trunc(min x) + 1) × (trunc(max y) − trunc(min y) + 1).
std::vector<uint8_t> cutOutRegion(const std::vector<uint8_t>& readBack, int width, int height,
                                  const layerBounds& bounds, int& outWidth, int& outHeight);

// The regions nearest first by the middle of their depth range.
std::vector<const regionObj*> regionsByDepth(const authorObj& author, int mode, int width, int height);

} // namespace meshProjectUI
