#pragma once

// The objects of an FBX scene as this program writes and reads them: nodes (models) with
// skeleton or mesh attributes, a mesh with UV layers, skins of clusters, poses, materials,
// file textures, and animation stacks of layers of curve nodes and curves. toDocument and
// fromDocument translate between them and the element tree of foundation/fbx_document.h
// (objects and their connections); writeSceneFile and readScene do the whole file (written
// binary or as text, read binary).
//
// fromDocument checks what it links: ids that clash, connections that form a cycle, indices
// outside their arrays and arrays of the wrong length refuse the file with a message. Parts a
// scene may lack (materials, poses, animation) are left empty.
//
// Transforms: a node's local matrix is T · Roff · Rp · Rpre · R · Rpost⁻¹ · Rp⁻¹ · Soff · Sp
// · S · Sp⁻¹, with R composed in the node's rotation order and Rpre, Rpost in XYZ order; a
// global matrix is the parent's global times the local one. Angles are degrees. Matrices are
// column-major with the translation in the fourth column.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "foundation/fbx_document.h"

namespace fbx {

// The name of every scene this program writes, by which its motion player knows them.
constexpr const char* kNativeSceneName = "_TARVICK_FBX_SCENE_";
// Time is counted in ticks of this many to the second.
constexpr int64_t kTicksPerSecond = 46186158000;
// The time mode of 24 frames a second, the one this program writes.
constexpr int kTimeMode24 = 11;
// Frames a second of a stored time mode; 0 for custom and unknown modes.
double framesPerSecond(int timeMode);
int64_t secondsToTicks(double seconds);
double ticksToSeconds(int64_t ticks);

enum class RotationOrder : int { XYZ = 0, XZY = 1, YZX = 2, YXZ = 3, ZXY = 4, ZYX = 5, SphericXYZ = 6 };
// The rotation of Euler angles in degrees applied in the order's sequence (XYZ: X first).
glm::dmat4 eulerRotation(const glm::dvec3& degrees, RotationOrder order);

enum class NodeKind { Null, Skeleton, Mesh };
// Skeleton types as stored: the chain's root, and every bone under it.
enum class SkeletonType { Root, Limb, LimbNode };

struct Node {
    std::string name;
    NodeKind kind = NodeKind::Null;
    SkeletonType skeletonType = SkeletonType::LimbNode;
    // Index of the parent node, -1 under the scene root.
    int parent = -1;
    std::vector<int> children;
    glm::dvec3 translation{0.0}, rotation{0.0}, scaling{1.0};
    glm::dvec3 preRotation{0.0}, postRotation{0.0};
    glm::dvec3 rotationOffset{0.0}, rotationPivot{0.0}, scalingOffset{0.0}, scalingPivot{0.0};
    RotationOrder rotationOrder = RotationOrder::XYZ;
    // Index of the mesh this node carries, or -1.
    int mesh = -1;
    std::vector<int> materials;
};

// Per polygon vertex, an index into `direct`.
struct UVLayer {
    std::string name;
    std::vector<glm::dvec2> direct;
    std::vector<int> indices;
};

struct Cluster {
    std::string name;
    // The bone node the cluster follows.
    int link = -1;
    std::vector<int> indices;
    std::vector<double> weights;
    glm::dmat4 transform{1.0};
    glm::dmat4 transformLink{1.0};
};

struct Skin {
    std::string name;
    std::vector<Cluster> clusters;
};

struct Mesh {
    std::string name;
    std::vector<glm::dvec3> controlPoints;
    // The control points of each polygon in turn; the last of a polygon is stored as -(i + 1).
    std::vector<int> polygonVertexIndex;
    std::vector<UVLayer> uvLayers;
    std::vector<Skin> skins;
    // The mesh's one material layer maps every polygon to material 0.
    bool hasMaterialLayer = false;

    // The polygons as lists of control point indices.
    std::vector<std::vector<int>> polygons() const;
};

// A property of the "Properties70" lists: name, type words and values.
struct PropertyValue {
    std::string name, type, label, flags;
    std::vector<Property> values;
};

struct Material {
    std::string name;
    std::string shadingModel = "phong";
    std::vector<PropertyValue> properties;
};

struct Texture {
    std::string name;
    // Absolute, or relative to the scene file's folder; written as the file name and, relative,
    // as the relative file name (an absolute one by its last part), on the texture and on the
    // video clip linked under it, one clip for all the textures of a file.
    std::string fileName;
    std::string uvSet;
    double alpha = 1.0;
    // The material and its property ("DiffuseColor") the texture feeds, or -1.
    int material = -1;
    std::string materialProperty;
};

struct Pose {
    std::string name;
    bool bindPose = true;
    std::vector<std::pair<int, glm::dmat4>> nodes;
};

// Per key a time, a value and an interpolation: constant, linear or cubic (cubic keys are
// evaluated as linear).
struct AnimCurve {
    enum Interpolation : int { kConstant = 2, kLinear = 4, kCubic = 8 };
    double defaultValue = 0.0;
    std::vector<int64_t> times;
    std::vector<float> values;
    std::vector<int> interpolations;

    // Held before the first key and after the last.
    double evaluate(int64_t time) const;
};

// The animated X, Y and Z of one node property ("Lcl Translation", "Lcl Rotation",
// "Lcl Scaling"); a component without a curve keeps the node's own value.
struct AnimCurveNode {
    std::string name;
    int node = -1;
    std::string property;
    std::array<std::optional<AnimCurve>, 3> curves;
};

struct AnimLayer {
    std::string name;
    std::vector<AnimCurveNode> curveNodes;
};

// A stack read without a time span of its own (or an empty one) spans its keys.
struct AnimStack {
    std::string name;
    int64_t localStart = 0, localStop = 0;
    std::vector<AnimLayer> layers;
};

struct Scene {
    std::string name;
    int timeMode = kTimeMode24;
    std::string creator;
    std::vector<Node> nodes;
    std::vector<Mesh> meshes;
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<Pose> poses;
    std::vector<AnimStack> stacks;

    // Appends a node under parent (-1: the scene root) and gives its index.
    int addNode(const std::string& nodeName, int parentIndex);
    // The first node of that name, or -1.
    int findNode(const std::string& nodeName) const;
};

// Caps a scene read from outside may reach.
struct SceneLimits {
    size_t maxNodes = 1u << 20;
    size_t maxControlPoints = 16u << 20;
    size_t maxKeys = 64u << 20;
};

Document toDocument(const Scene& scene);
bool fromDocument(const Document& document, Scene& scene, std::string& error, const SceneLimits& limits = {});

// The two layouts a scene file is written in.
enum class FileLayout { Binary, Text };

// Replaces the file through a temporary beside it; false, with the reason, when it fails.
bool writeSceneFile(const Scene& scene, const std::string& path, std::string& error,
                    FileLayout layout = FileLayout::Binary);
bool readScene(std::span<const uint8_t> bytes, Scene& scene, std::string& error);

// Poses the scene's nodes at a time of one stack (none: the nodes' own values).
class Evaluator {
public:
    explicit Evaluator(const Scene& scene);
    // -1 for no stack. Curves of every layer of the stack apply, later layers last.
    void setStack(int stack);
    glm::dmat4 localTransform(int node, int64_t time) const;
    // Walks up the parents without recursion; the scene's links hold no cycle. Posing many
    // nodes this way costs each one its depth: globalTransforms is the linear way.
    glm::dmat4 globalTransform(int node, int64_t time) const;
    // Every node's global transform, by node index, each local transform computed once.
    void globalTransforms(int64_t time, std::vector<glm::dmat4>& out) const;

private:
    const Scene& scene;
    // The node indices, parents before children.
    std::vector<int> order;
    // Per node: the curve nodes of the stack for translation, rotation, scaling.
    std::vector<std::array<std::vector<const AnimCurveNode*>, 3>> channels;
};

} // namespace fbx
