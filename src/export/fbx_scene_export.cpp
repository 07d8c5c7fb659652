/*
 * Builds an FBX scene from the character's regions, mesh arrays and baked bone caches, then hands
 * it to the scene writer. The builder adds the mesh and material first; with a root bone it goes
 * on to the skeleton, the skin, the bind pose and the animation stacks, in that order, because
 * later steps look up nodes and clusters made by earlier ones. Bones are matched by name
 * throughout. Mesh points, rest bones and animated bones all pass through the same mirroring and
 * scaling, which keeps them aligned.
 */
#include "export/fbx_scene_export.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/mesh_bone.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "runtime/mesh_bone_export_packet.h"

namespace {

constexpr double kFbxDegrees = 57.29578;
// The three tables run in parallel: entry t of each describes the same texture. These names also
// name the mesh's UV layers, which is how a texture finds its layer.
const char* const kFbxUVSets[] = {"DiffuseUV", "AmbientUV", "EmissiveUV"};
const char* const kFbxTextures[] = {"Diffuse Texture", "Ambient Texture", "Emissive Texture"};
const char* const kFbxMaterialSlots[] = {"DiffuseColor", "AmbientColor", "EmissiveColor"};

// With mirrorX and a scale of 2, (3, 4) becomes (6, -8). Mirroring one axis also reverses the
// triangles' winding; nothing here corrects that, flipOrder is the separate switch for it.
glm::dvec2 placePoint(float x, float y, const fbxExportOptions& o)
{
    glm::dvec2 p(x, y);
    if (o.mirrorY) p.x = -p.x;
    if (o.mirrorX) p.y = -p.y;
    return p * double(o.scale);
}

struct fbxSegment {
    glm::dvec2 start, end;
};

fbxSegment placeSegment(const glm::vec4& start, const glm::vec4& end, const fbxExportOptions& o)
{
    return {placePoint(start.x, start.y, o), placePoint(end.x, end.y, o)};
}

// A point's distance along the segment and across it (left positive). A segment of no length
// has no direction: the x axis stands in, so a collapsed parent cannot make the keys NaN.
glm::dvec2 inSegmentFrame(const fbxSegment& frame, const glm::dvec2& p)
{
    glm::dvec2 u = frame.end - frame.start;
    const double length = glm::length(u);
    u = length > 1e-12 ? u / length : glm::dvec2(1.0, 0.0);
    const glm::dvec2 d = p - frame.start;
    // The origin is the segment's start, not its end. For a parent from (0, 0) to (0, 10), the
    // point (-2, 10) becomes (10, 2): 10 along the parent and 2 to its left.
    return {glm::dot(d, u), glm::dot(d, glm::dvec2(-u.y, u.x))};
}

// The segment expressed in its parent's frame; the root's stays as it is.
fbxSegment toParentFrame(const fbxSegment& bone, const fbxSegment* parent)
{
    if (!parent) return bone;
    // Both ends are converted, so the angle of the result is already the bone's rotation relative
    // to its parent.
    return {inSegmentFrame(*parent, bone.start), inSegmentFrame(*parent, bone.end)};
}

// In degrees from -180 to 180, counter-clockwise from the x axis; a segment of no length gives 0.
double segmentAngle(const fbxSegment& s)
{
    return std::atan2(s.end.y - s.start.y, s.end.x - s.start.x) * kFbxDegrees;
}

fbx::PropertyValue colour(const char* name, double r, double g, double b)
{
    return {name,
            "Color",
            "",
            "A",
            {fbx::Property::float64(r), fbx::Property::float64(g), fbx::Property::float64(b)}};
}

fbx::PropertyValue number(const char* name, double v)
{
    return {name, "Number", "", "A", {fbx::Property::float64(v)}};
}

// Good for one build, which moves the scene out. It keeps references to the composition, arrays
// and options, so they must outlive it.
class fbxSceneBuilder {
public:
    fbxSceneBuilder(meshRenderBoneComposition& composition, const fbxMeshArrays& arrays,
                    const fbxExportOptions& o)
        : composition(composition), arrays(arrays), options(o)
    {
    }

    fbx::Scene build(std::vector<meshBoneExportPacket>& packets)
    {
        scene.name = fbx::kNativeSceneName;
        scene.timeMode = fbx::kTimeMode24;
        meshNode = scene.addNode("meshNode", -1);
        scene.nodes[size_t(meshNode)].kind = fbx::NodeKind::Mesh;
        // Refers to the mesh that addMesh appends next; it has to be the scene's first, since the
        // skin and the bind pose also use index 0.
        scene.nodes[size_t(meshNode)].mesh = 0;
        addMesh();
        addMaterial();
        // Without a root bone the scene is a plain textured mesh and the packets are ignored.
        if (meshBone* root = composition.getRootBone()) {
            bones = root->getAllChildren();
            addSkeleton();
            addSkin();
            addBindPose();
            for (meshBoneExportPacket& packet : packets)
                addStack(packet);
        }
        return std::move(scene);
    }

private:
    void addMesh()
    {
        fbx::Mesh mesh;
        mesh.name = "mesh";
        const int count = std::max(arrays.pointCount, 0);
        const std::vector<meshRenderRegion*>& regions = composition.getRegions();
        // Each point lies on the plane of the last region that holds it.
        std::vector<int> plane(size_t(count), 0);
        for (size_t k = 0; k < regions.size(); ++k)
            for (int i = std::max(regions[k]->getStartPtIndex(), 0);
                 i <= regions[k]->getEndPtIndex() && i < count; ++i)
                plane[size_t(i)] = int(k);
        for (int i = 0; i < count; ++i) {
            const glm::dvec2 p = placePoint(arrays.points[3 * i], arrays.points[3 * i + 1], options);
            // A point in the third region with zDelta 0.5 gets a depth of 1.0. Points that no
            // region holds stay on plane 0.
            mesh.controlPoints.emplace_back(p.x, p.y, double(plane[size_t(i)]) * double(options.zDelta));
        }
        std::vector<int> triangles;
        for (const meshRenderRegion* region : regions)
            for (int i = std::max(region->getStartIndex(), 0);
                 i <= region->getEndIndex() && i < arrays.indexCount; ++i)
                triangles.push_back(arrays.indices[i]);
        // Cuts off an incomplete last triangle, so the loop below can read three at a time: 8
        // indices become 6.
        triangles.resize(triangles.size() - triangles.size() % 3);
        for (size_t t = 0; t < triangles.size(); t += 3) {
            int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            // An index outside the points would make the file unreadable: such a triangle is left out.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            if (options.flipOrder) std::swap(b, c);
            // FBX marks the last corner of a polygon by storing it as -c - 1, so 0, 1, 2 is
            // written as 0, 1, -3. The offset of one lets index 0 be marked as well.
            mesh.polygonVertexIndex.insert(mesh.polygonVertexIndex.end(), {a, b, -c - 1});
        }
        // The layers carry the same UVs under different names, one for each texture. V is flipped,
        // 0.25 becoming 0.75, because FBX counts it from the bottom.
        for (const char* name : kFbxUVSets) {
            fbx::UVLayer layer;
            layer.name = name;
            for (int i = 0; i < count; ++i)
                layer.direct.emplace_back(arrays.uvs[2 * i], 1.0 - double(arrays.uvs[2 * i + 1]));
            // Undoes the end-of-polygon mark, -3 giving 2 again, so that each corner takes the UV
            // of its own point.
            for (int v : mesh.polygonVertexIndex)
                layer.indices.push_back(v < 0 ? -v - 1 : v);
            mesh.uvLayers.push_back(std::move(layer));
        }
        mesh.hasMaterialLayer = true;
        scene.meshes.push_back(std::move(mesh));
    }

    void addMaterial()
    {
        fbx::Material plain;
        plain.name = "plain";
        plain.shadingModel = "Phong";
        plain.properties = {colour("EmissiveColor", 0, 0, 0), colour("AmbientColor", 1, 1, 1),
                            number("AmbientFactor", 1.0),     colour("DiffuseColor", 1, 1, 1),
                            number("DiffuseFactor", 0.0),     number("TransparencyFactor", 0.0),
                            number("ShininessExponent", 0.0), colour("SpecularColor", 1, 1, 1),
                            number("SpecularFactor", 0.0)};
        scene.materials.push_back(std::move(plain));
        // Index 0 is the material just added, the only one in the scene.
        scene.nodes[size_t(meshNode)].materials = {0};
        // The three textures name the same image file and differ in their UV set and material
        // slot.
        for (size_t t = 0; t < 3; ++t)
            scene.textures.push_back(
                {kFbxTextures[t], options.textureName, kFbxUVSets[t], 1.0, 0, kFbxMaterialSlots[t]});
    }

    // Bones come parents first, so each parent's node exists before its children's.
    void addSkeleton()
    {
        for (meshBone* bone : bones) {
            // The first bone is the skeleton's root, so any parent it has is ignored. A bone whose
            // parent has no node also becomes a top node and keeps its world placement.
            meshBone* parent = bone == bones.front() ? nullptr : bone->getParent();
            const auto parentNode = parent ? nodeOf.find(parent->getName()) : nodeOf.end();
            const int parentIndex = parentNode != nodeOf.end() ? parentNode->second : -1;
            const fbxSegment rest =
                placeSegment(bone->getWorldRestStartPt(), bone->getWorldRestEndPt(), options);
            fbxSegment parentRest;
            if (parentIndex >= 0)
                parentRest =
                    placeSegment(parent->getWorldRestStartPt(), parent->getWorldRestEndPt(), options);
            const fbxSegment local = toParentFrame(rest, parentIndex >= 0 ? &parentRest : nullptr);
            const int node = scene.addNode(bone->getName(), parentIndex);
            fbx::Node& n = scene.nodes[size_t(node)];
            n.kind = fbx::NodeKind::Skeleton;
            n.skeletonType = fbx::SkeletonType::LimbNode;
            // For a parent from (0, 0) to (0, 10) and a child from (0, 10) to (-5, 10), the local
            // start is (10, 0) and the angle 90. The bone's length is not stored in the node.
            n.translation = glm::dvec3(local.start, 0.0);
            n.rotation = glm::dvec3(0.0, 0.0, segmentAngle(local));
            nodeOf.emplace(bone->getName(), node);
        }
    }

    void addSkin()
    {
        fbx::Evaluator rest(scene);
        // The matrices must come from the rest pose, not from a clip; no stack has been added at
        // this point either.
        rest.setStack(-1);
        const glm::dmat4 meshGlobal = rest.globalTransform(meshNode, 0);
        fbx::Skin skin;
        for (meshBone* bone : bones) {
            fbx::Cluster cluster;
            cluster.name = bone->getName();
            cluster.link = nodeOf.at(bone->getName());
            for (meshRenderRegion* region : composition.getRegions()) {
                // A region stores a bone's weights by position within the region: with a first
                // point of 10, entry 3 belongs to point 13. Weights from several regions are
                // gathered in the bone's one cluster.
                const auto weights = region->getWeights().find(bone->getName());
                if (weights == region->getWeights().end()) continue;
                const int first = region->getStartPtIndex();
                for (int j = 0; first + j <= region->getEndPtIndex() && size_t(j) < weights->second.size();
                     ++j) {
                    if (first + j < 0 || first + j >= arrays.pointCount) continue;
                    cluster.indices.push_back(first + j);
                    cluster.weights.push_back(weights->second[size_t(j)]);
                }
            }
            // A bone without weights gets no cluster but keeps its node, as its children may
            // depend on it.
            if (cluster.indices.empty()) continue;
            // Both matrices are taken at rest. Together they fix where the mesh sat relative to
            // the bone at binding, which is what readers deform from.
            cluster.transform = meshGlobal;
            cluster.transformLink = rest.globalTransform(cluster.link, 0);
            skin.clusters.push_back(std::move(cluster));
        }
        if (!skin.clusters.empty()) scene.meshes[0].skins.push_back(std::move(skin));
    }

    // Every linked bone with its ancestors first, then the mesh node, each once.
    void addBindPose()
    {
        if (scene.meshes[0].skins.empty()) return;
        std::vector<int> nodes;
        // Climbs from the node to the top, then adds the chain in reverse, leaving out nodes
        // already listed. After root, arm, hand, a second bone under the arm adds just itself.
        auto addWithParents = [&](int node) {
            std::vector<int> chain;
            for (int at = node; at >= 0; at = scene.nodes[size_t(at)].parent)
                chain.push_back(at);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                if (std::find(nodes.begin(), nodes.end(), *it) == nodes.end()) nodes.push_back(*it);
        };
        for (const fbx::Cluster& cluster : scene.meshes[0].skins[0].clusters)
            addWithParents(cluster.link);
        addWithParents(meshNode);
        fbx::Evaluator rest(scene);
        rest.setStack(-1);
        fbx::Pose pose{"meshNode", true, {}};
        for (int node : nodes)
            pose.nodes.emplace_back(node, rest.globalTransform(node, 0));
        scene.poses.push_back(std::move(pose));
    }

    void addStack(meshBoneExportPacket& packet)
    {
        // A range that ends before it starts shrinks to its first frame, so a stack has at least
        // one key on its curves.
        const int start = packet.getStartFrame(),
                  end = std::max(packet.getStartFrame(), packet.getEndFrame());
        fbx::AnimStack stack{packet.getClipName(), ticksAt(start), ticksAt(end), {}};
        fbx::AnimLayer layer{"Base Layer", {}};
        // The angle last written for each bone. It starts empty for each stack, so turns counted
        // in one clip do not carry into the next.
        std::unordered_map<std::string, double> lastAngle;
        std::vector<fbx::AnimCurveNode> rotations, translations;
        for (meshBone* bone : bones) {
            const int node = nodeOf.at(bone->getName());
            // Translation gets no Z curve because the bones move in the plane. Entry b of both
            // lists belongs to bones[b], which the key loop relies on.
            fbx::AnimCurveNode r{"R", node, "Lcl Rotation", {}}, t{"T", node, "Lcl Translation", {}};
            for (auto& curve : r.curves)
                curve.emplace();
            t.curves[0].emplace();
            t.curves[1].emplace();
            rotations.push_back(std::move(r));
            translations.push_back(std::move(t));
        }
        meshBoneCacheManager& cache = packet.getBoneCache();
        // The end frame is included: a range of 0 to 24 writes 25 keys.
        for (int frame = start; frame <= end; ++frame) {
            const int64_t time = ticksAt(frame);
            for (size_t b = 0; b < bones.size(); ++b) {
                meshBone* bone = bones[b];
                const auto [s, e] = cache.interpolateBoneAtTime(bone->getName(), float(frame));
                fbxSegment world = placeSegment(s, e, options);
                // The parent is taken from the scene's nodes, so the keys are relative to the same
                // parent as the rest transforms in addSkeleton.
                const int parentNode = scene.nodes[size_t(nodeOf.at(bone->getName()))].parent;
                if (parentNode >= 0) {
                    const auto [ps, pe] =
                        cache.interpolateBoneAtTime(scene.nodes[size_t(parentNode)].name, float(frame));
                    const fbxSegment parent = placeSegment(ps, pe, options);
                    world = toParentFrame(world, &parent);
                }
                double angle = segmentAngle(world);
                // Brings the angle above 0 and up to 360: -90 becomes 270, and 0 becomes 360.
                if (angle <= 0.0) angle += 360.0;
                // The curve never jumps a whole turn between frames.
                if (const auto last = lastAngle.find(bone->getName()); last != lastAngle.end()) {
                    // Takes the shorter way round from the last key. After 350, an angle of 10
                    // differs by -340, which becomes 20, so 370 is written; exactly half a turn
                    // ends up as +180.
                    double delta = angle - last->second;
                    while (delta >= 180.0)
                        delta -= 360.0;
                    while (delta <= -180.0)
                        delta += 360.0;
                    angle = last->second + delta;
                }
                // The continued angle is stored, not the raw one, so full turns add up over the
                // clip.
                lastAngle[bone->getName()] = angle;
                addKey(*rotations[b].curves[0], time, 0.0);
                addKey(*rotations[b].curves[1], time, 0.0);
                addKey(*rotations[b].curves[2], time, angle);
                addKey(*translations[b].curves[0], time, world.start.x);
                addKey(*translations[b].curves[1], time, world.start.y);
            }
        }
        for (size_t b = 0; b < bones.size(); ++b) {
            layer.curveNodes.push_back(std::move(rotations[b]));
            layer.curveNodes.push_back(std::move(translations[b]));
        }
        stack.layers.push_back(std::move(layer));
        scene.stacks.push_back(std::move(stack));
    }

    // Frame 12 is half a second. The 24 must agree with the time mode set in build, or the clips
    // would play at another speed.
    static int64_t ticksAt(int frame) { return fbx::secondsToTicks(double(frame) / 24.0); }

    // Times, values and interpolations grow together, one entry a key. The first key also becomes
    // the curve's default value. Calls must come in rising time order, as the frame loop makes
    // them.
    static void addKey(fbx::AnimCurve& curve, int64_t time, double value)
    {
        if (curve.times.empty()) curve.defaultValue = value;
        curve.times.push_back(time);
        curve.values.push_back(float(value));
        curve.interpolations.push_back(fbx::AnimCurve::kLinear);
    }

    meshRenderBoneComposition& composition;
    const fbxMeshArrays& arrays;
    const fbxExportOptions& options;
    fbx::Scene scene;
    int meshNode = -1;
    // The root and everything below it, parents before children.
    std::vector<meshBone*> bones;
    // Bone name to index in scene.nodes. addSkeleton fills it for all of bones, so the at()
    // lookups in addSkin and addStack find their entry. For a repeated name the first node stays.
    std::unordered_map<std::string, int> nodeOf;
};

} // namespace

std::string fbxTextureBeside(const std::string& scenePath)
{
    return scenePath + ".png";
}

// Does not check the arrays: when pointCount is above 0, points and uvs must both be set, as
// addMesh reads them for each point.
fbx::Scene buildFbxScene(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                         const fbxMeshArrays& mesh, const fbxExportOptions& options)
{
    return fbxSceneBuilder(composition, mesh, options).build(packets);
}

bool exportFbxScene(std::vector<meshBoneExportPacket>& packets, meshRenderBoneComposition& composition,
                    const fbxMeshArrays& mesh, const fbxExportOptions& options, const std::string& outputPath,
                    std::string& error)
{
    // buildFbxScene accepts a character without bones, but a file export refuses it before
    // anything is built or written.
    if (!composition.getRootBone()) {
        error = "The character has no bones to write.";
        return false;
    }
    // A pointCount of 0 passes, and the skeleton and its clips are then written with an empty
    // mesh.
    if (mesh.pointCount > 0 && (!mesh.points || !mesh.uvs)) {
        error = "The character has no mesh to write.";
        return false;
    }
    return fbx::writeSceneFile(buildFbxScene(packets, composition, mesh, options), outputPath, error,
                               options.textFormat ? fbx::FileLayout::Text : fbx::FileLayout::Binary);
}
