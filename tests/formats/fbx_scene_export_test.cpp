// The posed character written as an FBX scene, read back by an independent importer and by
// our own reader, in the binary and the text layout.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include "export/fbx_scene_export.h"
#include "foundation/fbx_document.h"
#include "foundation/file_util.h"
#include "runtime/mesh_bone_export_packet.h"
#include "state/posed_character_fixture.h"
#include "support/fbx_text_layout.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace {

using posedtest::twoRegionCharacter;

// A posed character ready for export: the entity is bound, animated and baked once on
// construction, and the methods hand its caches and arrays to the exporter. Tests that need
// another motion or other weights change the members directly and then export.
struct fbxCharacter {
    fbxCharacter()
    {
        // The packets read the caches of the entity, so the baking has to be done before any
        // export.
        character.bind(entity);
        character.animate(entity);
        character.bake(entity);
    }

    // The first render composition of the entity; front() requires that there is one.
    meshRenderBoneComposition& composition() { return *entity.getRenderCompositions().front(); }

    // Makes one packet for each clip, given as name, first frame and last frame. Both ends count:
    // frames 2 to 5 give four keys and last three frame intervals.
    std::vector<meshBoneExportPacket> packets(std::vector<std::tuple<std::string, int, int>> clips)
    {
        std::vector<meshBoneExportPacket> out;
        for (const auto& [name, start, end] : clips)
            out.emplace_back(*entity.getBoneCacheManager(), *entity.getDisplacementCacheManager(),
                             *entity.getUVWarpCacheManager(), *entity.getOpacityCacheManager(), name, start,
                             end);
        return out;
    }

    // Passes the entity's own counts and pointers, so the result is good only while the entity
    // lives and its buffers stay put. The indices are viewed as a flat list of ints, three to a
    // triangle.
    fbxMeshArrays arrays()
    {
        return {entity.getIndexCount(), entity.getPointCount(),
                reinterpret_cast<const int*>(entity.getIndices()), entity.getPoints(), entity.getUVs()};
    }

    // Exports to a scratch file, reads it back with our own reader and returns the scene. Failures
    // are recorded with EXPECT, so a scene comes back even then, possibly an empty one; callers
    // assert on sizes before they index. Without clips given, one clip covers frames 0 to
    // kLastFrame.
    fbx::Scene write(const fbxExportOptions& options, const std::string& name,
                     std::vector<std::tuple<std::string, int, int>> clips = {
                         {"clip", 0, twoRegionCharacter::kLastFrame}})
    {
        path = tvk::test::scratchPath(name).string();
        std::vector<meshBoneExportPacket> baked = packets(std::move(clips));
        std::string error;
        EXPECT_TRUE(exportFbxScene(baked, composition(), arrays(), options, path, error)) << error;
        fbx::Scene scene;
        EXPECT_TRUE(fbx::readScene(tvk::test::fileVector(path), scene, error)) << error;
        return scene;
    }

    twoRegionCharacter character;
    posedCharacterMesh entity;
    // The file of the latest write(), for tests that open it again with the importer. Another
    // write() replaces it.
    std::string path;
};

// The channel that animates the named node, or null when the animation does not move it.
const aiNodeAnim* keyedChannelOf(const aiAnimation& anim, const std::string& node)
{
    for (unsigned i = 0; i < anim.mNumChannels; ++i)
        if (node == anim.mChannels[i]->mNodeName.C_Str()) return anim.mChannels[i];
    return nullptr;
}

// A node's transform at a key of the animation, composed up to the scene root.
aiMatrix4x4 globalAtKey(const aiAnimation& anim, const aiNode* node, unsigned key)
{
    aiMatrix4x4 m;
    // Stops at the node without a parent, so the scene root's own transform is left out of the
    // product.
    for (; node && node->mParent; node = node->mParent) {
        aiMatrix4x4 local = node->mTransformation;
        // A keyed node takes its whole local transform from the channel; one without a channel
        // keeps its static transform.
        if (const aiNodeAnim* c = keyedChannelOf(anim, node->mName.C_Str())) {
            aiVector3D s(1, 1, 1);
            // Scaling may have fewer keys than the motion, down to a single one, so the index is
            // held at the last key. Rotation and position are indexed as given, so the caller has
            // to pass a key that exists.
            if (c->mNumScalingKeys) s = c->mScalingKeys[std::min(key, c->mNumScalingKeys - 1)].mValue;
            local = aiMatrix4x4(s, c->mRotationKeys[key].mValue, c->mPositionKeys[key].mValue);
        }
        // The parent goes on the left: for the arm the loop first gives arm, then root * arm.
        m = local * m;
    }
    return m;
}

TEST(FbxSceneExport, TheImporterReadsMeshSkeletonSkinAndEveryClip)
{
    fbxCharacter c;
    fbxExportOptions options;
    // Puts the two regions at different depths, so that points of both in the same place are not
    // joined by the importer and the vertex count can equal the point count.
    options.zDelta = 1.0f;
    options.textureName = "hero.fbx.png";
    c.write(options, "hero.fbx", {{"walk", 0, twoRegionCharacter::kLastFrame}, {"wave", 2, 5}});

    Assimp::Importer importer;
    // Otherwise the importer may split a node's transform over helper nodes, and the channels
    // would no longer carry the plain bone names.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    // The importer makes a vertex for each triangle corner; joining the identical ones brings the
    // number back to that of the exported points.
    const aiScene* scene = importer.ReadFile(c.path, aiProcess_JoinIdenticalVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    EXPECT_EQ(int(mesh.mNumVertices), c.entity.getPointCount());
    EXPECT_EQ(int(mesh.mNumFaces), c.entity.getIndexCount() / 3);
    for (unsigned uv = 0; uv < 3; ++uv)
        EXPECT_TRUE(mesh.HasTextureCoords(uv)) << uv;
    // The texture named from the scene's folder.
    aiString texture;
    ASSERT_EQ(scene->mMaterials[mesh.mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &texture),
              aiReturn_SUCCESS);
    EXPECT_STREQ(texture.C_Str(), "hero.fbx.png");
    const aiNode* root = scene->mRootNode->FindNode("root");
    // The root bone hangs directly under the scene root, with no armature node between them.
    ASSERT_TRUE(root && root->mParent == scene->mRootNode);
    ASSERT_EQ(root->mNumChildren, 1u);
    EXPECT_STREQ(root->mChildren[0]->mName.C_Str(), "arm");
    ASSERT_EQ(mesh.mNumBones, 2u);
    // Weights are stored by bone, so they are summed here by vertex. A vertex without any weight
    // would be missing from the map, which the size check finds, and the sums show that the
    // weights are normalised.
    std::map<unsigned, double> sums;
    for (unsigned b = 0; b < mesh.mNumBones; ++b)
        for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
            sums[mesh.mBones[b]->mWeights[w].mVertexId] += mesh.mBones[b]->mWeights[w].mWeight;
    EXPECT_EQ(int(sums.size()), c.entity.getPointCount());
    for (const auto& [vertex, sum] : sums)
        EXPECT_NEAR(sum, 1.0, 1e-6) << vertex;

    ASSERT_EQ(scene->mNumAnimations, 2u);
    EXPECT_STREQ(scene->mAnimations[0]->mName.C_Str(), "walk");
    // Duration over ticks per second gives seconds: the first clip spans 10 intervals at 24 frames
    // per second, and the second, frames 2 to 5, spans 3 and so lasts 0.125 s.
    EXPECT_NEAR(scene->mAnimations[0]->mDuration / scene->mAnimations[0]->mTicksPerSecond, 10.0 / 24.0, 1e-6);
    EXPECT_NEAR(scene->mAnimations[1]->mDuration / scene->mAnimations[1]->mTicksPerSecond, 3.0 / 24.0, 1e-6);
    // The arm bone where the baked caches put it: its start, and its x axis along the bone.
    const aiAnimation& walk = *scene->mAnimations[0];
    // The clip starts at frame 0, so a key index is also a frame number and can be used as the
    // time in the bone cache.
    for (unsigned frame : {0u, 4u, 7u}) {
        const aiMatrix4x4 m = globalAtKey(walk, root->mChildren[0], frame);
        const auto [start, end] = c.entity.getBoneCacheManager()->interpolateBoneAtTime("arm", float(frame));
        EXPECT_NEAR(m.a4, start.x, 1e-4) << frame;
        EXPECT_NEAR(m.b4, start.y, 1e-4) << frame;
        // The first matrix column is the bone's x axis in the scene, so its angle is compared with
        // that of the line from start to end. Taking the angle leaves the bone's length out.
        EXPECT_NEAR(std::atan2(m.b1, m.a1), std::atan2(end.y - start.y, end.x - start.x), 1e-4) << frame;
    }
}

TEST(FbxSceneExport, PointsAreMirroredScaledAndStackedByRegion)
{
    fbxCharacter c;
    struct option {
        bool mirrorX, mirrorY;
        float scale, zDelta;
        // What x and y of a point are expected to be multiplied by, mirroring and scale together.
        glm::dvec2 factor;
    };
    // mirrorX negates y and mirrorY negates x: scale 2 with mirrorX gives the factors 2 and -2,
    // and scale 0.5 with mirrorY gives -0.5 and 0.5. Without either, both signs stay.
    for (const option& o :
         {option{true, false, 2.0f, 2.0f, {2, -2}}, option{false, true, 0.5f, 3.0f, {-0.5, 0.5}},
          option{false, false, 1.0f, 0.0f, {1, 1}}}) {
        fbxExportOptions options;
        options.mirrorX = o.mirrorX;
        options.mirrorY = o.mirrorY;
        options.scale = o.scale;
        options.zDelta = o.zDelta;
        const fbx::Scene scene = c.write(options, "mirrored.fbx");
        EXPECT_EQ(scene.name, fbx::kNativeSceneName);
        // Asserted before the loop, which indexes the control points by the entity's point count.
        ASSERT_EQ(int(scene.meshes[0].controlPoints.size()), c.entity.getPointCount());
        const auto& regions = c.composition().getRegions();
        for (int i = 0; i < c.entity.getPointCount(); ++i) {
            const glm::dvec3& p = scene.meshes[0].controlPoints[size_t(i)];
            // The entity's points are a flat array with a stride of three, so point i starts at 3
            // * i.
            EXPECT_NEAR(p.x, c.entity.getPoints()[3 * i] * o.factor.x, 1e-5) << i;
            EXPECT_NEAR(p.y, c.entity.getPoints()[3 * i + 1] * o.factor.y, 1e-5) << i;
            // The depth is not scaled: the second region lies at one z delta.
            const double plane = i >= regions[1]->getStartPtIndex() ? 1.0 : 0.0;
            // With scale 0.5 and a z delta of 3, a point of the second region lies at 3, not at
            // 1.5.
            EXPECT_DOUBLE_EQ(p.z, plane * o.zDelta) << i;
        }
    }
}

TEST(FbxSceneExport, FlipOrderReversesEveryTriangle)
{
    fbxCharacter c;
    const fbx::Scene plain = c.write({}, "plain.fbx");
    fbxExportOptions flipped;
    flipped.flipOrder = true;
    const fbx::Scene flip = c.write(flipped, "flipped.fbx");
    const auto a = plain.meshes[0].polygons(), b = flip.meshes[0].polygons();
    ASSERT_EQ(int(a.size()), c.entity.getIndexCount() / 3);
    ASSERT_EQ(a.size(), b.size());
    // The first corner stays and the other two change places, so (0, 1, 2) becomes (0, 2, 1): the
    // same triangle wound the other way.
    for (size_t t = 0; t < a.size(); ++t)
        EXPECT_EQ(b[t], (std::vector<int>{a[t][0], a[t][2], a[t][1]})) << t;
    // The UVs are the points' own, v turned up.
    ASSERT_EQ(plain.meshes[0].uvLayers.size(), 3u);
    EXPECT_EQ(plain.meshes[0].uvLayers[1].name, "AmbientUV");
    // UVs are stored in pairs, so index 5 is the v of point 2. The file counts v from the opposite
    // edge, hence 1 - v.
    EXPECT_NEAR(plain.meshes[0].uvLayers[0].direct[2].y, 1.0 - c.entity.getUVs()[5], 1e-6);
}

TEST(FbxSceneExport, RotationKeysNeverJumpAWholeTurn)
{
    fbxCharacter c;
    // The root turns from -10 through 0 to 10 degrees: keys 350, 360, 370.
    auto* fk = new meshFKMotor();
    fk->setName("spin");
    fk->setBoneChain({c.character.root});
    // One value for each of the frames 0, 1 and 2, which is the range exported below.
    fk->setInterpolator("angle", bonetest::keyedCurve({-10.0f, 0.0f, 10.0f}));
    fk->setInterpolator("posX", new bezierPathSplineInterpolator(0.0f, 0.0f));
    fk->setInterpolator("posY", new bezierPathSplineInterpolator(0.0f, 0.0f));
    c.character.bonesMotors.addMotor(fk);
    // The fixture was baked before this motor existed. Without a second bake the caches, and with
    // them the file, would still hold the earlier motion.
    c.character.bake(c.entity);
    const fbx::Scene scene = c.write({}, "spin.fbx", {{"spin", 0, 2}});
    ASSERT_EQ(scene.stacks.size(), 1u);
    const int root = scene.findNode("root");
    int found = 0;
    for (const fbx::AnimCurveNode& curveNode : scene.stacks[0].layers[0].curveNodes) {
        // The clip has curve nodes for other bones and properties too; only the root's rotation is
        // of interest.
        if (curveNode.node != root || curveNode.property != "Lcl Rotation") continue;
        ++found;
        // Index 2 is the Z axis, the one a bone turns about in the plane. The curve may be absent,
        // so it is tested before use.
        ASSERT_TRUE(curveNode.curves[2]);
        const std::vector<float>& keys = curveNode.curves[2]->values;
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_NEAR(keys[0], 350.0f, 1e-3);
        // Wrapped into one turn the keys would read 350, 0, 10, and a player interpolating between
        // the first two would spin the bone backwards through 350 degrees instead of turning it by
        // 10.
        EXPECT_NEAR(keys[1], 360.0f, 1e-3);
        EXPECT_NEAR(keys[2], 370.0f, 1e-3);
    }
    // Without this count the test would pass when no rotation curve was found, as the checks
    // inside the loop would not run.
    EXPECT_EQ(found, 1);
}

TEST(FbxSceneExport, BoneWithoutWeightsKeepsItsNodeAndCurvesButNoCluster)
{
    fbxCharacter c;
    // Takes the arm's weights out of all regions before the export; the bone itself and its baked
    // motion stay.
    for (meshRenderRegion* region : c.composition().getRegions())
        region->getWeights().erase("arm");
    const fbx::Scene scene = c.write({}, "no_arm_weights.fbx");
    ASSERT_EQ(scene.meshes[0].skins.size(), 1u);
    ASSERT_EQ(scene.meshes[0].skins[0].clusters.size(), 1u);
    EXPECT_EQ(scene.meshes[0].skins[0].clusters[0].name, "root");
    const int arm = scene.findNode("arm");
    // A negative index means that the node was not found, so this has to hold before it is used as
    // a subscript.
    ASSERT_GE(arm, 0);
    EXPECT_EQ(scene.nodes[size_t(arm)].kind, fbx::NodeKind::Skeleton);
    int curves = 0;
    // The comparison adds 1 for each curve node that drives the arm.
    for (const fbx::AnimCurveNode& curveNode : scene.stacks[0].layers[0].curveNodes)
        curves += curveNode.node == arm;
    EXPECT_EQ(curves, 2);
    // The bind pose holds the weighted bone and the mesh node.
    ASSERT_EQ(scene.poses.size(), 1u);
    // Two entries are the root and the mesh node; the arm, having no weights, is not in the pose.
    EXPECT_EQ(scene.poses[0].nodes.size(), 2u);
}

// What the importer made of a file: its node tree, meshes, bone weights and every key, the
// names and counts as words and the values as numbers.
struct importedSummary {
    // Kept apart from the numbers so that words can be compared exactly while the numbers may be
    // given a tolerance.
    std::vector<std::string> words;
    std::vector<double> numbers;
};

// Walks the scene in a fixed order, so that equal scenes give equal lists and an index in one
// summary means the same item in the other. Counts go among the words, so a missing key or weight
// shows up there as well as in the length of the numbers.
importedSummary summarise(const aiScene& scene)
{
    importedSummary out;
    // A std::function, because the lambda has to call itself. The depth becomes leading spaces, so
    // a node that moved to another parent level changes the words even if its name is the same.
    const std::function<void(const aiNode&, int)> walk = [&](const aiNode& node, int depth) {
        out.words.push_back(std::string(size_t(depth), ' ') + node.mName.C_Str());
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            walk(*node.mChildren[i], depth + 1);
    };
    walk(*scene.mRootNode, 0);
    out.words.push_back("embedded pictures " + std::to_string(scene.mNumTextures));
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const aiMaterial& material = *scene.mMaterials[m];
        out.words.push_back(std::string("material ") + material.GetName().C_Str());
        // The texture type is written as its number: a diffuse picture gives "texture 1" and the
        // file name.
        for (const aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_AMBIENT, aiTextureType_EMISSIVE})
            for (unsigned t = 0; t < material.GetTextureCount(type); ++t) {
                aiString file;
                material.GetTexture(type, t, &file);
                out.words.push_back("texture " + std::to_string(int(type)) + " " + file.C_Str());
            }
    }
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        out.words.push_back("mesh " + std::to_string(mesh.mNumVertices) + " " + std::to_string(mesh.mNumFaces));
        // Position and first UV set of each vertex. Channel 0 is read without a test, so the
        // meshes summarised here need texture coordinates.
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            out.numbers.insert(out.numbers.end(), {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z,
                                                   mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y});
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            out.words.push_back(std::string("bone ") + bone.mName.C_Str() + " " + std::to_string(bone.mNumWeights));
            // The vertex index is stored next to its weight, so a weight attached to another
            // vertex is noticed even when the value is the same.
            for (unsigned w = 0; w < bone.mNumWeights; ++w)
                out.numbers.insert(out.numbers.end(), {double(bone.mWeights[w].mVertexId), bone.mWeights[w].mWeight});
        }
    }
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& anim = *scene.mAnimations[a];
        out.words.push_back(std::string("clip ") + anim.mName.C_Str());
        // In seconds, so that two files using different tick rates still compare equal for the
        // same length.
        out.numbers.push_back(anim.mDuration / anim.mTicksPerSecond);
        for (unsigned c = 0; c < anim.mNumChannels; ++c) {
            const aiNodeAnim& channel = *anim.mChannels[c];
            out.words.push_back(std::string("channel ") + channel.mNodeName.C_Str() + " " +
                                std::to_string(channel.mNumPositionKeys) + " " + std::to_string(channel.mNumRotationKeys));
            for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) {
                const aiVector3D& p = channel.mPositionKeys[k].mValue;
                out.numbers.insert(out.numbers.end(), {channel.mPositionKeys[k].mTime, p.x, p.y, p.z});
            }
            // The quaternions are listed as the importer gives them; q and -q are the same
            // rotation but would count as a difference.
            for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) {
                const aiQuaternion& q = channel.mRotationKeys[k].mValue;
                out.numbers.insert(out.numbers.end(), {channel.mRotationKeys[k].mTime, q.w, q.x, q.y, q.z});
            }
        }
    }
    return out;
}

// Read by the importer and, line by line, as the common text loaders read it: the values are
// those of the binary file.
TEST(FbxSceneExport, TheTextLayoutReadsAsTheBinaryOne)
{
    fbxCharacter c;
    fbxExportOptions options;
    options.zDelta = 0.5f;
    options.textureName = "hero.fbx.png";
    const std::vector<std::tuple<std::string, int, int>> clips = {{"walk", 0, twoRegionCharacter::kLastFrame},
                                                                  {"wave", 2, 5}};
    c.write(options, "binary.fbx", clips);
    const std::string binary = c.path;
    options.textFormat = true;
    const std::string text = tvk::test::scratchPath("text.fbx").string();
    // The same clips and options as the binary file except for textFormat, so the layout is the
    // only thing that differs. Exporting directly also leaves c.path on the binary file.
    std::vector<meshBoneExportPacket> baked = c.packets(clips);
    std::string error;
    ASSERT_TRUE(exportFbxScene(baked, c.composition(), c.arrays(), options, text, error)) << error;
    const std::vector<uint8_t> bytes = tvk::test::fileVector(text);
    ASSERT_FALSE(fbx::hasBinaryMagic(bytes));
    // The first 22 bytes. The comment sign and the version at the very start are what loaders go
    // by to recognise a text file.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 22), "; FBX 7.4.0 project fi");

    // Two importers, because each owns the scene it read last; reading the second file with the
    // same one would free the first scene.
    Assimp::Importer fromBinary, fromText;
    const aiScene* a = fromBinary.ReadFile(binary, 0);
    const aiScene* b = fromText.ReadFile(text, 0);
    ASSERT_NE(a, nullptr) << fromBinary.GetErrorString();
    ASSERT_NE(b, nullptr) << fromText.GetErrorString();
    const importedSummary first = summarise(*a), second = summarise(*b);
    EXPECT_EQ(first.words, second.words);
    // Keeps two nearly empty summaries from passing as equal.
    EXPECT_GT(first.numbers.size(), 300u);
    ASSERT_EQ(first.numbers.size(), second.numbers.size());
    // The values pass through decimal text in one of the files, so they are compared with a
    // tolerance rather than exactly.
    for (size_t i = 0; i < first.numbers.size(); ++i)
        ASSERT_NEAR(first.numbers[i], second.numbers[i], 1e-5) << i;

    fbx::Document document;
    ASSERT_TRUE(fbx::readBinary(tvk::test::fileVector(binary), document, error)) << error;
    // The text reader throws on a layout it does not accept. Catching it here turns the refusal
    // into a test failure with the reader's own message; an empty string from compare() means no
    // difference.
    try {
        const fbxtext::reader layout(tvk::test::fileBytes(text));
        EXPECT_EQ(fbxtext::compare(document, layout.top()), "");
    } catch (const std::exception& refused) {
        ADD_FAILURE() << refused.what();
    }
}

// The picture's video clip, which web loaders need, changes nothing the importer reads: the
// file as written and the same file without its clip and the clip's links read alike.
TEST(FbxSceneExport, ThePicturesVideoClipLeavesTheImportersReadingAsItWas)
{
    fbxCharacter c;
    fbxExportOptions options;
    options.textureName = "hero.fbx.png";
    c.write(options, "with_clip.fbx");
    fbx::Document document;
    std::string error;
    ASSERT_TRUE(fbx::readBinary(tvk::test::fileVector(c.path), document, error)) << error;
    // Ids of the removed clips, filled while Objects is handled and used for Connections. One pass
    // is enough only because Objects comes before Connections in the document; in the other order
    // the links would stay.
    std::set<int64_t> clips;
    for (fbx::Element& top : document.elements) {
        std::vector<fbx::Element>& children = top.children;
        if (top.name == "Objects")
            std::erase_if(children, [&](const fbx::Element& e) {
                // Records and removes in one step: the id is inserted only for a Video element,
                // and a newly inserted id makes the condition true.
                return e.name == "Video" && clips.insert(e.values[0].integer).second;
            });
        // A link holds its kind, then the id of its source and that of its target. values[1] is
        // the source, so the links that start at the clip go.
        if (top.name == "Connections")
            std::erase_if(children, [&](const fbx::Element& e) { return clips.count(e.values[1].integer) > 0; });
        // The type entry for videos goes too, since no object of that type is left.
        if (top.name == "Definitions")
            std::erase_if(children, [](const fbx::Element& e) {
                return e.name == "ObjectType" && e.values[0].text == "Video";
            });
    }
    // If nothing had been removed, both files would be the same and the comparison would prove
    // nothing.
    ASSERT_EQ(clips.size(), 1u);
    const std::string without = tvk::test::scratchPath("without_clip.fbx").string();
    ASSERT_TRUE(writeVectorToFile(fbx::writeBinary(document), without));

    Assimp::Importer withImporter, withoutImporter;
    const aiScene* a = withImporter.ReadFile(c.path, 0);
    const aiScene* b = withoutImporter.ReadFile(without, 0);
    ASSERT_NE(a, nullptr) << withImporter.GetErrorString();
    ASSERT_NE(b, nullptr) << withoutImporter.GetErrorString();
    const importedSummary first = summarise(*a), second = summarise(*b);
    EXPECT_EQ(first.words, second.words);
    // Exact equality, unlike for the text layout: both files are binary and hold the same values.
    EXPECT_EQ(first.numbers, second.numbers);
    // Two summaries without a picture would also be equal, so the diffuse texture is looked for by
    // name.
    EXPECT_NE(std::find(first.words.begin(), first.words.end(), "texture 1 hero.fbx.png"), first.words.end());
}

// What other programs' loaders need of an animated file: a rotation with its X, Y and Z curves,
// and every weighted bone a limb node (a "Root" node is taken for the armature and its weights
// dropped); the importer still finds every clip, bone, key and weight.
TEST(FbxSceneExport, RotationsHaveThreeCurvesAndEveryWeightedBoneIsALimbNode)
{
    fbxCharacter c;
    const fbx::Scene scene = c.write({}, "loaders.fbx", {{"walk", 0, twoRegionCharacter::kLastFrame}, {"wave", 2, 5}});
    ASSERT_EQ(scene.stacks.size(), 2u);
    int rotations = 0;
    for (const fbx::AnimStack& stack : scene.stacks)
        for (const fbx::AnimCurveNode& curveNode : stack.layers.at(0).curveNodes) {
            if (curveNode.property != "Lcl Rotation") continue;
            ++rotations;
            // X and Y need curves of their own with the key times of Z, even though the turning is
            // in the plane and their values are all zero.
            for (size_t axis = 0; axis < 3; ++axis) {
                ASSERT_TRUE(curveNode.curves[axis]) << stack.name << " axis " << axis;
                EXPECT_EQ(curveNode.curves[axis]->times, curveNode.curves[2]->times);
            }
            for (size_t axis = 0; axis < 2; ++axis)
                for (float v : curveNode.curves[axis]->values)
                    EXPECT_EQ(v, 0.0f);
        }
    EXPECT_EQ(rotations, 4) << "two bones in each of two clips";
    ASSERT_EQ(scene.meshes[0].skins.size(), 1u);
    ASSERT_EQ(scene.meshes[0].skins[0].clusters.size(), 2u);
    for (const fbx::Cluster& cluster : scene.meshes[0].skins[0].clusters) {
        // The link of a cluster is an index into the scene's nodes; at() throws if it points
        // outside.
        const fbx::Node& bone = scene.nodes.at(size_t(cluster.link));
        EXPECT_EQ(bone.kind, fbx::NodeKind::Skeleton) << cluster.name;
        EXPECT_EQ(bone.skeletonType, fbx::SkeletonType::LimbNode) << cluster.name;
    }

    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(c.path, aiProcess_JoinIdenticalVertices);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    ASSERT_EQ(read->mNumAnimations, 2u);
    const aiMesh& mesh = *read->mMeshes[0];
    ASSERT_EQ(mesh.mNumBones, 2u);
    size_t weights = 0, written = 0;
    for (unsigned b = 0; b < mesh.mNumBones; ++b)
        weights += mesh.mBones[b]->mNumWeights;
    for (const fbx::Cluster& cluster : scene.meshes[0].skins[0].clusters)
        written += cluster.weights.size();
    // Counts over all bones, as written and as read. Joining the vertices matters here: without it
    // a point's weights would be repeated for each triangle corner that uses it.
    EXPECT_EQ(weights, written);
    for (unsigned a = 0; a < read->mNumAnimations; ++a) {
        // Both end frames have a key: the first clip has kLastFrame + 1 of them, the second,
        // frames 2 to 5, has 4.
        const unsigned frames = a == 0 ? twoRegionCharacter::kLastFrame + 1 : 4;
        for (const char* bone : {"root", "arm"}) {
            const aiNodeAnim* channel = keyedChannelOf(*read->mAnimations[a], bone);
            // Null means that the bone has no channel in this clip, so this has to stop the test
            // before the key counts are read.
            ASSERT_NE(channel, nullptr) << bone;
            EXPECT_EQ(channel->mNumRotationKeys, frames) << bone;
            EXPECT_EQ(channel->mNumPositionKeys, frames) << bone;
        }
    }
}

} // namespace
