// What we write for other programs, read back by each format's own reader rather than ours: the
// posed OBJ by assimp, the flat binary by flatc against the shipped schema, the packed file by
// msgpack and the Alembic scene by a checker written from the format's description. The
// character is the editor's, with points weighted only 0.04 to a second bone; what each file
// holds must be what the rig canvas shows at the same frame.

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include "document/engine_values.h"
#include "runtime/alembic_export.h"
#include "runtime/editor_character.h"
#include "runtime/flat_binary_export.h"
#include "runtime/packed_export.h"
#include "state/posed_character_mesh.h"
#include "support/alembic_check.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

extern char** environ;

using namespace editortest;

namespace {

constexpr float kSmallWeight = 0.04f;
constexpr int kGap = 3;

// The character as the rig canvas shows it: a posed rig of its own built from the editor's rig,
// baked from the same motors, played from its caches and skinned as the fast-render preference
// says (the canvas's own set-up).
struct canvasCharacter {
    meshBoneRenderManager builder;
    posedCharacterMesh mesh;

    explicit canvasCharacter(editorCharacter& editor)
    {
        mesh.setUpdateParents(false);
        mesh.setOwnsMotorManagers(false);
        builder.addRender(&editor.rig);
        mesh.initFromRenderManager(&builder, false, 1);
        mesh.setFastSkinning(tvk::engine_state::getFastRender());
        mesh.setCachePlayback(true);
        meshRenderBoneComposition* rig = mesh.getRenderCompositions().front();
        meshBoneUtil::computeAnimationCaches(0, kLastFrame, mesh.getBoneCacheManager(), &editor.motors,
                                             mesh.getDisplacementCacheManager(), mesh.getUVWarpCacheManager(),
                                             mesh.getOpacityCacheManager(), nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, rig->getRootBone(), rig->getBonesMap(),
                                             rig->getRegionsMap());
    }

    std::vector<float> atFrame(int frame)
    {
        mesh.setRenderTime(float(frame));
        mesh.updatePose();
        return std::vector<float>(mesh.getPosedPoints(), mesh.getPosedPoints() + 3 * mesh.getPointCount());
    }
};

// Runs a program with its arguments (no shell) and waits for it; its exit status.
int run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

class OutsideReaders : public editorToPlayerTest {
protected:
    void SetUp() override
    {
        editorToPlayerTest::SetUp();
        editor = std::make_unique<editorCharacter>(dir, 1, kSmallWeight);
        editor->addFK(editor->root, "motor_1", keys({{0, 0}, {6, 25}, {12, -10}}), keys({{0, 0}, {12, 3}}));
        editor->addFK(editor->arm[0], "motor_2", keys({{0, 0}, {4, 70}, {12, -40}}), keys({{0, 0}}));
        editor->bake();
        ASSERT_TRUE(editor->boneCache.isAllReady());
        canvas = std::make_unique<canvasCharacter>(*editor);
        played = std::make_unique<playerCharacter>(*editor, dir, "wave");
        runtimeJson = path("character_data.json");
    }

    std::unique_ptr<editorCharacter> editor;
    std::unique_ptr<canvasCharacter> canvas;
    std::unique_ptr<playerCharacter> played;
    std::string runtimeJson;
};

TEST_F(OutsideReaders, ThePlayerPlacesSmallWeightsAsTheCanvasDrawsThem)
{
    // The canvas skins fast unless the user switches fast render off; the player always does.
    ASSERT_TRUE(tvk::engine_state::getFastRender());
    for (int frame : {0, 3, 4, 7, 10, kLastFrame}) {
        EXPECT_LE(largestGap(played->pointsAtFrame(frame), canvas->atFrame(frame)), 1e-4f) << "frame " << frame;
    }
    // The small weights matter: skinning every weight, however small, puts the shared points
    // elsewhere, so equal points above are not a matter of the weights being too small to see.
    EXPECT_GT(largestGap(played->pointsAtFrame(kLastFrame), editor->skinnedFromCache(float(kLastFrame))), 1e-3f);
}

TEST_F(OutsideReaders, AlembicSceneHoldsTheCanvasPointsAtTheirFramesTimes)
{
    const std::string abcPath = path("hero_character_data.abc");
    ASSERT_TRUE(TarvickModule::exportAlembic(runtimeJson, abcPath, kGap, 1.0f, 0.05f));
    const abccheck::archive scene(abcPath);
    EXPECT_EQ(scene.metaData.at("_ai_DCC_FPS"), "24");
    const abccheck::object& xform = scene.top["wave_global_xform_"];
    const abccheck::object& mesh = xform["wave"];

    const int points = editor->builder.getNumPts();
    const int indices = editor->builder.getNumIndices();
    const int* triangles = reinterpret_cast<const int*>(editor->builder.getIndices().get());
    const float* uvs = editor->builder.getUvs().get();
    const std::vector<int> frames{0, 3, 6, 9, 12};
    ASSERT_EQ(mesh.properties[".geom"]["P"].samples, frames.size());
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(frames[i]));
        EXPECT_EQ(abccheck::xformMatrix(scene, xform, i), abccheck::identity());
        const abccheck::meshSample sample = abccheck::polyMesh(scene, mesh, i);
        EXPECT_DOUBLE_EQ(sample.time, frames[i] / 24.0);
        ASSERT_EQ(sample.positions.size(), 3u * size_t(points));
        // The plane of the picture is x-z; y only separates the two regions' layers.
        std::vector<float> planar(3 * size_t(points));
        for (int k = 0; k < points; ++k) {
            planar[3 * k] = sample.positions[3 * k];
            planar[3 * k + 1] = sample.positions[3 * k + 2];
        }
        EXPECT_LE(largestGap(planar.data(), canvas->atFrame(frames[i])), 1e-4f);

        ASSERT_EQ(sample.faceIndices, std::vector<std::int32_t>(triangles, triangles + indices));
        EXPECT_EQ(sample.faceCounts, std::vector<std::int32_t>(size_t(indices / 3), 3));
        ASSERT_EQ(sample.uvs.size(), 2u * size_t(indices));
        ASSERT_EQ(sample.normals.size(), 3u * size_t(indices));
        for (int c = 0; c < indices; ++c) {
            EXPECT_EQ(sample.uvs[2 * c], uvs[2 * triangles[c]]);
            EXPECT_EQ(sample.uvs[2 * c + 1], uvs[2 * triangles[c] + 1]);
            EXPECT_EQ(sample.normals[3 * c + 1], -1.0f);
        }
    }
}

TEST_F(OutsideReaders, PackedFileReadByMsgpackHoldsTheCanvasPointsAtEachSampledFrame)
{
    const std::string packPath = path("hero_character_data.tarvick_pack");
    ASSERT_TRUE(TarvickModule::exportTarvickPack(runtimeJson, packPath, "", false, false, kGap, 0));
    const std::string bytes = tvk::test::fileBytes(packPath);
    const msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
    const msgpack::object& root = handle.get();
    ASSERT_EQ(root.type, msgpack::type::ARRAY);
    const auto element = [&](size_t i) -> const msgpack::object& { return root.via.array.ptr[i]; };

    // [kinds, offsets, indices, rest points, uvs, then per clip: name, (time, points, uvs,
    // colours) …].
    const int points = editor->builder.getNumPts();
    const auto offsets = element(1).as<std::vector<int64_t>>();
    ASSERT_GE(offsets.size(), 2u);
    ASSERT_EQ(element(size_t(offsets[0])).as<std::string>(), "wave");
    std::vector<int> frames;
    for (auto e = size_t(offsets[0]) + 1; e + 3 <= size_t(offsets[1]); e += 4) {
        const int frame = int(element(e).as<float>());
        frames.push_back(frame);
        const auto got = element(e + 1).as<std::vector<float>>();
        ASSERT_EQ(got.size(), 2u * size_t(points));
        const std::vector<float> expected = canvas->atFrame(frame);
        float gap = 0.0f;
        for (int k = 0; k < points; ++k) {
            gap = std::max({gap, std::abs(got[2 * k] - expected[3 * k]), std::abs(got[2 * k + 1] - expected[3 * k + 1])});
        }
        EXPECT_LE(gap, 1e-4f) << "frame " << frame;
    }
    // The end frame is always written, twice when the gap lands on it.
    EXPECT_EQ(frames, (std::vector<int>{0, 3, 6, 9, 12, 12}));
}

// flatc's JSON of the flat binary put back in the shape of the runtime JSON: vectors of named
// tables become objects keyed by the names, frame vectors objects keyed by the frame.
nlohmann::json byName(const nlohmann::json& tables, const std::function<nlohmann::json(nlohmann::json)>& value,
                      bool keepName = false)
{
    nlohmann::json out = nlohmann::json::object();
    for (nlohmann::json table : tables) {
        const std::string name = table.at("name");
        if (!keepName) {
            table.erase("name");
        }
        out[name] = value(table);
    }
    return out;
}

nlohmann::json asIs(nlohmann::json table)
{
    return table;
}

nlohmann::json framesOf(const nlohmann::json& track)
{
    nlohmann::json out = nlohmann::json::object();
    for (const nlohmann::json& frame : track.at("frames")) {
        out[std::to_string(frame.at("frame").get<int>())] = byName(frame.at("items"), asIs);
    }
    return out;
}

nlohmann::json unflatten(const nlohmann::json& flat)
{
    nlohmann::json out;
    nlohmann::json mesh = flat.at("mesh");
    mesh["regions"] = byName(mesh.at("regions"), [](nlohmann::json region) {
        nlohmann::json weights = nlohmann::json::object();
        for (const nlohmann::json& w : region.at("weights")) {
            weights[w.at("name").get<std::string>()] = w.at("values");
        }
        region["weights"] = weights;
        return region;
    });
    out["mesh"] = mesh;
    // A bone of the runtime JSON holds its name as well.
    out["skeleton"] = byName(flat.at("skeleton").at("bones"), asIs, true);
    out["animation"] = nlohmann::json::object();
    for (const nlohmann::json& clip : flat.at("animation").at("clips")) {
        nlohmann::json& tracks = out["animation"][clip.at("name").get<std::string>()];
        tracks = nlohmann::json::object();
        for (const char* track : {"bones", "meshes", "uv_swaps", "mesh_opacities"}) {
            if (clip.contains(track)) {
                tracks[track] = framesOf(clip.at(track));
            }
        }
    }
    if (flat.contains("uv_swap_items")) {
        out["uv_swap_items"] = nlohmann::json::object();
        for (const nlohmann::json& region : flat["uv_swap_items"].value("regions", nlohmann::json::array())) {
            out["uv_swap_items"][region.at("name").get<std::string>()] = region.at("items");
        }
    }
    if (flat.contains("anchor_points_items")) {
        out["anchor_points_items"]["AnchorPoints"] =
            flat["anchor_points_items"].value("items", nlohmann::json::array());
    }
    return out;
}

// Every member and value of `expected` in `got`, numbers as the binary's floats, which flatc
// prints with six decimals; the number of values compared.
size_t expectSame(const nlohmann::json& expected, const nlohmann::json& got, const std::string& at)
{
    if (expected.is_object()) {
        EXPECT_TRUE(got.is_object()) << at;
        EXPECT_EQ(expected.size(), got.size()) << at;
        size_t values = 0;
        for (const auto& [key, value] : expected.items()) {
            if (!got.contains(key)) {
                ADD_FAILURE() << at << "/" << key << " is missing";
                continue;
            }
            values += expectSame(value, got.at(key), at + "/" + key);
        }
        return values;
    }
    if (expected.is_array()) {
        if (!got.is_array() || expected.size() != got.size()) {
            ADD_FAILURE() << at << ": " << expected.size() << " elements, read " << got.dump().substr(0, 80);
            return 0;
        }
        size_t values = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            values += expectSame(expected[i], got[i], at + "/" + std::to_string(i));
        }
        return values;
    }
    if (expected.is_number()) {
        EXPECT_TRUE(got.is_number()) << at;
        const double value = double(expected.get<float>());
        EXPECT_NEAR(got.get<double>(), value, 5e-7 + 1e-6 * std::abs(value)) << at;
    } else {
        EXPECT_EQ(got, expected) << at;
    }
    return 1;
}

TEST_F(OutsideReaders, FlatBinaryReadByFlatcHoldsEveryValueOfTheRuntimeJson)
{
    const std::string binPath = path("hero_character_data.bytes");
    ASSERT_TRUE(convertJSONToFlatBinary(runtimeJson, binPath));
    const std::string schema = std::string(TVK_SOURCE_DIR) + "/src/runtime/character_data.fbs";
    const std::string out = path("flatc");
    // --defaults-json: members equal to their defaults are written too, so every value shows.
    ASSERT_EQ(run({"flatc", "--json", "--strict-json", "--defaults-json", "--raw-binary", "-o", out, schema, "--",
                   binPath}),
              0);
    std::ifstream read(out + "/hero_character_data.json");
    ASSERT_TRUE(read);
    const nlohmann::json flat = nlohmann::json::parse(read);
    std::ifstream source(runtimeJson);
    const nlohmann::json expected = nlohmann::json::parse(source);

    const size_t values = expectSame(expected, unflatten(flat), "");
    // Every point, UV, index and weight, and the bones and regions of every frame.
    const size_t points = size_t(editor->builder.getNumPts());
    EXPECT_GT(values, 4 * points + size_t(kLastFrame + 1) * 8);
}

TEST_F(OutsideReaders, PosedObjReadByAssimpHasTheCanvasPointsUvsAndTriangles)
{
    const std::vector<float> posed = canvas->atFrame(kLastFrame);
    const std::string objPath = path("posed.obj");
    ASSERT_TRUE(canvas->mesh.saveOBJ(objPath));

    const aiScene* scene = aiImportFile(objPath.c_str(), 0);
    ASSERT_NE(scene, nullptr) << aiGetErrorString();
    std::unique_ptr<const aiScene, decltype(&aiReleaseImport)> release(scene, aiReleaseImport);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    ASSERT_TRUE(mesh.HasTextureCoords(0));
    const int indexCount = canvas->mesh.getIndexCount();
    const uint32_t* indices = canvas->mesh.getIndices();
    const float* uvs = canvas->mesh.getUVs();
    ASSERT_EQ(mesh.mNumFaces, unsigned(indexCount / 3));
    // The text form keeps six significant digits.
    const auto near = [](float got, float expected) {
        return std::abs(got - expected) <= 5e-6f * std::max(1.0f, std::abs(expected));
    };
    int wrong = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        ASSERT_EQ(mesh.mFaces[f].mNumIndices, 3u);
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned vertex = mesh.mFaces[f].mIndices[c];
            const uint32_t point = indices[3 * f + c];
            const aiVector3D& p = mesh.mVertices[vertex];
            const aiVector3D& uv = mesh.mTextureCoords[0][vertex];
            if (!near(p.x, posed[3 * point]) || !near(p.y, posed[3 * point + 1]) || !near(p.z, posed[3 * point + 2]) ||
                !near(uv.x, uvs[2 * point]) || !near(uv.y, uvs[2 * point + 1])) {
                ADD_FAILURE() << "face " << f << " corner " << c << " (point " << point << "): (" << p.x << ", "
                              << p.y << ", " << p.z << ") uv (" << uv.x << ", " << uv.y << ")";
                if (++wrong > 5) {
                    return;
                }
            }
        }
    }
}

} // namespace
