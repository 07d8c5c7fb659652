// FBX scenes we write, read back by the importer of an independent library and by our own
// reader; FBX files that library writes, read by ours; and damaged files refused.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "foundation/fbx_scene.h"
#include "foundation/file_util.h"
#include "support/fbx_text_layout.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace {

// Builds one small skinned and animated scene in memory, sends it through the FBX writer, and
// checks the result with Assimp and with our own reader. Assimp's matrices, found by node name and
// tick, are multiplied up the parent chain and compared with what our evaluator gives at the same
// time. The opposite direction starts from a BVH motion that Assimp exports as FBX. For the damage
// tests the same scene is broken either as an element tree before writing or as raw bytes after
// it, and the refusal message is matched by a fragment. Times are given as frames at 24 per second
// and turned into FBX ticks.
int64_t frameTicks(double frame)
{
    return fbx::secondsToTicks(frame / 24.0);
}

// Puts one linear key on each whole frame, so values[0] is at frame 0 and five values end at frame
// 4. The list must not be empty, because the default value is taken from its first entry.
fbx::AnimCurve linearCurve(const std::vector<float>& values)
{
    fbx::AnimCurve curve;
    for (size_t f = 0; f < values.size(); ++f) {
        curve.times.push_back(frameTicks(double(f)));
        curve.values.push_back(values[f]);
        curve.interpolations.push_back(fbx::AnimCurve::kLinear);
    }
    curve.defaultValue = values.front();
    return curve;
}

// A square of two triangles skinned to a three-bone leg, with a material, a texture, a bind
// pose and two stacks; the foot turns in ZYX order after a pre-rotation.
fbx::Scene legScene()
{
    fbx::Scene scene;
    scene.name = "leg";
    // The order of the addNode calls fixes the node indices: meshNode 0, hip 1, knee 2, foot 3.
    // The round-trip test relies on them, for instance when it expects the knee cluster to link to
    // node 2.
    const int meshNode = scene.addNode("meshNode", -1);
    scene.nodes[size_t(meshNode)].kind = fbx::NodeKind::Mesh;
    scene.nodes[size_t(meshNode)].mesh = 0;
    scene.nodes[size_t(meshNode)].materials = {0};
    const int hip = scene.addNode("hip", -1);
    const int knee = scene.addNode("knee", hip);
    const int foot = scene.addNode("foot", knee);
    for (int n : {hip, knee, foot})
        scene.nodes[size_t(n)].kind = fbx::NodeKind::Skeleton;
    scene.nodes[size_t(hip)].skeletonType = fbx::SkeletonType::Root;
    scene.nodes[size_t(hip)].translation = {1, 8, 0};
    scene.nodes[size_t(knee)].translation = {0, -4, 0};
    scene.nodes[size_t(knee)].rotation = {0, 0, 30};
    fbx::Node& f = scene.nodes[size_t(foot)];
    f.translation = {0, -3, 1};
    f.rotation = {5, 20, 40};
    f.preRotation = {10, 0, 0};
    f.rotationOrder = fbx::RotationOrder::ZYX;
    f.scaling = {1, 2, 1};

    fbx::Mesh mesh;
    mesh.name = "mesh";
    mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    // A negative entry closes a polygon and holds the bitwise complement of its last index. Here
    // -3 stands for vertex 2 and -4 for vertex 3, which gives the triangles 0, 1, 2 and 0, 2, 3.
    mesh.polygonVertexIndex = {0, 1, -3, 0, 2, -4};
    for (const char* name : {"DiffuseUV", "AmbientUV", "EmissiveUV"}) {
        // The six indices go with the six polygon corners, not with the four control points, and
        // pick from the four coordinates. The corners of the second triangle therefore take
        // coordinates 0, 2 and 3.
        fbx::UVLayer layer{name, {{0, 1}, {1, 1}, {1, 0}, {0, 0.5}}, {0, 1, 2, 0, 2, 3}};
        mesh.uvLayers.push_back(layer);
    }
    mesh.hasMaterialLayer = true;
    fbx::Skin skin;
    // Together the two clusters give every vertex a total weight of 1: vertex 0 has 0.25 from the
    // hip and 0.75 from the knee, while vertex 2 hangs on the hip alone. The importer test adds
    // these up, so a change to one list needs the matching change in the other.
    skin.clusters.push_back({"hip",
                             hip,
                             {0, 1, 2, 3},
                             {0.25, 0.5, 1.0, 0.75},
                             glm::dmat4(1.0),
                             glm::translate(glm::dmat4(1.0), glm::dvec3(1, 8, 0))});
    // The knee's link matrix is at height 4 because the hip stands at 8 and the knee lies 4 below
    // it. Only the translation is in it; the knee's own turn of 30 degrees is left out.
    skin.clusters.push_back({"knee",
                             knee,
                             {0, 1, 3},
                             {0.75, 0.5, 0.25},
                             glm::dmat4(1.0),
                             glm::translate(glm::dmat4(1.0), glm::dvec3(1, 4, 0))});
    mesh.skins.push_back(skin);
    scene.meshes.push_back(mesh);

    fbx::Material material;
    material.name = "plain";
    material.properties.push_back(
        {"DiffuseColor",
         "Color",
         "",
         "A",
         {fbx::Property::float64(1), fbx::Property::float64(1), fbx::Property::float64(1)}});
    material.properties.push_back({"DiffuseFactor", "Number", "", "A", {fbx::Property::float64(0)}});
    scene.materials.push_back(material);
    scene.textures.push_back({"Diffuse Texture", "/tmp/leg.png", "DiffuseUV", 1.0, 0, "DiffuseColor"});
    scene.poses.push_back({"meshNode", true, {{hip, glm::dmat4(1.0)}, {meshNode, glm::dmat4(1.0)}}});

    // The range ends at frame 4, the last key of the five-value curves below; the importer test
    // expects a duration of 4/24 second from it.
    fbx::AnimStack walk{"walk", 0, frameTicks(4), {}};
    fbx::AnimLayer layer{"Base Layer", {}};
    fbx::AnimCurveNode turn{"R", knee, "Lcl Rotation", {}};
    // Only the Z curve is set. X and Y stay without a curve, so their values must come from the
    // node itself.
    turn.curves[2] = linearCurve({30, 40, 50, 60, 70});
    fbx::AnimCurveNode move{"T", knee, "Lcl Translation", {}};
    // X rises by 0.5 a frame, so a time between keys has a value that differs from both
    // neighbours: 1.25 at frame 2.5.
    move.curves[0] = linearCurve({0, 0.5f, 1, 1.5f, 2});
    move.curves[1] = linearCurve({-4, -4, -3, -3, -2});
    // The round-trip test takes the translation as curve node 1 and walk as stack 0, so the order
    // here and in the stack list matters.
    layer.curveNodes = {turn, move};
    walk.layers.push_back(layer);
    fbx::AnimStack idle{"idle", 0, frameTicks(2), {}};
    fbx::AnimCurveNode sway{"R", hip, "Lcl Rotation", {}};
    sway.curves[2] = linearCurve({0, 10, 0});
    idle.layers.push_back({"Base Layer", {sway}});
    scene.stacks = {walk, idle};
    return scene;
}

// A failed write is recorded but does not stop the caller, which still gets the path and then
// fails when it tries to read the file.
std::string writeScene(const fbx::Scene& scene, const std::string& name)
{
    const std::string path = tvk::test::scratchPath(name).string();
    std::string error;
    EXPECT_TRUE(fbx::writeSceneFile(scene, path, error)) << error;
    return path;
}

// Assimp indexes a matrix by row and then column, glm by column and then row, so the indices are
// swapped while copying. The translation ends up in out[3].
glm::dmat4 toGlm(const aiMatrix4x4& m)
{
    glm::dmat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c][r] = m[r][c];
    return out;
}

void expectMatNear(const glm::dmat4& actual, const glm::dmat4& expected, double tolerance,
                   const std::string& what)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << what << " [" << c << "][" << r << "]";
}

// Gives the first channel with that node name, or null when the animation does not move the node.
const aiNodeAnim* channelOf(const aiAnimation& anim, const std::string& node)
{
    for (unsigned i = 0; i < anim.mNumChannels; ++i)
        if (node == anim.mChannels[i]->mNodeName.C_Str()) return anim.mChannels[i];
    return nullptr;
}

// The key at the tick, or the node's own transform's part when the channel has none there.
template <typename Key> const Key* keyAt(const Key* keys, unsigned count, double tick)
{
    // Nothing is interpolated: a key counts only within a thousandth of a tick, and a time between
    // two keys gives null. Callers must therefore sample at key times, or they silently get the
    // node's rest value.
    for (unsigned k = 0; k < count; ++k)
        if (std::abs(keys[k].mTime - tick) < 1e-3) return &keys[k];
    return nullptr;
}

// The importer's local transform of a node at a tick of an animation.
glm::dmat4 importerLocalAt(const aiAnimation* anim, const aiNode& node, double tick)
{
    // A null animation asks for the rest pose, and a node without a channel keeps its rest
    // transform in an animated pose too.
    const aiNodeAnim* channel = anim ? channelOf(*anim, node.mName.C_Str()) : nullptr;
    if (!channel) return toGlm(node.mTransformation);
    aiVector3D scaling, position;
    aiQuaternion rotation;
    // The rest transform is split first, so that position, rotation and scaling can be replaced
    // one by one, and a part without a key at this tick keeps its rest value.
    node.mTransformation.Decompose(scaling, rotation, position);
    if (const auto* k = keyAt(channel->mPositionKeys, channel->mNumPositionKeys, tick)) position = k->mValue;
    if (const auto* k = keyAt(channel->mRotationKeys, channel->mNumRotationKeys, tick)) rotation = k->mValue;
    if (const auto* k = keyAt(channel->mScalingKeys, channel->mNumScalingKeys, tick)) scaling = k->mValue;
    return toGlm(aiMatrix4x4(scaling, rotation, position));
}

glm::dmat4 importerGlobalAt(const aiAnimation* anim, const aiNode& node, double tick)
{
    glm::dmat4 m = importerLocalAt(anim, node, tick);
    // Parents are multiplied on the left, from the nearest one outwards. The loop ends before the
    // importer's scene root, the one node without a parent, because our scene has no node to match
    // it.
    for (const aiNode* p = node.mParent; p && p->mParent; p = p->mParent)
        m = importerLocalAt(anim, *p, tick) * m;
    return m;
}

const aiAnimation* animationNamed(const aiScene& scene, const std::string& name)
{
    for (unsigned i = 0; i < scene.mNumAnimations; ++i)
        if (name == scene.mAnimations[i]->mName.C_Str()) return scene.mAnimations[i];
    return nullptr;
}

std::vector<std::string> childNames(const aiNode& node)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        names.push_back(node.mChildren[i]->mName.C_Str());
    return names;
}

// Checks structure first and poses last. The poses are compared as global matrices of the foot,
// the end of the chain, so an error in the hip or the knee shows there as well.
TEST(FbxScene, TheImporterReadsHierarchyMeshSkinAndAnimation)
{
    const fbx::Scene ours = legScene();
    const std::string path = writeScene(ours, "leg.fbx");
    Assimp::Importer importer;
    // With pivots preserved, Assimp can split a node into several helper nodes with names of their
    // own. Turning that off keeps one node per joint, which the child lists and the lookups by
    // name depend on.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // Assimp's FBX import makes a separate vertex for each polygon corner, six here. Joining
    // identical ones brings back the four control points that the vertex count and the weight sums
    // expect.
    const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();

    EXPECT_EQ(childNames(*scene->mRootNode), (std::vector<std::string>{"meshNode", "hip"}));
    const aiNode* hip = scene->mRootNode->FindNode("hip");
    EXPECT_EQ(childNames(*hip), std::vector<std::string>{"knee"});
    EXPECT_EQ(childNames(*hip->mChildren[0]), std::vector<std::string>{"foot"});

    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    EXPECT_EQ(mesh.mNumVertices, 4u);
    EXPECT_EQ(mesh.mNumFaces, 2u);
    for (unsigned uv = 0; uv < 3; ++uv)
        EXPECT_TRUE(mesh.HasTextureCoords(uv)) << uv;
    ASSERT_EQ(mesh.mNumBones, 2u);
    // Weights are summed per vertex over both bones. The later check for four entries shows that
    // no vertex was left without a weight, which the sums alone would not reveal.
    std::map<unsigned, double> weightSums;
    std::vector<std::string> bones;
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        bones.push_back(mesh.mBones[b]->mName.C_Str());
        for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
            weightSums[mesh.mBones[b]->mWeights[w].mVertexId] += mesh.mBones[b]->mWeights[w].mWeight;
    }
    EXPECT_EQ(bones, (std::vector<std::string>{"hip", "knee"}));
    ASSERT_EQ(weightSums.size(), 4u);
    for (const auto& [vertex, sum] : weightSums)
        EXPECT_NEAR(sum, 1.0, 1e-6) << vertex;

    // The foot's pre-rotation, rotation order and scaling, unanimated.
    fbx::Evaluator rest(ours);
    // Stack -1 makes the evaluator use the nodes' own values, as the null animation does on the
    // importer's side.
    rest.setStack(-1);
    expectMatNear(importerGlobalAt(nullptr, *scene->mRootNode->FindNode("foot"), 0.0),
                  rest.globalTransform(ours.findNode("foot"), 0), 1e-4, "foot at rest");

    ASSERT_EQ(scene->mNumAnimations, 2u);
    const aiAnimation* walk = animationNamed(*scene, "walk");
    const aiAnimation* idle = animationNamed(*scene, "idle");
    ASSERT_TRUE(walk && idle);
    // Dividing by the tick rate turns the importer's duration into seconds, so the check does not
    // depend on which rate Assimp chose.
    EXPECT_NEAR(walk->mDuration / walk->mTicksPerSecond, 4.0 / 24.0, 1e-6);
    EXPECT_NEAR(idle->mDuration / idle->mTicksPerSecond, 2.0 / 24.0, 1e-6);
    fbx::Evaluator evaluator(ours);
    evaluator.setStack(0);
    const aiNode* foot = scene->mRootNode->FindNode("foot");
    // The foot has no curves in this stack, but its global transform follows the animated knee.
    // Only whole frames are used, because the importer helpers find nothing between keys.
    for (int frame : {0, 2, 3})
        expectMatNear(importerGlobalAt(walk, *foot, frame * walk->mTicksPerSecond / 24.0),
                      evaluator.globalTransform(ours.findNode("foot"), frameTicks(frame)), 1e-4,
                      "foot at frame " + std::to_string(frame));
}

// Most values are compared exactly, not within a tolerance, since a round trip through the binary
// layout is expected to keep them bit for bit. Nodes, clusters and curve nodes are matched by
// index, so their order is part of what is checked.
TEST(FbxScene, OurReaderGivesBackWhatWasWritten)
{
    const fbx::Scene written = legScene();
    const std::vector<unsigned char> bytes = tvk::test::fileVector(writeScene(written, "leg_round.fbx"));
    fbx::Scene read;
    std::string error;
    ASSERT_TRUE(fbx::readScene(bytes, read, error)) << error;

    EXPECT_EQ(read.name, "leg");
    // The scene sets no time mode, so this pins the default that the writer stores.
    EXPECT_EQ(read.timeMode, fbx::kTimeMode24);
    ASSERT_EQ(read.nodes.size(), written.nodes.size());
    for (size_t n = 0; n < read.nodes.size(); ++n) {
        const fbx::Node &a = read.nodes[n], &b = written.nodes[n];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.parent, b.parent) << a.name;
        EXPECT_EQ(a.children, b.children) << a.name;
        EXPECT_EQ(a.kind, b.kind) << a.name;
        EXPECT_EQ(a.translation, b.translation) << a.name;
        EXPECT_EQ(a.rotation, b.rotation) << a.name;
        EXPECT_EQ(a.preRotation, b.preRotation) << a.name;
        EXPECT_EQ(a.rotationOrder, b.rotationOrder) << a.name;
        EXPECT_EQ(a.mesh, b.mesh) << a.name;
    }
    EXPECT_EQ(read.nodes[1].skeletonType, fbx::SkeletonType::Root);

    ASSERT_EQ(read.meshes.size(), 1u);
    const fbx::Mesh &m = read.meshes[0], &w = written.meshes[0];
    EXPECT_EQ(m.controlPoints, w.controlPoints);
    // The closing negative indices are already decoded here, so the last corners read as 2 and 3.
    EXPECT_EQ(m.polygons(), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}}));
    ASSERT_EQ(m.uvLayers.size(), 3u);
    EXPECT_EQ(m.uvLayers[2].name, "EmissiveUV");
    EXPECT_EQ(m.uvLayers[2].direct, w.uvLayers[2].direct);
    EXPECT_EQ(m.uvLayers[2].indices, w.uvLayers[2].indices);
    ASSERT_EQ(m.skins.size(), 1u);
    ASSERT_EQ(m.skins[0].clusters.size(), 2u);
    const fbx::Cluster& knee = m.skins[0].clusters[1];
    EXPECT_EQ(knee.name, "knee");
    EXPECT_EQ(knee.link, 2);
    EXPECT_EQ(knee.indices, w.skins[0].clusters[1].indices);
    EXPECT_EQ(knee.weights, w.skins[0].clusters[1].weights);
    EXPECT_EQ(knee.transformLink, w.skins[0].clusters[1].transformLink);

    ASSERT_EQ(read.materials.size(), 1u);
    EXPECT_EQ(read.nodes[0].materials, std::vector<int>{0});
    ASSERT_EQ(read.textures.size(), 1u);
    EXPECT_EQ(read.textures[0].fileName, "/tmp/leg.png");
    EXPECT_EQ(read.textures[0].uvSet, "DiffuseUV");
    EXPECT_EQ(read.textures[0].materialProperty, "DiffuseColor");
    ASSERT_EQ(read.poses.size(), 1u);
    EXPECT_EQ(read.poses[0].nodes.size(), 2u);

    ASSERT_EQ(read.stacks.size(), 2u);
    EXPECT_EQ(read.stacks[0].name, "walk");
    EXPECT_EQ(read.stacks[0].localStop, frameTicks(4));
    ASSERT_EQ(read.stacks[0].layers.size(), 1u);
    const fbx::AnimCurveNode& move = read.stacks[0].layers[0].curveNodes[1];
    EXPECT_EQ(move.property, "Lcl Translation");
    EXPECT_EQ(move.node, 2);
    // An axis that had no curve must come back without one, not with a constant curve in its
    // place.
    ASSERT_TRUE(move.curves[1] && !move.curves[2]);
    EXPECT_EQ(move.curves[1]->times, written.stacks[0].layers[0].curveNodes[1].curves[1]->times);
    EXPECT_EQ(move.curves[1]->values, written.stacks[0].layers[0].curveNodes[1].curves[1]->values);

    // Curves between keys and the node's own values where no curve is.
    fbx::Evaluator evaluator(read);
    evaluator.setStack(0);
    // At frame 2.5 X lies between 1 and 1.5, Y between two keys of -3, and the turn between 50 and
    // 60 degrees, hence 1.25, -3 and 55 below.
    const glm::dmat4 halfway = evaluator.localTransform(2, frameTicks(2.5));
    EXPECT_NEAR(halfway[3][0], 1.25, 1e-6);
    EXPECT_NEAR(halfway[3][1], -3.0, 1e-6);
    // The first column is the turned X axis, so the angle can be read from its Y and X parts. This
    // holds because the knee turns about Z only and has no scaling.
    EXPECT_NEAR(std::atan2(halfway[0][1], halfway[0][0]) * 180.0 / M_PI, 55.0, 1e-4);
    // Frame 9 is past the last key at frame 4, where the curve holds its final value of 2.
    EXPECT_NEAR(evaluator.localTransform(2, frameTicks(9))[3][0], 2.0, 1e-6);
}

// Each picture file is one video clip linked under every texture of it, naming the file as the
// texture does, in both layouts; our reader still takes the textures alone.
TEST(FbxScene, EachPictureFileIsOneVideoClipUnderEveryTextureOfIt)
{
    // With the two added here there are three textures over two files, so the shared clip and the
    // separate one are both covered.
    fbx::Scene scene = legScene();
    scene.textures.push_back({"Ambient Texture", "/tmp/leg.png", "AmbientUV", 1.0, 0, "AmbientColor"});
    scene.textures.push_back({"Emissive Texture", "skin.png", "EmissiveUV", 1.0, 0, "EmissiveColor"});
    const fbx::Document document = fbx::toDocument(scene);
    using clip = fbxtext::textureClip::clip;
    // The clip is named after the bare file name, while the two path fields keep the texture's
    // spelling, with its folder. For skin.png, which has no folder, the three are the same.
    const clip leg{"Video::leg.png", "Clip", "Clip", "/tmp/leg.png", "/tmp/leg.png", "leg.png"};
    const clip skin{"Video::skin.png", "Clip", "Clip", "skin.png", "skin.png", "skin.png"};
    const auto check = [&](const std::vector<fbxtext::node>& top, const char* layout) {
        SCOPED_TRACE(layout);
        size_t videos = 0;
        const std::vector<fbxtext::textureClip> textures = fbxtext::textureClips(top, &videos);
        // The clips are counted on their own as well, since a duplicate that no texture links to
        // would not appear in the lists below.
        EXPECT_EQ(videos, 2u);
        // Inside the lambda a failed assertion leaves only the lambda, so the other layout is
        // still checked.
        ASSERT_EQ(textures.size(), 3u);
        const std::pair<const char*, clip> wanted[] = {
            {"Texture::Diffuse Texture", leg}, {"Texture::Ambient Texture", leg}, {"Texture::Emissive Texture", skin}};
        for (size_t t = 0; t < 3; ++t) {
            EXPECT_EQ(textures[t].texture, wanted[t].first);
            EXPECT_EQ(textures[t].clips, std::vector<clip>{wanted[t].second}) << wanted[t].first;
        }
    };
    check(fbxtext::nodesOf(document), "binary");
    // The text reader reports a bad layout by throwing. Catching it here turns that into an
    // ordinary failure and lets the read-back below still run.
    try {
        check(fbxtext::reader(fbx::writeText(document)).top(), "text");
    } catch (const std::exception& refused) {
        ADD_FAILURE() << "the text layout: " << refused.what();
    }

    fbx::Scene read;
    std::string error;
    ASSERT_TRUE(fbx::readScene(fbx::writeBinary(document), read, error)) << error;
    ASSERT_EQ(read.textures.size(), 3u);
    for (size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(read.textures[t].name, scene.textures[t].name);
        EXPECT_EQ(read.textures[t].fileName, scene.textures[t].fileName);
        EXPECT_EQ(read.textures[t].materialProperty, scene.textures[t].materialProperty);
    }
}

// The importer's local transforms from a node up to the first ancestor our scene lacks.
glm::dmat4 importerChainAt(const aiAnimation* anim, const aiNode& node, double tick, const fbx::Scene& ours)
{
    glm::dmat4 m = importerLocalAt(anim, node, tick);
    // findNode gives a negative index for a name our scene lacks. Stopping there makes both chains
    // start at the same ancestor, so the folded root joint does not count on one side only.
    for (const aiNode* p = node.mParent; p && ours.findNode(p->mName.C_Str()) >= 0; p = p->mParent)
        m = importerLocalAt(anim, *p, tick) * m;
    return m;
}

// The joints of a BVH fixture, passed through the importer library's FBX writer, posed by our
// reader as that library poses the motion it wrote. That writer folds the root joint into the
// scene root and stores key k at k seconds; the library's own FBX reader refuses the file, so
// the motion it wrote is the reference, key for key.
TEST(FbxScene, OurReaderAgreesWithTheImporterOnAnFbxItWrote)
{
    Assimp::Importer bvhImporter;
    const aiScene* motion = bvhImporter.ReadFile(tvk::test::dataPath("capture/orders.bvh").string(), 0);
    ASSERT_NE(motion, nullptr) << bvhImporter.GetErrorString();
    ASSERT_EQ(motion->mNumAnimations, 1u);
    Assimp::Exporter exporter;
    const std::string path = tvk::test::scratchPath("orders_from_importer.fbx").string();
    ASSERT_EQ(exporter.Export(motion, "fbx", path), AI_SUCCESS) << exporter.GetErrorString();

    fbx::Scene ours;
    std::string error;
    ASSERT_TRUE(fbx::readScene(tvk::test::fileVector(path), ours, error)) << error;
    ASSERT_EQ(ours.stacks.size(), 1u);
    fbx::Evaluator evaluator(ours);
    evaluator.setStack(0);
    const aiAnimation* anim = motion->mAnimations[0];
    std::vector<std::string> joints;
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim& channel = *anim->mChannels[c];
        const int node = ours.findNode(channel.mNodeName.C_Str());
        // A joint that was folded away has no node of its own to compare. The list of names
        // checked at the end makes sure that skipping does not quietly empty the test.
        if (node < 0) continue;
        joints.push_back(channel.mNodeName.C_Str());
        const fbx::AnimCurveNode* rotation = nullptr;
        for (const fbx::AnimCurveNode& curveNode : ours.stacks[0].layers[0].curveNodes)
            if (curveNode.node == node && curveNode.property == "Lcl Rotation") rotation = &curveNode;
        ASSERT_TRUE(rotation && rotation->curves[0]) << joints.back();
        const std::vector<int64_t>& times = rotation->curves[0]->times;
        // The equal key count lets one index serve both sides. The loop below reads up to key 3,
        // so the fixture needs at least four keys per joint.
        ASSERT_EQ(times.size(), channel.mNumRotationKeys) << joints.back();
        // The stack's range comes from its keys when the file gives none.
        EXPECT_EQ(ours.stacks[0].localStop, times.back());
        const aiNode* theirs = motion->mRootNode->FindNode(channel.mNodeName);
        for (unsigned key : {0u, 1u, 3u}) {
            // Key times are compared as plain numbers, the importer's ticks against our seconds,
            // because the exporter writes one tick as one second.
            EXPECT_NEAR(fbx::ticksToSeconds(times[key]), channel.mRotationKeys[key].mTime, 1e-9);
            expectMatNear(evaluator.globalTransform(node, times[key]),
                          importerChainAt(anim, *theirs, channel.mRotationKeys[key].mTime, ours), 1e-3,
                          joints.back() + " at key " + std::to_string(key));
        }
    }
    // The frame range is the motion's, its first key to its last.
    EXPECT_EQ(ours.stacks[0].localStart, 0);
    EXPECT_NEAR(fbx::ticksToSeconds(ours.stacks[0].localStop), anim->mDuration, 1e-9);
    EXPECT_EQ(joints, (std::vector<std::string>{"Spine", "Neck", "LeftUpLeg", "LeftLeg"}));
}

// ---- Damaged files ----

std::vector<uint8_t> legBytes()
{
    return fbx::writeBinary(fbx::toDocument(legScene()));
}

// Searches depth first, testing an element before its children, and returns the first match or
// null. When a name occurs more than once, as Weights does, the edits reach the first one written.
// The pointer goes into the list itself and may dangle once elements are added to it.
fbx::Element* findElement(std::vector<fbx::Element>& list, const std::string& name)
{
    for (fbx::Element& e : list) {
        if (e.name == name) return &e;
        if (fbx::Element* inner = findElement(e.children, name)) return inner;
    }
    return nullptr;
}

// Returns the reader's message after checking that the read failed and that no half-read nodes
// were left in the scene.
std::string refusal(const std::vector<uint8_t>& bytes)
{
    fbx::Scene scene;
    std::string error;
    EXPECT_FALSE(fbx::readScene(bytes, scene, error));
    EXPECT_TRUE(scene.nodes.empty());
    return error;
}

// The damage is done in the element tree and the file is written afterwards, so lengths and
// offsets fit the edited content and the reader gets as far as the fault under test.
std::string refusalOfEdited(const std::function<void(fbx::Document&)>& edit)
{
    fbx::Document doc = fbx::toDocument(legScene());
    edit(doc);
    return refusal(fbx::writeBinary(doc));
}

TEST(FbxScene, RefusesCutFilesAtEveryLength)
{
    const std::vector<uint8_t> whole = legBytes();
    // Cut inside the header, inside the first elements and near the end of the objects.
    for (size_t length :
         {size_t(0), size_t(10), size_t(26), size_t(40), size_t(300), whole.size() / 2, whole.size() - 400}) {
        // Lengths 0, 10 and 26 fall inside the 27-byte file header. The last one needs a file of
        // more than 400 bytes, or the subtraction would wrap round.
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(refusal(cut).empty()) << length;
    }
}

TEST(FbxScene, RefusesDamagedAndHostileContent)
{
    struct damage {
        const char* what;
        std::function<void(fbx::Document&)> edit;
        const char* message;
    };
    // Each row breaks one thing and names a fragment of the message it must cause, so a refusal
    // for some other reason fails the test. Dropping one UV index, for example, leaves five for
    // six polygon corners.
    const damage cases[] = {
        {"UV indices of the wrong length",
         [](fbx::Document& d) { findElement(d.elements, "UVIndex")->values[0].integers.pop_back(); },
         "entries for 6"},
        {"a polygon naming a missing vertex",
         [](fbx::Document& d) { findElement(d.elements, "PolygonVertexIndex")->values[0].integers[1] = 40; },
         "names vertex 40"},
        {"a cluster naming a missing vertex",
         [](fbx::Document& d) { findElement(d.elements, "Indexes")->values[0].integers[0] = 9; },
         "does not have"},
        {"cluster weights fewer than indexes",
         [](fbx::Document& d) { findElement(d.elements, "Weights")->values[0].numbers.pop_back(); },
         "differ in number"},
        {"key times going backwards",
         [](fbx::Document& d) { findElement(d.elements, "KeyTime")->values[0].integers[2] = -5; },
         "go backwards"},
        {"a matrix of 15 values",
         [](fbx::Document& d) { findElement(d.elements, "TransformLink")->values[0].numbers.pop_back(); },
         "16 values"},
        {"two objects with one id",
         [](fbx::Document& d) {
             fbx::Element* objects = findElement(d.elements, "Objects");
             // The first value of an object is its id, so copying it makes the second object claim
             // the id of the first.
             objects->children[1].values[0] = objects->children[0].values[0];
         },
         "share the id"},
        {"parents in a cycle",
         [](fbx::Document& d) {
             // The hip hangs under the foot, which hangs under the knee, under the hip.
             for (fbx::Element& c : findElement(d.elements, "Connections")->children)
                 if (c.values[1].integer == 1000001 && c.values[2].integer == 0)
                     c.values[2].integer = 1000003;
         },
         "form a cycle"},
        {"elements nested 100 deep",
         [](fbx::Document& d) {
             // The pointer moves to the element just added on every pass, so the hundred elements
             // form one chain and not a hundred siblings.
             fbx::Element* at = &d.elements.back();
             for (int i = 0; i < 100; ++i)
                 at = &at->add("Deeper", {fbx::Property::int32(i)});
         },
         "nest deeper"},
        {"no objects", [](fbx::Document& d) { findElement(d.elements, "Objects")->name = "Stuff"; },
         "no Objects"},
    };
    for (const damage& c : cases)
        EXPECT_NE(refusalOfEdited(c.edit).find(c.message), std::string::npos) << c.what;
}

// Patches the first array of the given type letter after the named element.
void patchArrayHeader(std::vector<uint8_t>& bytes, const std::string& element, uint32_t count,
                      uint32_t encoding, uint32_t stored)
{
    // Finds the first place in the raw bytes where the name occurs, so a name that is also part of
    // an earlier string would lead to the wrong spot.
    auto it = std::search(bytes.begin(), bytes.end(), element.begin(), element.end());
    ASSERT_NE(it, bytes.end());
    // The name is followed by one byte for the type letter and then by three 32-bit fields: the
    // value count, the encoding and the stored byte length. They are copied with memcpy because
    // the offset need not be aligned.
    const size_t at = size_t(it - bytes.begin()) + element.size() + 1;
    std::memcpy(&bytes[at], &count, 4);
    std::memcpy(&bytes[at + 4], &encoding, 4);
    std::memcpy(&bytes[at + 8], &stored, 4);
}

TEST(FbxScene, RefusesLyingArraysAndOtherFiles)
{
    std::vector<uint8_t> bytes = legBytes();
    // The vertices claim two billion doubles: past the cap, before anything is allocated.
    patchArrayHeader(bytes, "Vertices", 0x7fffffffu, 1, 4);
    EXPECT_NE(refusal(bytes).find("MiB"), std::string::npos);
    // Within the cap, but more than four compressed bytes could ever inflate to.
    bytes = legBytes();
    // A million doubles need 8,000,000 bytes, while deflate expands at most about a thousandfold,
    // so four bytes can give only some four thousand.
    patchArrayHeader(bytes, "Vertices", 1000000, 1, 4);
    EXPECT_NE(refusal(bytes).find("more than its bytes can hold"), std::string::npos);

    // Each case starts again from an undamaged file, since an earlier patch would otherwise be
    // refused first and hide the one under test.
    bytes = legBytes();
    // Compressed data announcing one value more than it holds.
    patchArrayHeader(bytes, "KeyTime", 6, 0, 40);
    // Encoding 0 means the values are stored as they are. Six 64-bit times need 48 bytes, but the
    // header announces 40.
    EXPECT_NE(refusal(bytes).find("does not match"), std::string::npos);

    bytes = legBytes();
    // Compressed data that inflates to nothing.
    patchArrayHeader(bytes, "Vertices", 6, 1, 0);
    EXPECT_NE(refusal(bytes).find("inflate"), std::string::npos);

    // The first element claims to end inside its own header.
    bytes = legBytes();
    // The first element starts at byte 27, straight after the file header, and begins with the
    // offset where it ends. An end at 30 lies within that very field.
    const uint32_t insideHeader = 30;
    std::memcpy(&bytes[27], &insideHeader, 4);
    EXPECT_NE(refusal(bytes).find("ends outside"), std::string::npos);

    // A text FBX is a genuine file in the other layout, so it must get a message of its own and
    // not the one for unknown bytes checked below.
    const std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n}\n";
    EXPECT_NE(refusal(std::vector<uint8_t>(text.begin(), text.end())).find("text FBX"), std::string::npos);
    EXPECT_NE(refusal(std::vector<uint8_t>(100, 0x2a)).find("not a binary FBX"), std::string::npos);
}

} // namespace
