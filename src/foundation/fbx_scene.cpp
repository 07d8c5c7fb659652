/*
 * Translates between a Scene and the element tree of fbx_document.h, and computes node transforms
 * over time. Writing gives each object an id, appends it under Objects and records its links under
 * Connections. Reading goes the other way: it indexes objects by id, indexes links by both ends,
 * then builds nodes, followed by the meshes, materials, poses and stacks that refer to them by
 * index. Failures stop the read and leave the scene empty. Evaluator sorts nodes parents first,
 * binds the curves of one stack and multiplies local transforms down the tree.
 */
#include "foundation/fbx_scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "foundation/file_util.h"

namespace fbx {

namespace {

// Ids count up from here and so stay clear of 0, which stands for the scene root in connections
// and for "no clip" in addMaterials.
constexpr int64_t kFbxFirstId = 1000000;
// Written for the name of the program in the header; any text serves.
constexpr const char* kFbxCreator = "Tarvick FBX writer";

// ---- Building elements ----

Property S(std::string_view v)
{
    return Property::string(v);
}
Property I(int32_t v)
{
    return Property::int32(v);
}
Property L(int64_t v)
{
    return Property::int64(v);
}
Property D(double v)
{
    return Property::float64(v);
}

// "name\0\1Class", the way binary files store an object's name with its class.
std::string objectName(const std::string& name, const char* cls)
{
    // The length is given because a plain "\0\1" literal would be taken for an empty string.
    // plainName undoes this when reading.
    return name + std::string("\0\1", 2) + cls;
}

// Puts four strings before the values, so the first value sits at index 4 of the "P" element. The
// property readers further down count on that position.
void addP(Element& props, const std::string& name, const std::string& type, const std::string& label,
          const std::string& flags, std::vector<Property> values)
{
    std::vector<Property> all{S(name), S(type), S(label), S(flags)};
    for (Property& v : values)
        all.push_back(std::move(v));
    props.add("P", std::move(all));
}

// The three components land at indices 4 to 6, where vectorProperty looks for them.
void addVectorP(Element& props, const std::string& name, const std::string& type, const glm::dvec3& v,
                const std::string& label = "", const std::string& flags = "A")
{
    addP(props, name, type, label, flags, {D(v.x), D(v.y), D(v.z)});
}

// Writes column after column: m[c][r] goes to c * 4 + r, so the translation in column 3 lands at
// 12 to 14. readMatrix reads with the same formula.
std::vector<double> flatten(const glm::dmat4& m)
{
    std::vector<double> out(16);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[size_t(c * 4 + r)] = m[c][r];
    return out;
}

std::vector<int64_t> widen(const std::vector<int>& v)
{
    return std::vector<int64_t>(v.begin(), v.end());
}

// Builds the document of one scene. It is meant for a single build: the ids, node ids and object
// counts are members that go on from where they stand.
class fbxDocumentBuilder {
public:
    explicit fbxDocumentBuilder(const Scene& scene) : scene(scene) {}

    // Nodes come first, because meshes, skins, poses and stacks link to ids from nodeIds. The
    // objects are gathered in a local element and added last, since Definitions stands before them
    // in the file but needs the final counts.
    Document build()
    {
        Document doc;
        doc.version = 7400;
        addHeader(doc);
        addGlobalSettings(doc);
        Element objects{"Objects", {}, {}};
        Element connections{"Connections", {}, {}};
        // Both pointers refer to locals of this function, so the add methods may run only between
        // here and the moves at the end.
        objectsOut = &objects;
        connectionsOut = &connections;
        addNodes();
        addMeshes();
        addMaterials();
        addPoses();
        addStacks();
        addDocuments(doc);
        doc.elements.push_back(Element{"References", {}, {}});
        addDefinitions(doc);
        doc.elements.push_back(std::move(objects));
        doc.elements.push_back(std::move(connections));
        return doc;
    }

private:
    // One counter serves every kind of object, as ids must be unique over the whole file.
    int64_t newId() { return nextId++; }
    // The child comes first, then the parent; 0 as parent means the scene root.
    void connect(int64_t child, int64_t parent) { connectionsOut->add("C", {S("OO"), L(child), L(parent)}); }
    // An "OP" link attaches the child to a named property of the parent, as a texture to a
    // material or a curve to one component.
    void connectProperty(int64_t child, int64_t parent, const std::string& property)
    {
        connectionsOut->add("C", {S("OP"), L(child), L(parent), S(property)});
    }
    // Appends an object and counts it by element name for addDefinitions; skins and clusters both
    // count as "Deformer". The reference may dangle after the next addObject, so an object must be
    // filled before another one is started.
    Element& addObject(const char* element, int64_t id, const std::string& name, const char* cls,
                       const char* sub)
    {
        ++counts[element];
        return objectsOut->add(element, {L(id), S(objectName(name, cls)), S(sub)});
    }

    // Takes FBXVersion from doc.version, so the version has to be set before this runs. The stamps
    // and the file id are constants, not the clock, so they do not differ from one write to the
    // next.
    void addHeader(Document& doc)
    {
        Element header{"FBXHeaderExtension", {}, {}};
        header.add("FBXHeaderVersion", {I(1003)});
        header.add("FBXVersion", {I(int32_t(doc.version))});
        header.add("EncryptionType", {I(0)});
        Element& stamp = header.add("CreationTimeStamp");
        // The first entry is spelt out as a std::pair so that the type of the list can be deduced;
        // the braces after it have no type of their own.
        for (auto [name, value] : {std::pair{"Version", 1000},
                                   {"Year", 2000},
                                   {"Month", 1},
                                   {"Day", 1},
                                   {"Hour", 0},
                                   {"Minute", 0},
                                   {"Second", 0},
                                   {"Millisecond", 0}})
            stamp.add(name, {I(value)});
        header.add("Creator", {S(creator())});
        doc.elements.push_back(std::move(header));
        doc.elements.push_back(Element{"FileId", {Property::raw(std::string(16, '\x2a'))}, {}});
        doc.elements.push_back(Element{"CreationTime", {S("2000-01-01 00:00:00:000")}, {}});
        doc.elements.push_back(Element{"Creator", {S(creator())}, {}});
    }

    std::string creator() const { return scene.creator.empty() ? kFbxCreator : scene.creator; }

    void addGlobalSettings(Document& doc)
    {
        Element settings{"GlobalSettings", {}, {}};
        settings.add("Version", {I(1000)});
        Element& p = settings.add("Properties70");
        for (auto [name, value] : {std::pair{"UpAxis", 1},
                                   {"UpAxisSign", 1},
                                   {"FrontAxis", 2},
                                   {"FrontAxisSign", 1},
                                   {"CoordAxis", 0},
                                   {"CoordAxisSign", 1},
                                   {"OriginalUpAxis", 1},
                                   {"OriginalUpAxisSign", 1}})
            addP(p, name, "int", "Integer", "", {I(value)});
        addP(p, "UnitScaleFactor", "double", "Number", "", {D(1.0)});
        addP(p, "OriginalUnitScaleFactor", "double", "Number", "", {D(1.0)});
        addP(p, "TimeMode", "enum", "", "", {I(scene.timeMode)});
        int64_t start = 0, stop = 0;
        for (size_t i = 0; i < scene.stacks.size(); ++i) {
            // The first stack sets both ends and later ones widen them, so the initial 0 does not
            // count as a time. Stacks of 100 to 200 and 50 to 150 give 50 to 200; without stacks
            // both stay 0.
            start = i == 0 ? scene.stacks[i].localStart : std::min(start, scene.stacks[i].localStart);
            stop = i == 0 ? scene.stacks[i].localStop : std::max(stop, scene.stacks[i].localStop);
        }
        addP(p, "TimeSpanStart", "KTime", "Time", "", {L(start)});
        addP(p, "TimeSpanStop", "KTime", "Time", "", {L(stop)});
        addP(p, "CustomFrameRate", "double", "Number", "", {D(-1.0)});
        doc.elements.push_back(std::move(settings));
    }

    // Takes an id for the document itself, but it is not an object under Objects and is not
    // counted in Definitions.
    void addDocuments(Document& doc)
    {
        Element documents{"Documents", {}, {}};
        documents.add("Count", {I(1)});
        Element& d = documents.add("Document", {L(newId()), S(scene.name), S("Scene")});
        Element& p = d.add("Properties70");
        addP(p, "SourceObject", "object", "", "", {});
        // The first stack is named as the active one, and an empty name is written when there are
        // none.
        addP(p, "ActiveAnimStackName", "KString", "", "",
             {S(scene.stacks.empty() ? "" : scene.stacks[0].name)});
        // The id 0 is the one top-level nodes are connected to in addNodes.
        d.add("RootNode", {L(0)});
        doc.elements.push_back(std::move(documents));
    }

    // Must run after the last addObject, or the counts would fall short. The map is ordered, so
    // the types come out sorted by name.
    void addDefinitions(Document& doc)
    {
        Element definitions{"Definitions", {}, {}};
        definitions.add("Version", {I(100)});
        int total = 0;
        for (const auto& [type, count] : counts)
            total += count;
        definitions.add("Count", {I(total)});
        for (const auto& [type, count] : counts)
            definitions.add("ObjectType", {S(type)}).add("Count", {I(count)});
        doc.elements.push_back(std::move(definitions));
    }

    // Writes a Model for each node, links it to its parent and gives skeleton nodes an attribute
    // object.
    void addNodes()
    {
        nodeIds.resize(scene.nodes.size());
        // Ids are given to all nodes before any is written, because a parent may stand later in
        // the list than its child.
        for (int64_t& id : nodeIds)
            id = newId();
        for (size_t i = 0; i < scene.nodes.size(); ++i) {
            const Node& node = scene.nodes[i];
            const char* sub = node.kind == NodeKind::Mesh ? "Mesh" : "Null";
            if (node.kind == NodeKind::Skeleton)
                sub = node.skeletonType == SkeletonType::Root   ? "Root"
                      : node.skeletonType == SkeletonType::Limb ? "Limb"
                                                                : "LimbNode";
            Element& model = addObject("Model", nodeIds[i], node.name, "Model", sub);
            model.add("Version", {I(232)});
            Element& p = model.add("Properties70");
            addP(p, "RotationOrder", "enum", "", "", {I(int32_t(node.rotationOrder))});
            // The reader takes the two rotations only if RotationActive is nonzero, so flag and
            // values are written together or left out together.
            if (node.preRotation != glm::dvec3(0.0) || node.postRotation != glm::dvec3(0.0)) {
                addP(p, "RotationActive", "bool", "", "", {I(1)});
                addVectorP(p, "PreRotation", "Vector3D", node.preRotation, "Vector", "");
                addVectorP(p, "PostRotation", "Vector3D", node.postRotation, "Vector", "");
            }
            const std::pair<const char*, const glm::dvec3*> pivots[] = {
                {"RotationOffset", &node.rotationOffset},
                {"RotationPivot", &node.rotationPivot},
                {"ScalingOffset", &node.scalingOffset},
                {"ScalingPivot", &node.scalingPivot}};
            // A zero offset or pivot is left out, as readNodes fills in zero for a missing one.
            for (const auto& [name, value] : pivots)
                if (*value != glm::dvec3(0.0)) addVectorP(p, name, "Vector3D", *value, "Vector", "");
            addP(p, "InheritType", "enum", "", "", {I(1)});
            addVectorP(p, "Lcl Translation", "Lcl Translation", node.translation);
            addVectorP(p, "Lcl Rotation", "Lcl Rotation", node.rotation);
            addVectorP(p, "Lcl Scaling", "Lcl Scaling", node.scaling);
            model.add("Shading", {Property::boolean(true)});
            model.add("Culling", {S("CullingOff")});
            // A node without a parent has a negative index and is linked to the root id 0.
            connect(nodeIds[i], node.parent >= 0 ? nodeIds[size_t(node.parent)] : 0);
            if (node.kind == NodeKind::Skeleton) {
                // This addObject may move the Model elements, so neither model nor p is used past
                // this point.
                const int64_t id = newId();
                // Carries the same sub type as the Model; the reader accepts the skeleton mark
                // from either of the two.
                Element& attribute = addObject("NodeAttribute", id, node.name, "NodeAttribute", sub);
                addP(attribute.add("Properties70"), "Size", "double", "Number", "", {D(1.0)});
                attribute.add("TypeFlags", {S("Skeleton")});
                connect(id, nodeIds[i]);
            }
        }
    }

    // Goes by node and not by mesh, so a mesh that two nodes use is written twice, each copy with
    // its own id and skins, and reads back as two meshes.
    void addMeshes()
    {
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            const int meshIndex = scene.nodes[n].mesh;
            // A negative index is a node without a mesh; one beyond the list is passed over in the
            // same way.
            if (meshIndex < 0 || size_t(meshIndex) >= scene.meshes.size()) continue;
            const Mesh& mesh = scene.meshes[size_t(meshIndex)];
            const int64_t id = newId();
            Element& g = addObject("Geometry", id, mesh.name, "Geometry", "Mesh");
            g.add("Properties70");
            g.add("GeometryVersion", {I(124)});
            std::vector<double> points;
            points.reserve(mesh.controlPoints.size() * 3);
            for (const glm::dvec3& v : mesh.controlPoints)
                points.insert(points.end(), {v.x, v.y, v.z});
            g.add("Vertices", {Property::float64Array(std::move(points))});
            // Written as held: the last corner of each polygon is stored as -i - 1, so 0, 1, 2, -4
            // is one quad over points 0 to 3.
            g.add("PolygonVertexIndex", {Property::int32Array(widen(mesh.polygonVertexIndex))});
            for (size_t u = 0; u < mesh.uvLayers.size(); ++u) {
                const UVLayer& layer = mesh.uvLayers[u];
                // The number of the layer element is its position u; the TypedIndex in Layer k
                // below has to name the same number.
                Element& e = g.add("LayerElementUV", {I(int32_t(u))});
                e.add("Version", {I(101)});
                e.add("Name", {S(layer.name)});
                e.add("MappingInformationType", {S("ByPolygonVertex")});
                e.add("ReferenceInformationType", {S("IndexToDirect")});
                std::vector<double> uv;
                for (const glm::dvec2& t : layer.direct)
                    uv.insert(uv.end(), {t.x, t.y});
                e.add("UV", {Property::float64Array(std::move(uv))});
                // One index per polygon corner into the UV pairs, which is what ByPolygonVertex
                // together with IndexToDirect announces.
                e.add("UVIndex", {Property::int32Array(widen(layer.indices))});
            }
            if (mesh.hasMaterialLayer) {
                Element& e = g.add("LayerElementMaterial", {I(0)});
                e.add("Version", {I(101)});
                e.add("Name", {S("plain")});
                // One entry stands for the whole mesh, so the index list holds a single 0 whatever
                // the number of polygons.
                e.add("MappingInformationType", {S("AllSame")});
                e.add("ReferenceInformationType", {S("IndexToDirect")});
                e.add("Materials", {Property::int32Array({0})});
            }
            // Layer k holds the k-th UV set; the first also holds the material.
            const size_t layers = std::max<size_t>(mesh.uvLayers.size(), mesh.hasMaterialLayer ? 1 : 0);
            // Two UV sets and a material make two layers, a material alone makes one, and a mesh
            // with neither has none.
            for (size_t k = 0; k < layers; ++k) {
                Element& layer = g.add("Layer", {I(int32_t(k))});
                layer.add("Version", {I(100)});
                if (k < mesh.uvLayers.size())
                    layer.add("LayerElement").children = {Element{"Type", {S("LayerElementUV")}, {}, false},
                                                          Element{"TypedIndex", {I(int32_t(k))}, {}, false}};
                if (k == 0 && mesh.hasMaterialLayer)
                    layer.add("LayerElement").children = {
                        Element{"Type", {S("LayerElementMaterial")}, {}, false},
                        Element{"TypedIndex", {I(0)}, {}, false}};
            }
            connect(id, nodeIds[n]);
            // Comes last, as it adds more objects and so may leave g dangling.
            addSkins(mesh, id);
        }
    }

    // Links run skin under geometry, cluster under skin and bone node under cluster. readMesh and
    // readSkin follow the same chain downwards.
    void addSkins(const Mesh& mesh, int64_t geometryId)
    {
        for (const Skin& skin : mesh.skins) {
            const int64_t skinId = newId();
            Element& s = addObject("Deformer", skinId, skin.name, "Deformer", "Skin");
            s.add("Version", {I(101)});
            s.add("Link_DeformAcuracy", {D(50.0)});
            connect(skinId, geometryId);
            for (const Cluster& cluster : skin.clusters) {
                const int64_t id = newId();
                // The element name is "Deformer" for skins and clusters alike; the sub type
                // "Cluster" is what readSkin tells them apart by.
                Element& c = addObject("Deformer", id, cluster.name, "SubDeformer", "Cluster");
                c.add("Version", {I(100)});
                c.add("UserData", {S(""), S("")});
                c.add("Indexes", {Property::int32Array(widen(cluster.indices))});
                // Weight i belongs to index i, and a reader here refuses a cluster whose two lists
                // differ in length.
                c.add("Weights", {Property::float64Array(cluster.weights)});
                c.add("Transform", {Property::float64Array(flatten(cluster.transform))});
                c.add("TransformLink", {Property::float64Array(flatten(cluster.transformLink))});
                connect(id, skinId);
                // A cluster with no usable bone is still written, without this link, and reads
                // back with no link.
                if (cluster.link >= 0 && size_t(cluster.link) < nodeIds.size())
                    connect(nodeIds[size_t(cluster.link)], id);
            }
        }
    }

    void addMaterials()
    {
        // Runs parallel to scene.materials and is filled completely before nodes and textures look
        // ids up by material index.
        std::vector<int64_t> materialIds;
        for (const Material& material : scene.materials) {
            materialIds.push_back(newId());
            Element& m = addObject("Material", materialIds.back(), material.name, "Material", "");
            m.add("Version", {I(102)});
            m.add("ShadingModel", {S(material.shadingModel)});
            m.add("MultiLayer", {I(0)});
            Element& p = m.add("Properties70");
            for (const PropertyValue& v : material.properties)
                addP(p, v.name, v.type, v.label, v.flags, v.values);
        }
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            for (int m : scene.nodes[n].materials)
                if (m >= 0 && size_t(m) < materialIds.size()) connect(materialIds[size_t(m)], nodeIds[n]);
        // Textures of one file share the one clip that names it.
        std::map<std::string, int64_t> clipIds;
        for (const Texture& texture : scene.textures) {
            // A name already relative to the scene's folder stands as it is.
            const bool absolute = std::filesystem::path(texture.fileName).is_absolute();
            const std::string relativeName = absolute ? getFileNameFromPath(texture.fileName) : texture.fileName;
            // 0 stands for no clip, which works because newId starts far above it. A texture
            // without a file name keeps it.
            int64_t clipId = 0;
            if (!texture.fileName.empty()) {
                // Puts a 0 in place and tells whether it is new, so a file used by three textures
                // gets one clip from the first and the same id for the other two.
                auto [clip, added] = clipIds.try_emplace(texture.fileName, 0);
                // Has to happen before the Texture object is added below: addClip appends to the
                // same list and could move the element t refers to.
                if (added) clip->second = addClip(texture.fileName, relativeName);
                clipId = clip->second;
            }
            const int64_t id = newId();
            Element& t = addObject("Texture", id, texture.name, "Texture", "");
            t.add("Type", {S("TextureVideoClip")});
            t.add("Version", {I(202)});
            t.add("TextureName", {S(objectName(texture.name, "Texture"))});
            Element& p = t.add("Properties70");
            addP(p, "UVSet", "KString", "", "", {S(texture.uvSet)});
            addP(p, "UseMaterial", "bool", "", "", {I(1)});
            addP(p, "Texture alpha", "Number", "", "A", {D(texture.alpha)});
            // Must be the name under which addClip stored the Video object, so both go through
            // clipName.
            t.add("Media", {S(clipId != 0 ? objectName(clipName(texture.fileName), "Video") : "")});
            t.add("FileName", {S(texture.fileName)});
            t.add("RelativeFilename", {S(relativeName)});
            t.add("ModelUVTranslation", {D(0.0), D(0.0)});
            t.add("ModelUVScaling", {D(1.0), D(1.0)});
            t.add("Texture_Alpha_Source", {S("None")});
            t.add("Cropping", {I(0), I(0), I(0), I(0)});
            // The texture is attached to a named property of the material. One without a valid
            // material is written all the same, with no such link.
            if (texture.material >= 0 && size_t(texture.material) < materialIds.size())
                connectProperty(id, materialIds[size_t(texture.material)], texture.materialProperty);
            if (clipId != 0) connect(clipId, id);
        }
    }

    static std::string clipName(const std::string& fileName) { return getFileNameFromPath(fileName); }

    // The picture file as a video clip object: some readers take a texture's file only from
    // the clip linked under it, never from the texture's own names.
    int64_t addClip(const std::string& fileName, const std::string& relativeName)
    {
        // The caller keeps the id to link the clip under its textures, so this method makes no
        // connection itself.
        const int64_t id = newId();
        Element& v = addObject("Video", id, clipName(fileName), "Video", "Clip");
        v.add("Type", {S("Clip")});
        addP(v.add("Properties70"), "Path", "KString", "XRefUrl", "", {S(fileName)});
        v.add("UseMipMap", {I(0)});
        v.add("Filename", {S(fileName)});
        v.add("RelativeFilename", {S(relativeName)});
        return id;
    }

    void addPoses()
    {
        // A pose is tied to its nodes by the ids inside its PoseNode entries and not by
        // connections, and readPoses looks them up the same way.
        for (const Pose& pose : scene.poses) {
            Element& p =
                addObject("Pose", newId(), pose.name, "Pose", pose.bindPose ? "BindPose" : "RestPose");
            p.add("Type", {S(pose.bindPose ? "BindPose" : "RestPose")});
            p.add("Version", {I(100)});
            p.add("NbPoseNodes", {I(int32_t(pose.nodes.size()))});
            for (const auto& [node, matrix] : pose.nodes) {
                if (node < 0 || size_t(node) >= nodeIds.size()) continue;
                Element& entry = p.add("PoseNode");
                entry.add("Node", {L(nodeIds[size_t(node)])});
                entry.add("Matrix", {Property::float64Array(flatten(matrix))});
            }
        }
    }

    // Writes the keys as parallel lists and links the curve to one component of its curve node,
    // "d|X", "d|Y" or "d|Z".
    void addCurve(const AnimCurve& curve, int64_t curveNodeId, const char* component)
    {
        const int64_t id = newId();
        Element& c = addObject("AnimationCurve", id, "", "AnimCurve", "");
        c.add("Default", {D(curve.defaultValue)});
        c.add("KeyVer", {I(4009)});
        c.add("KeyTime", {Property::int64Array(curve.times)});
        // The curve holds floats while float32Array takes doubles, so the values are widened here
        // and narrowed again by the writer.
        c.add("KeyValueFloat",
              {Property::float32Array(std::vector<double>(curve.values.begin(), curve.values.end()))});
        // Runs of keys with the same interpolation share one attribute entry.
        std::vector<int64_t> flags, refCounts;
        for (size_t k = 0; k < curve.times.size(); ++k) {
            // Keys past the end of interpolations count as linear, the same default
            // AnimCurve::evaluate uses.
            const int flag = k < curve.interpolations.size() ? curve.interpolations[k] : AnimCurve::kLinear;
            // Keys that are linear, linear, constant give two flags, linear and constant, with
            // counts 2 and 1. The counts add up to the number of keys.
            if (!flags.empty() && flags.back() == flag)
                ++refCounts.back();
            else {
                flags.push_back(flag);
                refCounts.push_back(1);
            }
        }
        // Four values for each run, not for each key. This has to stand before flags is moved away
        // on the next line, as its size is needed here.
        c.add("KeyAttrDataFloat", {Property::float32Array(std::vector<double>(flags.size() * 4, 0.0))});
        c.add("KeyAttrFlags", {Property::int32Array(std::move(flags))});
        c.add("KeyAttrRefCount", {Property::int32Array(std::move(refCounts))});
        connectProperty(id, curveNodeId, component);
    }

    // Writes each stack with its layers, their curve nodes and the curves. A curve node gets two
    // links: a plain one to its layer and a property link to the node it moves.
    void addStacks()
    {
        for (const AnimStack& stack : scene.stacks) {
            const int64_t stackId = newId();
            Element& s = addObject("AnimationStack", stackId, stack.name, "AnimStack", "");
            Element& p = s.add("Properties70");
            // The reference span repeats the local one; readStacks takes the span from LocalStart
            // and LocalStop.
            addP(p, "LocalStart", "KTime", "Time", "", {L(stack.localStart)});
            addP(p, "LocalStop", "KTime", "Time", "", {L(stack.localStop)});
            addP(p, "ReferenceStart", "KTime", "Time", "", {L(stack.localStart)});
            addP(p, "ReferenceStop", "KTime", "Time", "", {L(stack.localStop)});
            for (const AnimLayer& layer : stack.layers) {
                const int64_t layerId = newId();
                // The layer has values and no children, so without the flag it would be written
                // without braces.
                addObject("AnimationLayer", layerId, layer.name, "AnimLayer", "").block = true;
                connect(layerId, stackId);
                for (const AnimCurveNode& curveNode : layer.curveNodes) {
                    // A curve node whose target is not in the scene is left out together with its
                    // curves.
                    if (curveNode.node < 0 || size_t(curveNode.node) >= nodeIds.size()) continue;
                    const int64_t id = newId();
                    Element& cn = addObject("AnimationCurveNode", id, curveNode.name, "AnimCurveNode", "");
                    Element& cp = cn.add("Properties70");
                    static constexpr const char* kComponents[] = {"d|X", "d|Y", "d|Z"};
                    for (size_t c = 0; c < 3; ++c) {
                        // A component without a curve is written as 0, and it gets no curve object
                        // below.
                        const double value = curveNode.curves[c] ? curveNode.curves[c]->defaultValue : 0.0;
                        addP(cp, kComponents[c], "Number", "", "A", {D(value)});
                    }
                    connect(id, layerId);
                    connectProperty(id, nodeIds[size_t(curveNode.node)], curveNode.property);
                    // The curves come after the last use of cn and cp, because addCurve adds
                    // objects and may move both.
                    for (size_t c = 0; c < 3; ++c)
                        if (curveNode.curves[c]) addCurve(*curveNode.curves[c], id, kComponents[c]);
                }
            }
        }
    }

    const Scene& scene;
    Element* objectsOut = nullptr;
    Element* connectionsOut = nullptr;
    int64_t nextId = kFbxFirstId;
    // Entry i is the id of scene.nodes[i]. It is filled by addNodes, so the methods that look ids
    // up have to run after it.
    std::vector<int64_t> nodeIds;
    std::map<std::string, int> counts;
};

// ---- Reading elements ----

struct fbxObject {
    // Points into the Document being read, which therefore has to stay alive and unchanged while
    // the reader works.
    const Element* element = nullptr;
    std::string name;
    std::string sub;
    // Index of what the object became in the scene, per kind.
    int index = -1;
};

// name is filled for property links alone. A kind other than "OP" is treated as a plain object
// link.
struct fbxConnection {
    bool property;
    int64_t child, parent;
    std::string name;
};

// Gives "Cube" for "Cube\0\1Model"; a string without the separator comes back whole.
std::string plainName(const std::string& stored)
{
    const size_t cut = stored.find(std::string("\0\1", 2));
    return cut == std::string::npos ? stored : stored.substr(0, cut);
}

// The kind is 'n' for a single number, 's' for a string, 'a' for a float or double array and
// anything else for an integer array. It gives null for a missing element, one without values or
// one of the wrong type, so the result of child() can be passed in unchecked.
const Property* firstValue(const Element* e, char kind)
{
    if (!e || e->values.empty()) return nullptr;
    const Property& p = e->values[0];
    const bool fits = kind == 'n'   ? p.isNumber()
                      : kind == 's' ? p.isString()
                      : kind == 'a' ? p.isNumberArray()
                                    : p.isIntegerArray();
    return fits ? &p : nullptr;
}

// The properties of a "Properties70" child, by name.
std::unordered_map<std::string, const Element*> propertiesOf(const Element& e)
{
    // The pointers lead into the document. emplace does not overwrite, so if a name occurs twice
    // the first entry counts.
    std::unordered_map<std::string, const Element*> out;
    if (const Element* list = e.child("Properties70"))
        for (const Element& p : list->children)
            if (p.name == "P" && !p.values.empty() && p.values[0].isString())
                out.emplace(p.values[0].text, &p);
    return out;
}

// Asks for seven values: the four strings that addP puts first and three components. With fewer
// the fallback is used as a whole, and a component that is not a number reads as 0.
glm::dvec3 vectorProperty(const std::unordered_map<std::string, const Element*>& props, const char* name,
                          glm::dvec3 fallback)
{
    auto it = props.find(name);
    if (it == props.end() || it->second->values.size() < 7) return fallback;
    glm::dvec3 v;
    for (int i = 0; i < 3; ++i)
        v[i] = it->second->values[size_t(4 + i)].asNumber();
    return v;
}

double numberProperty(const std::unordered_map<std::string, const Element*>& props, const char* name,
                      double fallback)
{
    auto it = props.find(name);
    if (it == props.end() || it->second->values.size() < 5) return fallback;
    return it->second->values[4].asNumber();
}

// Stricter than numberProperty: a value stored as a float or double gives the fallback, so enums
// and tick times are not rounded from reals.
int64_t integerProperty(const std::unordered_map<std::string, const Element*>& props, const char* name,
                        int64_t fallback)
{
    auto it = props.find(name);
    if (it == props.end() || it->second->values.size() < 5 || !it->second->values[4].isInteger())
        return fallback;
    return it->second->values[4].integer;
}

bool finite(double v)
{
    return std::isfinite(v);
}

// Rebuilds a Scene from a Document. Objects become known by id first, and each later stage stores
// the index of what it made in the object, so that the stages after it can turn links into
// indices.
class fbxSceneReader {
public:
    fbxSceneReader(const Document& doc, Scene& scene, const SceneLimits& limits)
        : doc(doc), scene(scene), limits(limits)
    {
    }

    // The order is fixed: links are checked against the objects, and meshes, materials, poses and
    // stacks need the node indices set by readNodes. A file without Objects is refused, while one
    // without Connections yields unlinked nodes.
    bool read()
    {
        const Element* objects = top("Objects");
        if (!objects) return fail("the file has no Objects");
        if (!indexObjects(*objects) || !readConnections()) return false;
        readSettings();
        return readNodes() && readMeshes() && readMaterials() && readPoses() && readStacks();
    }

    std::string error;

private:
    // Keeps the first message and gives false, so that it can be returned directly or assigned to
    // an ok flag inside a lambda.
    bool fail(const std::string& what)
    {
        if (error.empty()) error = what;
        return false;
    }

    const Element* top(std::string_view name) const
    {
        for (const Element& e : doc.elements)
            if (e.name == name) return &e;
        return nullptr;
    }

    // An entry without an id, a name and a sub type is passed over, but a zero or repeated id
    // fails the read, because links through it would be ambiguous.
    bool indexObjects(const Element& objects)
    {
        for (const Element& e : objects.children) {
            if (e.values.size() < 3 || !e.values[0].isInteger() || !e.values[1].isString() ||
                !e.values[2].isString())
                continue;
            const int64_t id = e.values[0].integer;
            if (id == 0) return fail("an object \"" + e.name + "\" has the scene root's id 0");
            // The index starts at -1, which means that no stage has made anything from this object
            // yet.
            if (!byId.emplace(id, fbxObject{&e, plainName(e.values[1].text), e.values[2].text, -1}).second)
                return fail("two objects share the id " + std::to_string(id));
            // byId has no order of its own, so the file's order is kept here; nodes, materials,
            // poses and stacks are built in it.
            order.push_back(id);
        }
        return true;
    }

    bool readConnections()
    {
        const Element* list = top("Connections");
        if (!list) return true;
        for (const Element& c : list->children) {
            if (c.name != "C" || c.values.size() < 3 || !c.values[0].isString() || !c.values[1].isInteger() ||
                !c.values[2].isInteger())
                continue;
            fbxConnection link{c.values[0].text == "OP", c.values[1].integer, c.values[2].integer, ""};
            if (link.property && c.values.size() >= 4 && c.values[3].isString()) link.name = c.values[3].text;
            // A link to an unknown object is dropped, not refused. Parent 0 is let through
            // although the root has no object; a child of 0 is dropped, since indexObjects lets no
            // object have that id.
            if (!byId.count(link.child) || (link.parent != 0 && !byId.count(link.parent))) continue;
            const size_t at = connections.size();
            connections.push_back(std::move(link));
            // The tables hold positions and not pointers, because connections may still move as it
            // grows. link has been moved from by now, so the ids are read back from the vector.
            parentsOf[connections[at].child].push_back(at);
            childrenOf[connections[at].parent].push_back(at);
        }
        return true;
    }

    void readSettings()
    {
        if (const Element* settings = top("GlobalSettings")) {
            const auto props = propertiesOf(*settings);
            // Without GlobalSettings the mode stays at the 0 set by fromDocument; with them but no
            // integer TimeMode it becomes kTimeMode24.
            scene.timeMode = int(integerProperty(props, "TimeMode", kTimeMode24));
        }
        if (const Element* documents = top("Documents"))
            if (const Element* d = documents->child("Document"))
                if (d->values.size() >= 2 && d->values[1].isString())
                    scene.name = plainName(d->values[1].text);
        // This is the Creator line at the top of a binary file, which writeText leaves out; the
        // one inside the header block is not read.
        if (const Element* creator = top("Creator"))
            if (const Property* p = firstValue(creator, 's')) scene.creator = p->text;
    }

    // The objects of a kind linked to the given object, as children or as parents.
    template <typename F> void forLinked(int64_t id, bool children, const char* element, F&& each)
    {
        // With children true the objects below id are visited, otherwise those above it. The visit
        // goes in the order the links came in the file, and an object linked twice is visited
        // twice. The callback cannot stop the loop, so callers that want the first match or an
        // early end keep a flag.
        const auto& table = children ? childrenOf : parentsOf;
        auto it = table.find(id);
        if (it == table.end()) return;
        for (size_t at : it->second) {
            const fbxConnection& link = connections[at];
            const int64_t other = children ? link.child : link.parent;
            // The scene root has no entry here, so a link to 0 is not handed to the callback.
            auto found = byId.find(other);
            if (found != byId.end() && found->second.element->name == element)
                each(other, found->second, link);
        }
    }

    static bool isSkeletonType(const std::string& sub)
    {
        return sub == "Root" || sub == "Limb" || sub == "LimbNode";
    }

    // Works in passes over the whole list: make the nodes, find parents and skeleton marks, refuse
    // cycles, then fill the child lists. Each pass needs the one before it to be complete, as a
    // link may lead to a node that stands later in the file.
    bool readNodes()
    {
        for (int64_t id : order) {
            fbxObject& o = byId[id];
            if (o.element->name != "Model") continue;
            if (scene.nodes.size() >= limits.maxNodes)
                return fail("more than " + std::to_string(limits.maxNodes) + " nodes");
            // Set before the node is pushed, so it is the position the node is about to take;
            // nodeIds grows in step.
            o.index = int(scene.nodes.size());
            nodeIds.push_back(id);
            Node node;
            node.name = o.name;
            const auto props = propertiesOf(*o.element);
            node.translation = vectorProperty(props, "Lcl Translation", glm::dvec3(0.0));
            node.rotation = vectorProperty(props, "Lcl Rotation", glm::dvec3(0.0));
            // Scaling falls back to 1 where the other vectors fall back to 0, since a missing
            // entry must leave the node's size alone.
            node.scaling = vectorProperty(props, "Lcl Scaling", glm::dvec3(1.0));
            // Without the flag the two rotations are ignored even if the file gives them; addNodes
            // writes all three together.
            if (integerProperty(props, "RotationActive", 0) != 0) {
                node.preRotation = vectorProperty(props, "PreRotation", glm::dvec3(0.0));
                node.postRotation = vectorProperty(props, "PostRotation", glm::dvec3(0.0));
            }
            node.rotationOffset = vectorProperty(props, "RotationOffset", glm::dvec3(0.0));
            node.rotationPivot = vectorProperty(props, "RotationPivot", glm::dvec3(0.0));
            node.scalingOffset = vectorProperty(props, "ScalingOffset", glm::dvec3(0.0));
            node.scalingPivot = vectorProperty(props, "ScalingPivot", glm::dvec3(0.0));
            const int64_t rotationOrder = integerProperty(props, "RotationOrder", 0);
            // The value comes from the file, so it is held to the range 0 to 6 before the cast and
            // becomes XYZ outside it.
            node.rotationOrder =
                rotationOrder >= 0 && rotationOrder <= 6 ? RotationOrder(rotationOrder) : RotationOrder::XYZ;
            if (isSkeletonType(o.sub)) markSkeleton(node, o.sub);
            scene.nodes.push_back(std::move(node));
        }
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            Node& node = scene.nodes[n];
            forLinked(nodeIds[n], false, "Model",
                      [&](int64_t, const fbxObject& parent, const fbxConnection& link) {
                          // The first plain link to another model wins. A node linked to itself is
                          // ignored here, and property links do not make a parent.
                          if (node.parent < 0 && !link.property && parent.index != int(n))
                              node.parent = parent.index;
                      });
            forLinked(nodeIds[n], true, "NodeAttribute",
                      [&](int64_t, const fbxObject& a, const fbxConnection&) {
                          // Runs after the model's own sub type was applied, so where the two
                          // disagree the attribute decides.
                          if (isSkeletonType(a.sub)) markSkeleton(node, a.sub);
                      });
        }
        // Each node's parents are walked up to one already known to reach the scene root, so
        // a deep chain costs its length once; meeting a node of the walk itself is a cycle.
        enum : uint8_t { kUnseen, kOnWalk, kRooted };
        // In a chain 0, 1, 2 with 2 at the top, the walk from 0 marks all three, and those from 1
        // and 2 stop at once. If 0 and 1 are each other's parent, the walk from 0 meets 0 again
        // while it is still kOnWalk and the read fails. Evaluator::globalTransform goes up until
        // it finds no parent and would not end on a cycle.
        std::vector<uint8_t> state(scene.nodes.size(), kUnseen);
        std::vector<int> walk;
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            walk.clear();
            for (int at = int(n); at >= 0 && state[size_t(at)] != kRooted; at = scene.nodes[size_t(at)].parent) {
                if (state[size_t(at)] == kOnWalk)
                    return fail("the parents of node \"" + scene.nodes[n].name + "\" form a cycle");
                state[size_t(at)] = kOnWalk;
                walk.push_back(at);
            }
            for (int at : walk)
                state[size_t(at)] = kRooted;
        }
        // A child is listed only under the parent it settled on above, so parent and children
        // agree even where a file links a model to two parents. The search keeps a repeated link
        // from listing it twice.
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            // Children in the order their connections come.
            forLinked(nodeIds[n], true, "Model",
                      [&](int64_t, const fbxObject& child, const fbxConnection& link) {
                          if (!link.property && scene.nodes[size_t(child.index)].parent == int(n) &&
                              std::find(scene.nodes[n].children.begin(), scene.nodes[n].children.end(),
                                        child.index) == scene.nodes[n].children.end())
                              scene.nodes[n].children.push_back(child.index);
                      });
        }
        return true;
    }

    // Expects a sub type that isSkeletonType accepts; the last case then stands for "LimbNode".
    static void markSkeleton(Node& node, const std::string& sub)
    {
        node.kind = NodeKind::Skeleton;
        node.skeletonType = sub == "Root"   ? SkeletonType::Root
                            : sub == "Limb" ? SkeletonType::Limb
                                            : SkeletonType::LimbNode;
    }

    // Reaches meshes through the nodes, so a geometry that no node is linked to is not read.
    bool readMeshes()
    {
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            bool ok = true;
            forLinked(nodeIds[n], true, "Geometry", [&](int64_t id, fbxObject& g, const fbxConnection&) {
                // The first mesh geometry of a node counts and further ones are passed over. After
                // a failure the remaining links do nothing, which also leaves the first message in
                // place.
                if (!ok || g.sub != "Mesh" || scene.nodes[n].mesh >= 0) return;
                // A geometry shared by several nodes is read once. Its index is stored in the
                // object itself, which is why the callback takes it as a non-const reference.
                if (g.index < 0) {
                    g.index = int(scene.meshes.size());
                    scene.meshes.emplace_back();
                    // readMesh gets a reference into scene.meshes, so it must not add to that
                    // list.
                    ok = readMesh(id, g, scene.meshes.back());
                }
                scene.nodes[n].mesh = g.index;
                // A skeleton node that carries geometry stays a skeleton; only a Null one changes
                // its kind.
                if (scene.nodes[n].kind == NodeKind::Null) scene.nodes[n].kind = NodeKind::Mesh;
            });
            if (!ok) return false;
        }
        return true;
    }

    // Fills one mesh in the order points, polygons, UV sets, skins: polygon indices, per-point UVs
    // and cluster indices are all checked against what was read before them.
    bool readMesh(int64_t id, const fbxObject& g, Mesh& mesh)
    {
        mesh.name = g.name;
        const std::string where = "mesh \"" + g.name + "\": ";
        const Property* points = firstValue(g.element->child("Vertices"), 'a');
        if (points) {
            if (points->numbers.size() % 3 != 0) return fail(where + "its vertices are not in threes");
            if (points->numbers.size() / 3 > limits.maxControlPoints)
                return fail(where + "too many vertices");
            for (size_t i = 0; i < points->numbers.size(); i += 3)
                mesh.controlPoints.emplace_back(points->numbers[i], points->numbers[i + 1],
                                                points->numbers[i + 2]);
        }
        const int count = int(mesh.controlPoints.size());
        if (const Property* polygons = firstValue(g.element->child("PolygonVertexIndex"), 'i')) {
            for (int64_t v : polygons->integers) {
                // A negative entry closes its polygon and stands for point -v - 1: -1 is point 0
                // and -4 is point 3.
                const int64_t point = v < 0 ? -v - 1 : v;
                if (point >= count)
                    return fail(where + "a polygon names vertex " + std::to_string(point) + " of " +
                                std::to_string(count));
                // Stored in the file's form, sign included, because Mesh::polygons and the builder
                // expect it. The cast to int holds, as the point is below count.
                mesh.polygonVertexIndex.push_back(int(v));
            }
            // An open last polygon would be dropped by Mesh::polygons while its corners still
            // count for the UV sets, so it is refused here.
            if (!mesh.polygonVertexIndex.empty() && mesh.polygonVertexIndex.back() >= 0)
                return fail(where + "its last polygon is not closed");
        }
        const size_t corners = mesh.polygonVertexIndex.size();
        for (const Element& e : g.element->children) {
            if (e.name == "LayerElementUV") {
                UVLayer layer;
                if (!readUVLayer(e, mesh, corners, layer)) return false;
                // readUVLayer leaves the indices empty for a set it cannot use, and such a set is
                // dropped. In a mesh without corners the indices are empty anyway, so there the
                // set is kept.
                if (!layer.indices.empty() || corners == 0) mesh.uvLayers.push_back(std::move(layer));
            } else if (e.name == "LayerElementMaterial") {
                // Only the presence of the layer is kept; its mapping and indices are not read.
                mesh.hasMaterialLayer = true;
            }
        }
        bool ok = true;
        forLinked(id, true, "Deformer", [&](int64_t skinId, const fbxObject& s, const fbxConnection&) {
            if (ok && s.sub == "Skin") ok = readSkin(skinId, s, mesh);
        });
        return ok;
    }

    // Brings the supported mappings to one index per polygon corner. It gives true with empty
    // indices for a set without coordinates or with another mapping, and false for one that
    // contradicts itself.
    bool readUVLayer(const Element& e, const Mesh& mesh, size_t corners, UVLayer& layer)
    {
        const Property* name = firstValue(e.child("Name"), 's');
        layer.name = name ? name->text : "";
        const std::string where = "UV set \"" + layer.name + "\": ";
        const Property* uv = firstValue(e.child("UV"), 'a');
        const Property* mapping = firstValue(e.child("MappingInformationType"), 's');
        const Property* reference = firstValue(e.child("ReferenceInformationType"), 's');
        if (!uv || !mapping) return true;
        if (uv->numbers.size() % 2 != 0) return fail(where + "its coordinates are not in pairs");
        for (size_t i = 0; i + 1 < uv->numbers.size(); i += 2)
            layer.direct.emplace_back(uv->numbers[i], uv->numbers[i + 1]);
        // A missing reference type counts as direct, and any text other than "Direct" as indexed.
        const bool indexed = reference && reference->text != "Direct";
        const Property* index = firstValue(e.child("UVIndex"), 'i');
        if (indexed && !index) return fail(where + "it has no UVIndex");
        const bool byPolygonVertex = mapping->text == "ByPolygonVertex";
        const bool byControlPoint = mapping->text == "ByControlPoint" || mapping->text == "ByVertice";
        if (!byPolygonVertex && !byControlPoint) return true;
        // The number of entries the mapping calls for: one for each corner or one for each control
        // point. The test below requires exactly that many, so entry stays within range in the
        // loop.
        const size_t entries = byPolygonVertex ? corners : mesh.controlPoints.size();
        if ((indexed ? index->integers.size() : layer.direct.size()) != entries)
            return fail(where + "it holds " +
                        std::to_string(indexed ? index->integers.size() : layer.direct.size()) +
                        " entries for " + std::to_string(entries));
        layer.indices.resize(corners);
        for (size_t c = 0; c < corners; ++c) {
            const int v = mesh.polygonVertexIndex[c];
            // For a mapping by control point the corner's point is the entry, so a corner of -4
            // uses entry 3. With direct data the entry is itself the index of the coordinate pair.
            const size_t entry = byPolygonVertex ? c : size_t(v < 0 ? -v - 1 : v);
            const int64_t i = indexed ? index->integers[entry] : int64_t(entry);
            // The index comes from the file and is used later to look into direct, so it is
            // checked here once.
            if (i < 0 || size_t(i) >= layer.direct.size())
                return fail(where + "an index lies outside its coordinates");
            layer.indices[c] = int(i);
        }
        return true;
    }

    // A missing matrix is no failure and leaves m as the caller set it. False means a count other
    // than 16; the caller words the message, as it knows what the matrix belongs to.
    bool readMatrix(const Element* e, glm::dmat4& m)
    {
        const Property* p = firstValue(e, 'a');
        if (!p) return true;
        if (p->numbers.size() != 16) return false;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                m[c][r] = p->numbers[size_t(c * 4 + r)];
        return true;
    }

    // Builds the skin aside and adds it to the mesh only if each of its clusters could be read.
    bool readSkin(int64_t skinId, const fbxObject& s, Mesh& mesh)
    {
        Skin skin;
        skin.name = s.name;
        bool ok = true;
        forLinked(skinId, true, "Deformer", [&](int64_t clusterId, const fbxObject& c, const fbxConnection&) {
            if (!ok || c.sub != "Cluster") return;
            Cluster cluster;
            cluster.name = c.name;
            const std::string where = "cluster \"" + c.name + "\": ";
            const Property* indices = firstValue(c.element->child("Indexes"), 'i');
            const Property* weights = firstValue(c.element->child("Weights"), 'a');
            const size_t n = indices ? indices->integers.size() : 0;
            // Missing lists count as empty, so a cluster with neither is accepted, while one with
            // indices and no weights is refused.
            if (n != (weights ? weights->numbers.size() : 0)) {
                ok = fail(where + "its indexes and weights differ in number");
                return;
            }
            for (size_t i = 0; i < n; ++i) {
                // Needs the control points to be read already, which is why readMesh comes to the
                // skins last. The sign is tested first, as the cast would turn a negative index
                // into a huge one.
                if (indices->integers[i] < 0 || size_t(indices->integers[i]) >= mesh.controlPoints.size()) {
                    ok = fail(where + "it names a vertex the mesh does not have");
                    return;
                }
                cluster.indices.push_back(int(indices->integers[i]));
                cluster.weights.push_back(weights->numbers[i]);
            }
            if (!readMatrix(c.element->child("Transform"), cluster.transform) ||
                !readMatrix(c.element->child("TransformLink"), cluster.transformLink)) {
                ok = fail(where + "a matrix does not hold 16 values");
                return;
            }
            forLinked(clusterId, true, "Model", [&](int64_t, const fbxObject& m, const fbxConnection&) {
                // The first model linked below the cluster is its bone. Its index was set by
                // readNodes.
                if (cluster.link < 0) cluster.link = m.index;
            });
            skin.clusters.push_back(std::move(cluster));
        });
        if (ok) mesh.skins.push_back(std::move(skin));
        return ok;
    }

    // Materials are read in a pass of their own before the textures, because a texture may come
    // first in the file and needs the index of its material.
    bool readMaterials()
    {
        for (int64_t id : order) {
            fbxObject& o = byId[id];
            if (o.element->name != "Material") continue;
            o.index = int(scene.materials.size());
            Material material;
            material.name = o.name;
            // Without a ShadingModel the default of Material stands.
            if (const Property* model = firstValue(o.element->child("ShadingModel"), 's'))
                material.shadingModel = model->text;
            // Goes through the list directly instead of by propertiesOf, which would lose the
            // order and repeated names.
            if (const Element* list = o.element->child("Properties70"))
                for (const Element& p : list->children) {
                    if (p.name != "P" || p.values.size() < 4) continue;
                    // The four leading texts are taken without a type test: a value that is not a
                    // string has an empty text, so it yields an empty field.
                    PropertyValue v{
                        p.values[0].text, p.values[1].text, p.values[2].text, p.values[3].text, {}};
                    v.values.assign(p.values.begin() + 4, p.values.end());
                    material.properties.push_back(std::move(v));
                }
            scene.materials.push_back(std::move(material));
            forLinked(id, false, "Model", [&](int64_t, const fbxObject& m, const fbxConnection&) {
                // Every Model object has an index by now, so it can be used without a test. A
                // material enters the lists of all nodes it is linked to.
                scene.nodes[size_t(m.index)].materials.push_back(o.index);
            });
        }
        for (int64_t id : order) {
            const fbxObject& o = byId[id];
            if (o.element->name != "Texture") continue;
            Texture texture;
            texture.name = o.name;
            if (const Property* file = firstValue(o.element->child("FileName"), 's'))
                texture.fileName = file->text;
            const auto props = propertiesOf(*o.element);
            if (auto it = props.find("UVSet"); it != props.end() && it->second->values.size() >= 5)
                texture.uvSet = it->second->values[4].text;
            texture.alpha = numberProperty(props, "Texture alpha", 1.0);
            // Only a property link says which channel of the material the texture feeds, so plain
            // links are passed over and the first property link counts. A texture without one is
            // kept with no material.
            forLinked(id, false, "Material", [&](int64_t, const fbxObject& m, const fbxConnection& link) {
                if (texture.material < 0 && link.property) {
                    texture.material = m.index;
                    texture.materialProperty = link.name;
                }
            });
            scene.textures.push_back(std::move(texture));
        }
        return true;
    }

    bool readPoses()
    {
        for (int64_t id : order) {
            const fbxObject& o = byId[id];
            if (o.element->name != "Pose") continue;
            Pose pose;
            pose.name = o.name;
            // Any other sub type makes it a pose that is not a bind pose.
            pose.bindPose = o.sub == "BindPose";
            for (const Element& entry : o.element->children) {
                if (entry.name != "PoseNode") continue;
                const Property* node = firstValue(entry.child("Node"), 'n');
                // The 'n' kind also accepts reals, and an id must be an integer to be looked up.
                if (!node || !node->isInteger()) continue;
                auto it = byId.find(node->integer);
                // Entries for unknown ids or for objects that are not models are passed over; the
                // rest of the pose is kept.
                if (it == byId.end() || it->second.index < 0 || it->second.element->name != "Model") continue;
                // Stays the identity if the entry has no matrix, since readMatrix then leaves it
                // alone.
                glm::dmat4 m(1.0);
                if (!readMatrix(entry.child("Matrix"), m))
                    return fail("pose \"" + o.name + "\": a matrix does not hold 16 values");
                pose.nodes.emplace_back(it->second.index, m);
            }
            scene.poses.push_back(std::move(pose));
        }
        return true;
    }

    // Reads one curve and counts its keys against the cap for the whole file. It runs once for
    // each link, so a curve used by two curve nodes is copied and counted twice.
    bool readCurve(const fbxObject& o, AnimCurve& curve)
    {
        // The id can be taken without a test, as indexObjects accepts only objects whose first
        // value is an integer.
        const std::string where = "animation curve " + std::to_string(o.element->values[0].integer) + ": ";
        if (const Property* d = firstValue(o.element->child("Default"), 'n'))
            curve.defaultValue = d->asNumber();
        const Property* times = firstValue(o.element->child("KeyTime"), 'i');
        const Property* values = firstValue(o.element->child("KeyValueFloat"), 'a');
        const size_t n = times ? times->integers.size() : 0;
        if (n != (values ? values->numbers.size() : 0))
            return fail(where + "its key times and values differ in number");
        // Counted before the keys are copied, so a file over the cap is refused before the copy is
        // made.
        keyCount += n;
        if (keyCount > limits.maxKeys)
            return fail("more than " + std::to_string(limits.maxKeys) + " animation keys");
        for (size_t k = 0; k < n; ++k) {
            // AnimCurve::evaluate searches the times by bisection and spanKeys takes the first and
            // last as the extremes, so they must not decrease. Equal times are accepted.
            if (k > 0 && times->integers[k] < times->integers[k - 1])
                return fail(where + "its key times go backwards");
            curve.times.push_back(times->integers[k]);
            curve.values.push_back(float(values->numbers[k]));
        }
        // The attribute flags come in runs; keys the runs do not cover are linear.
        curve.interpolations.assign(n, AnimCurve::kLinear);
        const Property* flags = firstValue(o.element->child("KeyAttrFlags"), 'i');
        const Property* counts = firstValue(o.element->child("KeyAttrRefCount"), 'i');
        if (flags && counts) {
            size_t k = 0;
            // Ends with the shorter of the two lists or once every key has its mode. With four
            // keys and counts 2 and 1, keys 0 and 1 take the first mode, key 2 the second, and key
            // 3 stays linear.
            for (size_t run = 0; run < std::min(flags->integers.size(), counts->integers.size()) && k < n;
                 ++run) {
                const int64_t f = flags->integers[run];
                // Flags may carry other bits, so the mode is found by testing bits; constant is
                // tested first and wins if both are set.
                const int mode = (f & AnimCurve::kConstant) ? AnimCurve::kConstant
                                 : (f & AnimCurve::kCubic)  ? AnimCurve::kCubic
                                                            : AnimCurve::kLinear;
                // The limit on k keeps a count larger than the remaining keys from writing past
                // the list. A negative count covers no keys.
                for (int64_t r = 0; r < counts->integers[run] && k < n; ++r)
                    curve.interpolations[k++] = mode;
            }
        }
        return true;
    }

    // Follows the links down from stack to layer, curve node and curve. The callbacks share one ok
    // flag, as none of them can end the loops around it; after a failure they return at once and
    // the stack is thrown away.
    bool readStacks()
    {
        for (int64_t id : order) {
            const fbxObject& o = byId[id];
            if (o.element->name != "AnimationStack") continue;
            AnimStack stack;
            stack.name = o.name;
            const auto props = propertiesOf(*o.element);
            stack.localStart = integerProperty(props, "LocalStart", 0);
            stack.localStop = integerProperty(props, "LocalStop", 0);
            bool ok = true;
            forLinked(
                id, true, "AnimationLayer", [&](int64_t layerId, const fbxObject& l, const fbxConnection&) {
                    AnimLayer layer;
                    layer.name = l.name;
                    forLinked(layerId, true, "AnimationCurveNode",
                              [&](int64_t cnId, const fbxObject& cn, const fbxConnection&) {
                                  if (!ok) return;
                                  AnimCurveNode curveNode;
                                  curveNode.name = cn.name;
                                  forLinked(cnId, false, "Model",
                                            [&](int64_t, const fbxObject& m, const fbxConnection& link) {
                                                // The property link upwards names both the node and
                                                // what is animated on it. The plain link to the
                                                // layer does not come here, since only models are
                                                // asked for.
                                                if (curveNode.node < 0 && link.property) {
                                                    curveNode.node = m.index;
                                                    curveNode.property = link.name;
                                                }
                                            });
                                  // Without a node there is nothing to move, so the curve node is
                                  // dropped before its curves are read.
                                  if (curveNode.node < 0) return;
                                  forLinked(cnId, true, "AnimationCurve",
                                            [&](int64_t, const fbxObject& c, const fbxConnection& link) {
                                                if (!ok) return;
                                                // The name on the link, not the curve's own name,
                                                // tells the component; addCurve writes the same
                                                // three names.
                                                const int component = link.name == "d|X"   ? 0
                                                                      : link.name == "d|Y" ? 1
                                                                      : link.name == "d|Z" ? 2
                                                                                           : -1;
                                                // A curve linked under another name is passed over,
                                                // and so is a second one for a component already
                                                // filled.
                                                if (component < 0 || curveNode.curves[size_t(component)])
                                                    return;
                                                AnimCurve curve;
                                                ok = readCurve(c, curve);
                                                curveNode.curves[size_t(component)] = std::move(curve);
                                            });
                                  layer.curveNodes.push_back(std::move(curveNode));
                              });
                    stack.layers.push_back(std::move(layer));
                });
            if (!ok) return false;
            // Also catches a stack that lacks both properties, as each of them then reads as 0.
            if (stack.localStart == stack.localStop) spanKeys(stack);
            scene.stacks.push_back(std::move(stack));
        }
        return true;
    }

    // A stack that gives no time span of its own spans its keys.
    static void spanKeys(AnimStack& stack)
    {
        // The first curve with keys sets both ends instead of being compared with the stack's old
        // values. Curves from 10 to 50 and from 5 to 30 give 5 to 50. With no keys at all the span
        // is left as it was.
        bool any = false;
        for (const AnimLayer& layer : stack.layers)
            for (const AnimCurveNode& curveNode : layer.curveNodes)
                for (const auto& curve : curveNode.curves) {
                    if (!curve || curve->times.empty()) continue;
                    // The first and last time are the extremes of a curve, because readCurve has
                    // refused times that go backwards.
                    stack.localStart =
                        any ? std::min(stack.localStart, curve->times.front()) : curve->times.front();
                    stack.localStop =
                        any ? std::max(stack.localStop, curve->times.back()) : curve->times.back();
                    any = true;
                }
    }

    // The objects point into this document, so it has to outlive the reader.
    const Document& doc;
    Scene& scene;
    SceneLimits limits;
    // Nothing is added after indexObjects: the lookups with byId[id] use ids from order, which are
    // all present. So references to its objects stay valid through the later stages.
    std::unordered_map<int64_t, fbxObject> byId;
    std::vector<int64_t> order;
    std::vector<fbxConnection> connections;
    // Positions in connections, keyed by the child's id in parentsOf and by the parent's in
    // childrenOf.
    std::unordered_map<int64_t, std::vector<size_t>> parentsOf, childrenOf;
    // Entry n is the id of the Model that became scene.nodes[n].
    std::vector<int64_t> nodeIds;
    // Runs over the curves of every stack, so the cap holds for the file as a whole.
    size_t keyCount = 0;
};

// The axis is 0, 1 or 2 for x, y or z. The angle comes in degrees, as the scene stores it, while
// glm takes radians.
glm::dmat4 axisRotation(double degrees, int axis)
{
    glm::dvec3 a(0.0);
    a[axis] = 1.0;
    return glm::rotate(glm::dmat4(1.0), glm::radians(degrees), a);
}

glm::dmat4 translation(const glm::dvec3& v)
{
    return glm::translate(glm::dmat4(1.0), v);
}

} // namespace

// Gives 0 for a mode without a rate of its own, so a caller has to test the result before dividing
// by it.
double framesPerSecond(int timeMode)
{
    switch (timeMode) {
    case 0:
        return 30.0; // the format's default
    case 1:
        return 120.0;
    case 2:
        return 100.0;
    case 3:
        return 60.0;
    case 4:
        return 50.0;
    case 5:
        return 48.0;
    case 6:
    case 7:
        return 30.0;
    case 8:
    case 9:
        return 29.97;
    case 10:
        return 25.0;
    case 11:
        return 24.0;
    case 12:
        return 1000.0;
    case 13:
        return 23.976;
    case 15:
        return 96.0;
    case 16:
        return 72.0;
    case 17:
        return 59.94;
    default:
        return 0.0;
    }
}

int64_t secondsToTicks(double seconds)
{
    // Rounds to the nearest tick. Plain truncation could land one tick short when a product comes
    // out just below a whole number.
    return int64_t(std::llround(seconds * double(kTicksPerSecond)));
}

double ticksToSeconds(int64_t ticks)
{
    // A double holds whole numbers exactly up to 2^53, so very large tick counts lose their last
    // digits here.
    return double(ticks) / double(kTicksPerSecond);
}

// The matrices act on column vectors, so the rightmost factor turns first: XYZ gives z * y * x,
// which turns about x, then y, then z. An order without a case of its own is treated as XYZ.
glm::dmat4 eulerRotation(const glm::dvec3& degrees, RotationOrder order)
{
    const glm::dmat4 x = axisRotation(degrees.x, 0), y = axisRotation(degrees.y, 1),
                     z = axisRotation(degrees.z, 2);
    switch (order) {
    case RotationOrder::XZY:
        return y * z * x;
    case RotationOrder::YZX:
        return x * z * y;
    case RotationOrder::YXZ:
        return z * x * y;
    case RotationOrder::ZXY:
        return y * x * z;
    case RotationOrder::ZYX:
        return x * y * z;
    default:
        return z * y * x;
    }
}

// Splits the flat corner list at its negative entries and decodes them: 0, 1, 2, -4 gives one
// polygon 0, 1, 2, 3. Corners after the last closing entry are not returned.
std::vector<std::vector<int>> Mesh::polygons() const
{
    std::vector<std::vector<int>> out;
    std::vector<int> current;
    for (int v : polygonVertexIndex) {
        current.push_back(v < 0 ? -v - 1 : v);
        // exchange hands the finished polygon over and leaves current empty for the next one.
        if (v < 0) out.push_back(std::exchange(current, {}));
    }
    return out;
}

// Holds the first value before the first key and the last value after the last one. Between keys
// it steps for constant mode and is linear otherwise, cubic keys included. It expects sorted times
// and as many values as times.
double AnimCurve::evaluate(int64_t time) const
{
    if (times.empty()) return defaultValue;
    if (time <= times.front()) return values.front();
    if (time >= times.back()) return values.back();
    // upper_bound finds the first key later than time, so the one before it is the last at or
    // before time. The two returns above ensure that both k and k + 1 exist.
    const size_t k = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    const int mode = k < interpolations.size() ? interpolations[k] : kLinear;
    if (mode == kConstant || times[k + 1] == times[k]) return values[k];
    // With keys at 0 and 10 holding 1 and 3, time 5 gives t = 0.5 and the result 2.
    const double t = double(time - times[k]) / double(times[k + 1] - times[k]);
    return double(values[k]) + (double(values[k + 1]) - double(values[k])) * t;
}

// The parent must already be in the list, or its index must be negative for a top-level node.
// Adding nodes through this method keeps parent and children in agreement.
int Scene::addNode(const std::string& nodeName, int parentIndex)
{
    Node node;
    node.name = nodeName;
    node.parent = parentIndex;
    nodes.push_back(std::move(node));
    const int index = int(nodes.size()) - 1;
    // The parent is looked up only after the push, which may have moved the nodes.
    if (parentIndex >= 0) nodes[size_t(parentIndex)].children.push_back(index);
    return index;
}

// Names need not be unique: the first match is given, and -1 if there is none.
int Scene::findNode(const std::string& nodeName) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == nodeName) return int(i);
    return -1;
}

Document toDocument(const Scene& scene)
{
    return fbxDocumentBuilder(scene).build();
}

// The scene is emptied first and again after a failure, so a caller does not see a half-read one.
// error is set only on failure.
bool fromDocument(const Document& document, Scene& scene, std::string& error, const SceneLimits& limits)
{
    scene = Scene{};
    // Stands if the file has no GlobalSettings; framesPerSecond gives 30 for it.
    scene.timeMode = 0;
    fbxSceneReader reader(document, scene, limits);
    if (reader.read()) return true;
    error = reader.error;
    scene = Scene{};
    return false;
}

// The whole file is built in memory before anything is written. error names the path on failure
// and is left alone on success.
bool writeSceneFile(const Scene& scene, const std::string& path, std::string& error, FileLayout layout)
{
    const Document document = toDocument(scene);
    bool written = false;
    if (layout == FileLayout::Text) {
        const std::string text = writeText(document);
        written = writeBytesToFile(path, text.data(), text.size());
    } else {
        written = writeVectorToFile(writeBinary(document), path);
    }
    if (written) return true;
    error = "cannot write \"" + path + "\"";
    return false;
}

bool readScene(std::span<const uint8_t> bytes, Scene& scene, std::string& error)
{
    Document document;
    // Each step fills error itself, and the second does not run after the first has failed. If the
    // bytes are refused, scene keeps what it held, as fromDocument is what empties it.
    return readBinary(bytes, document, error) && fromDocument(document, scene, error);
}

Evaluator::Evaluator(const Scene& scene) : scene(scene), channels(scene.nodes.size())
{
    // Parents before children: each node's unplaced parents are placed first, top down.
    std::vector<uint8_t> placed(scene.nodes.size(), 0);
    // Gathers a node and its unplaced ancestors from the bottom up, and the insert below turns
    // them round. If node 0 has parent 2, the first walk gives 0, 2 and order gets 2, 0; node 2 is
    // then skipped when its turn comes.
    std::vector<int> up;
    order.reserve(scene.nodes.size());
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
        up.clear();
        for (int at = int(n); at >= 0 && !placed[size_t(at)]; at = scene.nodes[size_t(at)].parent) {
            placed[size_t(at)] = 1;
            up.push_back(at);
        }
        order.insert(order.end(), up.rbegin(), up.rend());
    }
}

// Chooses which curves drive the nodes. An index outside the list, such as -1, clears the
// channels, so the nodes keep their own fixed values. The pointers kept here lead into the scene's
// stacks, which must not change while they are in use.
void Evaluator::setStack(int stack)
{
    channels.assign(scene.nodes.size(), {});
    if (stack < 0 || size_t(stack) >= scene.stacks.size()) return;
    for (const AnimLayer& layer : scene.stacks[size_t(stack)].layers)
        for (const AnimCurveNode& curveNode : layer.curveNodes) {
            if (curveNode.node < 0 || size_t(curveNode.node) >= channels.size()) continue;
            // Channels 0, 1 and 2 match the order of trs in localTransform. Curve nodes for other
            // properties are ignored.
            const int channel = curveNode.property == "Lcl Translation" ? 0
                                : curveNode.property == "Lcl Rotation"  ? 1
                                : curveNode.property == "Lcl Scaling"   ? 2
                                                                        : -1;
            if (channel >= 0) channels[size_t(curveNode.node)][size_t(channel)].push_back(&curveNode);
        }
}

// Starts from the node's own translation, rotation and scaling, overwrites the components that
// have a curve and multiplies the parts together. The result is relative to the parent.
glm::dmat4 Evaluator::localTransform(int index, int64_t time) const
{
    const Node& node = scene.nodes[size_t(index)];
    glm::dvec3 trs[3] = {node.translation, node.rotation, node.scaling};
    // Curve nodes are applied in the order of the layers without blending, so where two layers
    // have a curve for the same component the later one wins. A component without a curve keeps
    // the node's own value.
    for (int channel = 0; channel < 3; ++channel)
        for (const AnimCurveNode* curveNode : channels[size_t(index)][size_t(channel)])
            for (int c = 0; c < 3; ++c)
                if (const auto& curve = curveNode->curves[size_t(c)]) trs[channel][c] = curve->evaluate(time);
    // One NaN or infinity would spread through the matrix and from there to the node's whole
    // subtree, so such a component is set to 0.
    for (glm::dvec3& v : trs)
        for (int c = 0; c < 3; ++c)
            if (!finite(v[c])) v[c] = 0.0;
    const glm::dmat4 rotation = eulerRotation(trs[1], node.rotationOrder);
    const glm::dmat4 pre = eulerRotation(node.preRotation, RotationOrder::XYZ);
    // The pre- and post-rotation are taken in XYZ order whatever the node's own order is. The
    // transpose used below is the inverse, as the matrix is a pure rotation.
    const glm::dmat4 post = eulerRotation(node.postRotation, RotationOrder::XYZ);
    // Read from the right: scale about the scaling pivot, add the scaling offset, turn about the
    // rotation pivot, then add the rotation offset and the translation. Each pivot is subtracted
    // before its step and added back after it, so a point on the rotation pivot is not moved by
    // the turn.
    return translation(trs[0]) * translation(node.rotationOffset) * translation(node.rotationPivot) * pre *
           rotation * glm::transpose(post) * translation(-node.rotationPivot) *
           translation(node.scalingOffset) * translation(node.scalingPivot) *
           glm::scale(glm::dmat4(1.0), trs[2]) * translation(-node.scalingPivot);
}

// Fills one matrix per node, at the node's own index. Since order has parents first, a parent's
// matrix is ready when its child needs it, and each local transform is computed once.
void Evaluator::globalTransforms(int64_t time, std::vector<glm::dmat4>& out) const
{
    out.resize(scene.nodes.size());
    for (int index : order) {
        const int parent = scene.nodes[size_t(index)].parent;
        const glm::dmat4 local = localTransform(index, time);
        out[size_t(index)] = parent >= 0 ? out[size_t(parent)] * local : local;
    }
}

// For a single node: multiplies the ancestors' local transforms on from the left, up to the top.
// Calling it for every node computes shared ancestors again each time, which globalTransforms
// avoids.
glm::dmat4 Evaluator::globalTransform(int index, int64_t time) const
{
    glm::dmat4 m = localTransform(index, time);
    for (int at = scene.nodes[size_t(index)].parent; at >= 0; at = scene.nodes[size_t(at)].parent)
        m = localTransform(at, time) * m;
    return m;
}

} // namespace fbx
