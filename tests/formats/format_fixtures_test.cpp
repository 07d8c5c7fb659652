// The saved formats, pinned by files the engine wrote (tests/data/formats): a project folder of
// two clips and several motor kinds, its runtime export, and an archive of two changes. Each is
// read back, baked where it holds a rig, written again and compared with the committed files,
// so a change to a writer or a reader that alters what a user's files hold shows here.
//
// The files are made by the engine through the Generate test, run only on purpose:
// scripts/update-format-fixtures.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "document/archiver_doc.h"
#include "document/clip_operations.h"
#include "document/project_files.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "motors/animation_cache_bake.h"
#include "motors/bone/bone_rig_fixture.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/bone/mesh_rotate_cycle_motor.h"
#include "motors/deform/mesh_deform_flap_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/mesh_events_motor.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/tarvick_json_data.h"
#include "state/engine_state.h"
#include "state/project_state.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
namespace engine_state = tvk::engine_state;

namespace {

const fs::path kFixtures = tvk::test::dataPath("formats");
const char* const kCharacterFile = "character.csf";
const char* const kRuntimeFile = "character_data.json";
const char* const kArchiveFile = "archive.data";

// ---- comparing -----------------------------------------------------------------------------

// Where two JSON values first differ, as a path ("/MeshGrid/points/3: 1.5 against 1.25"), or
// empty when they match: the same members (in any order: some sections are written from hash
// maps), the same arrays and strings, and numbers equal to a millionth of their size (the last
// digits of a baked float may differ between compilers and their math libraries; the format
// may not).
std::string firstDifference(const rapidjson::Value& a, const rapidjson::Value& b, const std::string& at)
{
    if (a.IsNumber() && b.IsNumber()) {
        if (a.IsInt64() && b.IsInt64()) {
            return a.GetInt64() == b.GetInt64() ? ""
                                                : at + ": " + std::to_string(a.GetInt64()) + " against " +
                                                      std::to_string(b.GetInt64());
        }
        const double x = a.GetDouble(), y = b.GetDouble();
        const double scale = std::max({1.0, std::abs(x), std::abs(y)});
        return std::abs(x - y) <= 1e-6 * scale
                   ? ""
                   : at + ": " + std::to_string(x) + " against " + std::to_string(y);
    }
    if (a.GetType() != b.GetType()) return at + ": values of different types";
    if (a.IsString())
        return std::string(a.GetString()) == b.GetString()
                   ? ""
                   : at + ": \"" + a.GetString() + "\" against \"" + b.GetString() + "\"";
    if (a.IsArray()) {
        if (a.Size() != b.Size())
            return at + ": " + std::to_string(a.Size()) + " elements against " + std::to_string(b.Size());
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
            std::string difference = firstDifference(a[i], b[i], at + "/" + std::to_string(i));
            if (!difference.empty()) return difference;
        }
        return "";
    }
    if (a.IsObject()) {
        if (a.MemberCount() != b.MemberCount())
            return at + ": " + std::to_string(a.MemberCount()) + " members against " +
                   std::to_string(b.MemberCount());
        for (auto m = a.MemberBegin(); m != a.MemberEnd(); ++m) {
            const std::string key = m->name.GetString();
            auto n = b.FindMember(m->name);
            if (n == b.MemberEnd()) return at + ": member \"" + key + "\" is not expected";
            // Each save draws a generation of its own: only its presence is the format's.
            if (key == engine_state::kSaveGenerationKey) {
                if (!m->value.IsString() || !n->value.IsString()) return at + "/" + key + ": not a string";
                continue;
            }
            std::string difference = firstDifference(m->value, n->value, at + "/" + key);
            if (!difference.empty()) return difference;
        }
        return "";
    }
    return a == b ? "" : at + ": different values";
}

// Empty when the written JSON file matches the expected one.
std::string jsonDifference(const fs::path& written, const fs::path& expected)
{
    rapidjson::Document a, b;
    a.Parse(tvk::test::fileBytes(written.string()).c_str());
    b.Parse(tvk::test::fileBytes(expected.string()).c_str());
    if (a.HasParseError()) return written.string() + " is not JSON";
    if (b.HasParseError()) return expected.string() + " is not JSON";
    return firstDifference(a, b, expected.filename().string());
}

// ---- the character -------------------------------------------------------------------------

using bonerig::keys;
using rigtest::pt;

// A body on the left and an arm on the right, on a transparent background.
void writeCharacterImage(const std::string& path)
{
    constexpr int w = 48, h = 32;
    std::vector<unsigned char> pixels(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool body = x >= 2 && x < 14 && y >= 6 && y < 26;
            const bool arm = x >= 30 && x < 46 && y >= 12 && y < 20;
            if (!body && !arm) continue;
            unsigned char* p = &pixels[4 * (size_t(y) * w + x)];
            p[0] = 0xcc, p[1] = 0x66, p[2] = 0x33, p[3] = 0xff;
        }
    }
    ASSERT_TRUE(saveAppleImage(path, pixels.data(), w, h, false));
}

// The posed rig over the open project's rig, sharing its bones, with its point buffers.
struct posedCharacter {
    meshBoneRenderManager builder;
    std::unique_ptr<meshRenderBoneComposition> posed;

    posedCharacter()
    {
        builder.addRender(engine_state::getGlobalBoneComposition());
        std::vector<meshRenderBoneComposition*> built;
        builder.buildRenderCompositions(built, false);
        posed.reset(built.at(0));
    }

    // The active clip's deform motors on the regions they name, as the canvas binds them.
    void bindDeformMotors()
    {
        for (meshDeformMotor* motor : engine_state::getGlobalDeformMotorManager()->getMotors())
            motor->installOnRegion(posed->getRegionWithId(motor->getRegionId()), &posed->getBonesMap());
    }

    // The active clip baked over its range, as an export packet.
    meshBoneExportPacket bakeActiveClip()
    {
        bindDeformMotors();
        const meshAnimClip& clip = *engine_state::findAnimClip(engine_state::getActiveClipName());
        meshBoneCacheManager boneCache;
        meshDisplacementCacheManager displacementCache;
        meshUVWarpCacheManager uvWarpCache;
        meshOpacityCacheManager opacityCache;
        meshBoneUtil::computeAnimationCaches(
            clip.start_time, clip.end_time, &boneCache, engine_state::getGlobalBonesMotorManager(), &displacementCache,
            &uvWarpCache, &opacityCache, engine_state::getGlobalDeformMotorManager(), nullptr, nullptr, nullptr,
            nullptr, nullptr, posed->getRootBone(), posed->getBonesMap(), posed->getRegionsMap());
        EXPECT_TRUE(boneCache.isAllReady()) << clip.name;
        return meshBoneExportPacket(boneCache, displacementCache, uvWarpCache, opacityCache, clip.name,
                                    clip.start_time, clip.end_time);
    }
};

// Every clip baked and written as the runtime character file. A clip switch reads the rig
// anew, so each clip is posed over the rig it brings.
bool exportRuntime(const fs::path& path)
{
    std::vector<meshBoneExportPacket> packets;
    std::unique_ptr<posedCharacter> character;
    const std::string active = engine_state::getActiveClipName();
    for (const meshAnimClip& clip : std::vector<meshAnimClip>(engine_state::getAnimClips())) {
        if (clip.name != engine_state::getActiveClipName() && !engine_state::switchAnimClip(clip.name, true)) return false;
        engine_state::setActiveClipByName(clip.name);
        character = std::make_unique<posedCharacter>();
        packets.push_back(character->bakeActiveClip());
    }
    meshBoneRenderManager& builder = character->builder;
    const bool written = writeRuntimeJSON(
        packets, *character->posed, builder.getNumIndices(), builder.getNumPts(),
        reinterpret_cast<const int*>(builder.getIndices().get()), builder.getPoints().get(), 1.0f,
        builder.getUvs().get(), path.string(), false, {}, *engine_state::getAnchorPointHolder(), false, 1);
    character.reset();
    engine_state::switchAnimClip(active, true);
    engine_state::setActiveClipByName(active);
    return written;
}

// A new project in folder, as the editor makes one from an image: meshed into a body and an
// arm, rigged root -> arm and weighted, with the clips "walk" (an FK motor on the root, a
// rotate cycle on the arm, a flap on the arm's region, two events) and "run" (an FK motor on
// the arm).
void buildProject(const fs::path& folder)
{
    engine_state::setGlobalTimeRange(0, 12);
    writeCharacterImage((folder / "source.png").string());
    engine_state::createNewProject(folder.string(), (folder / "source.png").string());
    fs::remove(folder / "source.png");
    // A coarser grid than a new project's keeps the files small.
    auto* coarse = new meshGrid(12, 8);
    coarse->setTextureFolder(folder.string());
    coarse->setTextureFilename("character.png");
    coarse->loadImageSize(true);
    meshTriangleImageSelectCriteria(coarse->getTextureFilename(true)).applyToGrid(*coarse);
    coarse->rebuildGridEntities(false);
    delete engine_state::getGlobalMeshGrid();
    engine_state::setGlobalMeshGrid(coarse);

    meshGrid& grid = *coarse;
    meshBoneComposition& rig = *engine_state::getGlobalBoneComposition();
    std::vector<meshTriPackage*> regions;
    for (const meshGridEntity& entity : grid.getGridEntities())
        regions.push_back(entity.makeTriPackage(grid, true).release());
    ASSERT_EQ(regions.size(), 2u);
    if (regions[0]->getTriUvs()[0].x > regions[1]->getTriUvs()[0].x) std::swap(regions[0], regions[1]);
    regions[0]->setName("body");
    regions[1]->setName("arm");

    auto* root = new meshBone("root", pt(-12, 0), pt(0, 0), glm::mat4(1.0f));
    root->setTagId(rig.nextBoneTagId());
    root->computeRestParentTransforms();
    auto* arm = new meshBone("arm_bone", pt(0, 0), pt(14, 0), root->getRestEndMat());
    arm->setTagId(rig.nextBoneTagId());
    root->addChild(arm);
    rig.setRootBone(root);
    for (meshTriPackage* region : regions) {
        region->computeFinalPts();
        rig.addTriPackage(region);
    }
    rig.fillMissingBoneWeights();
    regions[0]->getBoneWeights("root").assign(regions[0]->getFinalTriPts().size(), 1.0f);
    regions[1]->getBoneWeights("arm_bone").assign(regions[1]->getFinalTriPts().size(), 1.0f);
    root->resetToRest();
    root->computeParentTransforms();

    // Every manager of the new project's clip, which becomes "walk".
    dataExSerialize::baseNode empty(1, "");
    empty.loadString("{}");
    engine_state::readClipSections(empty, "default");
    ASSERT_TRUE(engine_state::renameAnimClip("default", "walk"));
    posedCharacter character;

    auto* fk = new meshFKMotor();
    fk->setName("sway");
    fk->setBoneChain({root});
    fk->setInterpolator("angle", keys({{0, 0}, {6, 15}, {12, -5}}));
    fk->setInterpolator("scale", keys({{0, 1}}));
    fk->setInterpolator("posX", keys({{0, 0}, {12, 2}}));
    fk->setInterpolator("posY", keys({{0, 0}}));
    engine_state::getGlobalBonesMotorManager()->addMotor(fk);
    auto* cycle = new meshRotateCycleMotor();
    cycle->setName("wave");
    cycle->setBoneChain({arm});
    for (const auto& [curve, value] : {std::pair{"startAngle", -20.0f},
                                       {"endAngle", 25.0f},
                                       {"speed", 2.0f},
                                       {"phase", 0.5f},
                                       {"pivotX", 0.0f},
                                       {"pivotY", 0.0f}})
        cycle->setInterpolator(curve, keys({{0, value}}));
    engine_state::getGlobalBonesMotorManager()->addMotor(cycle);
    auto* flap = new meshDeformFlapMotor();
    flap->setName("flutter");
    flap->installOnRegion(character.posed->getRegionsMap().at("arm"), &character.posed->getBonesMap());
    flap->createDefaultInterpolators(0.0f);
    engine_state::getGlobalDeformMotorManager()->addMotor(flap);
    engine_state::getEventsMotorManager()->addEvent(3, "step_left");
    engine_state::getEventsMotorManager()->addEvent(9, "step_right");

    ASSERT_TRUE(engine_state::createAnimClip("run"));
    engine_state::setActiveClipByName("run");
    auto* dash = new meshFKMotor();
    dash->setName("dash");
    dash->setBoneChain({arm});
    dash->setInterpolator("angle", keys({{0, 0}, {4, 40}, {12, 0}}));
    dash->setInterpolator("scale", keys({{0, 1}}));
    dash->setInterpolator("posX", keys({{0, 0}}));
    dash->setInterpolator("posY", keys({{0, 0}}));
    engine_state::getGlobalBonesMotorManager()->addMotor(dash);
    engine_state::getAnchorPointHolder()->setAnchor("run", {5, -3});

    ASSERT_TRUE(engine_state::switchAnimClip("walk", true));
    engine_state::setActiveClipByName("walk");
}

// Opens the project in folder as the editor does; the active clip is the first.
bool openProject(const fs::path& folder)
{
    engine_state::setProjectPath(folder.string());
    std::string clip;
    return engine_state::restoreProject((folder / kCharacterFile).string(), clip);
}

bool saveProject(const fs::path& folder)
{
    return engine_state::saveCharacterData((folder / kCharacterFile).string(), engine_state::getComments(), true);
}

// The archive of the project in folder with two changes: the anchor of "walk" moved, then an
// event added, each saved and archived.
void buildArchive(const fs::path& folder)
{
    VersionArchiver::archiverDoc archive;
    const std::string archivePath = (folder / kArchiveFile).string();
    ASSERT_TRUE(archive.openArchive(archivePath, (folder / kCharacterFile).string()));
    engine_state::getAnchorPointHolder()->setAnchor("walk", {2, 7});
    ASSERT_TRUE(saveProject(folder));
    archive.addChange((folder / kCharacterFile).string(), archivePath);
    engine_state::getEventsMotorManager()->addEvent(6, "turn");
    ASSERT_TRUE(saveProject(folder));
    archive.addChange((folder / kCharacterFile).string(), archivePath);
}

// ---- the fixtures --------------------------------------------------------------------------

class FormatFixtures : public testing::Test {
protected:
    void SetUp() override
    {
        work = fs::temp_directory_path() / ("tvk_formats_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    // A copy of a fixture folder to work in.
    fs::path copyOf(const std::string& name)
    {
        fs::copy(kFixtures / name, work / name, fs::copy_options::recursive);
        return work / name;
    }

    fs::path work;
};

// Writes every fixture anew from the engine; skipped unless asked for.
TEST_F(FormatFixtures, Generate)
{
    if (!std::getenv("TVK_UPDATE_FIXTURES"))
        GTEST_SKIP() << "set TVK_UPDATE_FIXTURES=1 to write the fixtures";
    const fs::path project = kFixtures / "project", runtime = kFixtures / "runtime",
                   archive = kFixtures / "archive";
    for (const fs::path& folder : {project, runtime, archive}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // Made in a folder of its own: opening a project also starts its log there.
    const fs::path made = work / "made";
    fs::create_directories(made);
    buildProject(made);
    ASSERT_TRUE(saveProject(made));
    for (const char* file : {kCharacterFile, "character.png", "project_meta.json"})
        fs::copy_file(made / file, project / file);

    // The runtime export of the project as a reader meets it, the way the test makes it.
    ASSERT_TRUE(openProject(made));
    ASSERT_TRUE(exportRuntime(runtime / kRuntimeFile));
    buildArchive(made);
    fs::copy_file(made / kArchiveFile, archive / kArchiveFile);
    VersionArchiver::archiverDoc reader;
    ASSERT_TRUE(reader.readFile((archive / kArchiveFile).string()));
    for (int position : {0, 1}) {
        ASSERT_TRUE(reader.restoreChange(position, (archive / kArchiveFile).string(),
                                         (archive / ("change_" + std::to_string(position) + ".csf")).string(),
                                         {}, ""));
    }
}

// One saved format: read from a fixture folder (a copy of it in "in"), baked where it holds a
// rig, and written again into "out"; every listed file written must match the one of that name
// in the expected fixture folder.
struct formatCase {
    const char* name;
    const char* fixture;
    const char* expected;
    std::vector<std::string> written;
    std::function<bool(const fs::path& in, const fs::path& out)> rewrite;
};

const formatCase kFormats[] = {
    {"Project",
     "project",
     "project",
     {kCharacterFile, "project_meta.json"},
     [](const fs::path& in, const fs::path& out) {
         if (!openProject(in)) return false;
         EXPECT_EQ(engine_state::getAnimClips().size(), 2u);
         EXPECT_EQ(engine_state::getGlobalBonesMotorManager()->getMotors().size(), 2u);
         EXPECT_EQ(engine_state::getGlobalDeformMotorManager()->getMotors().size(), 1u);
         posedCharacter().bakeActiveClip();
         if (!saveProject(in)) return false;
         fs::copy_file(in / kCharacterFile, out / kCharacterFile);
         fs::copy_file(in / "project_meta.json", out / "project_meta.json");
         return true;
     }},
    // The runtime file is written from the project; the player must read the committed one.
    {"RuntimeExport",
     "project",
     "runtime",
     {kRuntimeFile},
     [](const fs::path& in, const fs::path& out) {
         TarvickJSONData data;
         EXPECT_TRUE(LoadTarvickJSONData((kFixtures / "runtime" / kRuntimeFile).string(), data));
         return openProject(in) && exportRuntime(out / kRuntimeFile);
     }},
    {"Archive",
     "archive",
     "archive",
     {"change_0.csf", "change_1.csf", kArchiveFile},
     [](const fs::path& in, const fs::path& out) {
         VersionArchiver::archiverDoc archive;
         const std::string path = (in / kArchiveFile).string();
         if (!archive.readFile(path)) return false;
         EXPECT_EQ(archive.getChangeDates().size(), 2u);
         for (int position : {0, 1}) {
             const std::string name = "change_" + std::to_string(position) + ".csf";
             if (!archive.restoreChange(position, path, (out / name).string(), {}, "")) return false;
         }
         return archive.writeFile((out / kArchiveFile).string());
     }},
};

void PrintTo(const formatCase& format, std::ostream* out)
{
    *out << format.name;
}

class SavedFormats : public FormatFixtures, public testing::WithParamInterface<formatCase> {};

TEST_P(SavedFormats, ReadBakedAndWrittenAgainMatchTheCommittedFiles)
{
    const formatCase& format = GetParam();
    const fs::path in = copyOf(format.fixture);
    const fs::path out = work / "out";
    fs::create_directories(out);
    ASSERT_TRUE(format.rewrite(in, out));
    for (const std::string& file : format.written) {
        const fs::path expected = kFixtures / format.expected / file;
        if (expected.extension() == ".data")
            EXPECT_EQ(tvk::test::fileVector((out / file).string()), tvk::test::fileVector(expected.string())) << file;
        else
            EXPECT_EQ(jsonDifference(out / file, expected), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SavedFormats, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<formatCase>& info) { return info.param.name; });

TEST_F(FormatFixtures, ACharacterDocumentOfANewerVersionIsRefused)
{
    const fs::path folder = copyOf("project");
    rapidjson::Document doc;
    doc.Parse(tvk::test::fileBytes((folder / kCharacterFile).string()).c_str());
    doc["version"].SetInt(engine_state::characterDocumentVersion + 1);
    ASSERT_TRUE(writeJsonToFile((folder / kCharacterFile).string(), doc));

    tvk::test::captureReports();
    EXPECT_FALSE(openProject(folder));
    EXPECT_FALSE(engine_state::readAnimClipsFromFile((folder / kCharacterFile).string()));
    EXPECT_FALSE(engine_state::transferRigFromCharacterFile((folder / kCharacterFile).string(), (work / "rigged.csf").string()));
    EXPECT_FALSE(fs::exists(work / "rigged.csf"));
    const std::string out = tvk::test::takeReports();
    EXPECT_NE(out.find("engine_state::restoreProject() - ERROR! " + (folder / kCharacterFile).string() +
                       " is of format version 2, newer than this program reads (1); nothing was read."),
              std::string::npos)
        << out;
    for (const char* reader : {"readAnimClipsFromFile() - ERROR!", "transferRigFromCharacterFile() - ERROR!"})
        EXPECT_NE(out.find(std::string("engine_state::") + reader), std::string::npos) << out;
    EXPECT_EQ(engine_state::getGlobalBoneComposition(), nullptr) << "the open project is as it was";
    EXPECT_EQ(engine_state::getAnimClips().size(), 1u);
}

} // namespace
