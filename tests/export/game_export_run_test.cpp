// The game export window's update run on a real project of three clips: the files it leaves
// in its work folder are played by the runtime player as the editor poses the clips, the flat
// binary is read by flatc against the shipped schema, a cancelled run leaves the previous set,
// and the copy into an export folder is whole or nothing.

#include "document/clip_operations.h"
#include "document/live_clip_fixture.h"
#include "document/project_restore.h"
#include "export/game_export_run.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_render_bone_composition.h"
#include "motors/animation_cache_bake.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "particles/particle_sources.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "state/motor_region_links.h"
#include "state/posed_character_mesh.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;
using namespace gameExport;

// Reads in binary mode, so two files can be compared byte for byte and msgpack input keeps its
// zero bytes. A path that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture that gives a test its own copy of the canvas project, restored into the global engine
// state. A run reads its clips, ranges and picture from that state, so a test changes what is
// exported by editing the state or the copied files before it builds an updateRun.
class GameExportRun : public tvk::test::LiveClip {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the scratch folder.
        // Tests overwrite the picture, add an atlas file and delete caches, so they must work on a
        // copy and not on the shared test data.
        LiveClip::SetUp();
        fs::copy(tvk::test::dataPath("canvas") / "project", dir, fs::copy_options::recursive);
        engine_state::setProjectPath(dir.string());
        std::string clip = "walk";
        ASSERT_TRUE(engine_state::restoreProject(path("character.csf"), clip));
        // A third clip: walk's motors over a shorter range.
        ASSERT_TRUE(engine_state::duplicateAnimClip("jump"));
        // The range 2 .. 8 is relied on later: jump gets no stored export range, so the first test
        // expects exactly these frames for it.
        for (meshAnimClip& c : engine_state::getAnimClips())
            if (c.getName() == "jump") c.start_time = 2, c.end_time = 8;
        // The three are walk, run and jump. The packed file's header is later expected to hold
        // three "animation" entries, so another clip here means changing those lists too.
        ASSERT_EQ(engine_state::getAnimClips().size(), 3u);
        work = path("work");
    }

    // The clip posed by the editor at every whole frame of first .. last: baked into a
    // character of its own and skinned from the caches.
    std::vector<std::vector<float>> editorFrames(const std::string& clip, int first, int last)
    {
        // This changes the active clip in the global state, not just in this helper. A caller that
        // needs another clip active afterwards has to select it again.
        EXPECT_TRUE(engine_state::switchAnimClip(clip, true));
        engine_state::setActiveClipByName(clip);
        posedCharacterMesh mesh;
        // The mesh is local but is lent the engine's global motor managers further down. Ownership
        // is turned off before they are handed over, so that they outlive the mesh.
        mesh.setOwnsMotorManagers(false);
        mesh.setUpdateParents(false);
        meshBoneRenderManager builder;
        builder.addRender(engine_state::getGlobalBoneComposition());
        mesh.initFromRenderManager(&builder, false, 1);
        mesh.setBonesMotorManager(engine_state::getGlobalBonesMotorManager());
        mesh.setDeformMotorManager(engine_state::getGlobalDeformMotorManager());
        AppSideUtil::linkMotorsToRenderRegions(mesh);
        meshRenderBoneComposition& posed = *mesh.getRenderCompositions().front();
        // The caches are baked over the clip's own range, not the export range, so first .. last
        // has to lie inside it. A name that matches no clip leaves the range at 0 .. 0.
        int start = 0, end = 0;
        for (const meshAnimClip& c : engine_state::getAnimClips())
            if (c.getName() == clip) start = c.start_time, end = c.end_time;
        meshBoneUtil::recomputeCaches(start, end, mesh.getBoneCacheManager(), mesh.getBonesMotorManager(),
                                      mesh.getDisplacementCacheManager(), mesh.getUVWarpCacheManager(),
                                      mesh.getOpacityCacheManager(), mesh.getDeformMotorManager(), nullptr,
                                      nullptr, nullptr, nullptr, nullptr, posed.getRootBone(),
                                      posed.getBonesMap(), posed.getRegionsMap(), true);
        std::vector<std::vector<float>> frames;
        // Both ends are included: 3 .. 9 gives seven entries, and the frame f is found at index f
        // - first.
        for (int f = first; f <= last; ++f) {
            mesh.applyCachesAtTime(float(f));
            std::vector<float> points(3 * size_t(mesh.getPointCount()));
            mesh.skinInto(points.data());
            frames.push_back(points);
        }
        return frames;
    }

    // Folder the runs write to. Successive runs of one test share it, which is how a later run can
    // reuse a bake or be checked for leaving the previous set alone.
    std::string work;
};

// Compares two independent routes to the same pose: the exported JSON played by the runtime
// player, and the editor's own bake and skinning. Then the same set is read back as raw JSON, flat
// binary and meta data.
TEST_F(GameExportRun, TheWorkSetPlaysTheChosenClipsOverTheirExportRangesAsTheEditorPosesThem)
{
    options settings;
    settings.exportClipSelection = {"walk", "jump"};
    // Only walk gets a stored export range. Jump goes out over its whole clip range, so the test
    // covers both cases.
    engine_state::getExportFrameRangeMap()["walk"] = {3, 9};
    // The middle flag asks for the character to be baked. Tests that clear it depend on an earlier
    // full run having left its files in the same work folder.
    updateRun run(settings, {false, true, true}, work);
    std::vector<std::string> progress;
    // step() returns true while work remains, and the text is read only after such a step. It also
    // returns false for a failed or cancelled run, so the end of the loop alone does not mean
    // success and the state is checked next.
    while (run.step())
        progress.push_back(run.getProgressText());
    ASSERT_EQ(run.getState(), updateRun::state::done) << run.getLastError();
    EXPECT_EQ(progress.front(), "Computing: walk");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Building Assets..."), progress.end());
    for (const std::string& file : {makeJsonFilePath(work, "tmp_opt"), makeImageFilePath(work, "tmp_opt"),
                                    makeFlatFilePath(work, "tmp_opt"), makeMetaFilePath(work, "tmp_opt"),
                                    makePackFilePath(work, "tmp_opt"), makeAbcFilePath(work, "tmp_opt")})
        EXPECT_GT(fs::file_size(file), 0u) << file;
    // With premultiplied alpha off, the picture must be the project's own file, byte for byte.
    EXPECT_EQ(slurp(makeImageFilePath(work, "tmp_opt")), slurp(path("character.png")));
    // Six of the seven entries are the tmp_opt files checked above. The reduced-resolution test
    // reads a further one by name, the tmp_gen character JSON.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 7) << "no scratch left";

    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData(makeJsonFilePath(work, "tmp_opt"), data));
    auto character = std::make_shared<TarvickModule::Tarvick>(data);
    std::vector<std::string> names = character->GetAnimationNames();
    // Sorted so that the check does not depend on the order the player lists clips in. Run must be
    // missing because it was not selected.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"jump", "walk"}));
    TarvickModule::TarvickManager player(character);
    for (const std::string& name : names)
        player.MakeAnimation(data, name);

    // Walk's numbers repeat the stored export range and jump's repeat the range given in SetUp.
    // Change them together.
    const struct {
        const char* clip;
        int first, last;
    } ranges[] = {{"walk", 3, 9}, {"jump", 2, 8}};
    for (const auto& range : ranges) {
        const auto expected = editorFrames(range.clip, range.first, range.last);
        // Guards against an empty success: two characters that both stood still would match
        // perfectly. It keeps the largest sideways distance of a point from its place in the
        // range's first frame.
        float largestMove = 0.0f;
        for (int f = range.first; f <= range.last; ++f) {
            std::vector<float> played(3 * size_t(character->GetPointCount()));
            ASSERT_TRUE(player.PoseTarvick(range.clip, played.data(), float(f))) << range.clip << " " << f;
            // The list starts at the range's first frame, so walk's frame 5 is entry 2.
            const std::vector<float>& want = expected[size_t(f - range.first)];
            ASSERT_EQ(want.size(), played.size());
            float gap = 0.0f;
            // Points are three floats apart. Only x and y are compared; the third value is passed
            // over.
            for (size_t i = 0; i < want.size(); i += 3) {
                gap = std::max({gap, std::abs(played[i] - want[i]), std::abs(played[i + 1] - want[i + 1])});
                largestMove = std::max(largestMove, std::abs(want[i] - expected.front()[i]));
            }
            EXPECT_LE(gap, 1e-4f) << range.clip << " frame " << f;
        }
        EXPECT_GT(largestMove, 0.1f) << range.clip << " really moves";
    }
    // The packet of walk holds its export range only.
    std::vector<int> walkFrames;
    const nlohmann::json runtime = nlohmann::json::parse(slurp(makeJsonFilePath(work, "tmp_opt")));
    // Frame numbers are object keys, hence text. They are turned into integers so that the
    // smallest and largest are found by value: as text, "10" would come before "9".
    for (const auto& [frame, bones] : runtime["animation"]["walk"]["bones"].items())
        walkFrames.push_back(std::stoi(frame));
    ASSERT_FALSE(walkFrames.empty());
    EXPECT_EQ(*std::min_element(walkFrames.begin(), walkFrames.end()), 3);
    EXPECT_EQ(*std::max_element(walkFrames.begin(), walkFrames.end()), 9);

    // The flat binary as flatc reads it against the shipped schema: the same clips.
    const std::string schema = std::string(TVK_SOURCE_DIR) + "/src/runtime/character_data.fbs";
    const std::string out = path("flatc");
    // --raw-binary lets flatc accept a binary that carries no file identifier, and --strict-json
    // quotes the field names so the JSON parser can read the result. The "--" separates the schema
    // from the binary, and the quotes keep paths with spaces whole.
    const std::string command = "flatc --json --strict-json --raw-binary -o '" + out + "' '" + schema +
                                "' -- '" + makeFlatFilePath(work, "tmp_opt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // flatc names its output after the binary, with the extension replaced by .json.
    const nlohmann::json flat = nlohmann::json::parse(slurp(out + "/tmp_opt_character_data.json"));
    std::vector<std::string> flatClips;
    for (const auto& clip : flat["animation"]["clips"])
        flatClips.push_back(clip["name"]);
    std::sort(flatClips.begin(), flatClips.end());
    EXPECT_EQ(flatClips, names);

    // The meta data names the clips' region orders.
    const nlohmann::json meta = nlohmann::json::parse(slurp(makeMetaFilePath(work, "tmp_opt")));
    EXPECT_TRUE(meta.contains("meshes"));
    EXPECT_TRUE(meta["regionOrders"].contains("jump"));
}

// One full run leaves both meshes side by side: tmp_gen at full resolution and tmp_opt reduced.
// The second half then changes only the reduction and runs again from the stored bake.
TEST_F(GameExportRun, AReducedResolutionSetKeepsFewerTrianglesAndStillPlays)
{
    const auto triangles = [](const nlohmann::ordered_json& doc) {
        std::map<std::string, int> counts;
        // start_index and end_index are both part of the region, hence the + 1: 0 .. 119 is 120
        // indices, which makes 40 triangles.
        for (const auto& [name, region] : doc["mesh"]["regions"].items())
            counts[name] = (region["end_index"].get<int>() - region["start_index"].get<int>() + 1) / 3;
        return counts;
    };
    options settings;
    settings.resolution = 0.5f;
    settings.minTriangles = "0";
    ASSERT_EQ(updateRun(settings, {false, true, true}, work).runToEnd(), updateRun::state::done);
    const auto full = nlohmann::ordered_json::parse(slurp(makeJsonFilePath(work, "tmp_gen")));
    const auto half = nlohmann::ordered_json::parse(slurp(makeJsonFilePath(work, "tmp_opt")));
    const std::map<std::string, int> fullCounts = triangles(full), halfCounts = triangles(half);
    ASSERT_EQ(fullCounts.size(), halfCounts.size());
    for (const auto& [name, count] : fullCounts)
        EXPECT_LT(halfCounts.at(name), count) << name;
    for (const auto& [name, region] : half["mesh"]["regions"].items()) {
        const size_t points =
            region["end_pt_index"].get<size_t>() - region["start_pt_index"].get<size_t>() + 1;
        // A weight row holds one value per point of its own region, so p counts from the region's
        // first point and not from the start of the mesh. Summing down the bones gives one point's
        // total weight.
        for (size_t p = 0; p < points; ++p) {
            float sum = 0.0f;
            for (const auto& [bone, row] : region["weights"].items())
                sum += row[p].get<float>();
            EXPECT_NEAR(sum, 1.0f, 2e-3f) << name << " point " << p;
        }
    }
    // The meta data and the packed file are made from the reduced mesh, and it plays.
    const nlohmann::json meta = nlohmann::json::parse(slurp(makeMetaFilePath(work, "tmp_opt")));
    for (const auto& [name, region] : half["mesh"]["regions"].items())
        EXPECT_EQ(meta["meshes"][name]["endIndex"].get<int64_t>(), region["end_index"].get<int64_t>()) << name;
    EXPECT_GT(fs::file_size(makePackFilePath(work, "tmp_opt")), 0u);
    TarvickJSONData data;
    ASSERT_TRUE(LoadTarvickJSONData(makeJsonFilePath(work, "tmp_opt"), data));
    auto character = std::make_shared<TarvickModule::Tarvick>(data);
    TarvickModule::TarvickManager player(character);
    for (const std::string& name : character->GetAnimationNames()) {
        player.MakeAnimation(data, name);
        // Frame 4 lies inside jump's short range of 2 .. 8.
        std::vector<float> posed(3 * size_t(character->GetPointCount()));
        EXPECT_TRUE(player.PoseTarvick(name, posed.data(), 4.0f)) << name;
    }

    // A region's own resolution, the rest kept whole; the character is not baked again.
    const std::string chosen = fullCounts.begin()->first;
    // The general resolution goes back to whole, so any loss of triangles must come from the
    // override. The override's 50 does shrink its region, so it is not on the same scale as this
    // value, where 1.0 means whole.
    settings.resolution = 1.0f;
    settings.regionResolutionOverrides[chosen] = {true, 50};
    ASSERT_EQ(updateRun(settings, {false, false, true}, work).runToEnd(), updateRun::state::done);
    const std::map<std::string, int> oneCounts =
        triangles(nlohmann::ordered_json::parse(slurp(makeJsonFilePath(work, "tmp_opt"))));
    // Equal counts for the other regions show that the reduction starts from the full mesh again.
    // Had it started from the halved tmp_opt of the previous run, they would have stayed low.
    for (const auto& [name, count] : fullCounts) {
        if (name == chosen)
            EXPECT_LT(oneCounts.at(name), count);
        else
            EXPECT_EQ(oneCounts.at(name), count) << name;
    }
}

TEST_F(GameExportRun, ACancelledOrFailedRunLeavesThePreviousSetAsItWas)
{
    // Default options select no clips by name, and that exports all of them.
    ASSERT_EQ(updateRun(options{}, {false, true, true}, work).runToEnd(), updateRun::state::done);
    const std::string before = slurp(makeJsonFilePath(work, "tmp_opt"));

    options one;
    // A different selection from the first run's, so a finished run would write a different JSON.
    // With equal settings an unchanged file would prove nothing.
    one.exportClipSelection = {"run"};
    updateRun cancelled(one, {false, true, true}, work);
    // The first step has to report remaining work, otherwise there would be nothing left to
    // cancel. After cancel(), the next step returns false and the state tells cancelled from done.
    ASSERT_TRUE(cancelled.step());
    cancelled.cancel();
    EXPECT_FALSE(cancelled.step());
    EXPECT_EQ(cancelled.getState(), updateRun::state::cancelled);
    EXPECT_EQ(slurp(makeJsonFilePath(work, "tmp_opt")), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 7);

    // A powers-of-two atlas with a sprite atlas too small for the picture fails the run.
    std::ofstream(path("atlas.json")) << R"({"img_id_cnter":0,"width":256,"height":256,"members":[]})";
    options tiny;
    tiny.powersOfTwo = 1;
    updateRun failed(tiny, {false, true, true}, work);
    EXPECT_EQ(failed.runToEnd(), updateRun::state::failed);
    EXPECT_FALSE(failed.getLastError().empty());
    EXPECT_EQ(slurp(makeJsonFilePath(work, "tmp_opt")), before);
    // The same seven entries as after a good run, so a failed run also clears away its scratch
    // files.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 7);
}

TEST_F(GameExportRun, TheSetIsCopiedUnderTheFolderNameOrNotAtAll)
{
    ASSERT_EQ(updateRun(options{}, {false, true, true}, work).runToEnd(), updateRun::state::done);
    std::string why;
    // The name has two dots on purpose: the files are prefixed with the part before the first one,
    // so they are called My_character_img.png and so on.
    const std::string hero = path("out/My.Hero.TvkExport");
    ASSERT_TRUE(saveExportFiles(work, hero, false, why)) << why;
    for (const char* suffix :
         {"_character_img.png", "_character_data.json", "_character_data.bytes",
          "_character_data.tarvick_pack", "_character_data.abc", "_character_meta.mdata"})
        EXPECT_EQ(slurp(hero + "/My" + suffix), slurp(work + "/tmp_opt" + suffix)) << suffix;
    // Exactly the six files above: the full-resolution tmp_gen file stays behind in the work
    // folder, and no particles file is expected because the flag passed is false.
    EXPECT_EQ(std::distance(fs::directory_iterator(hero), fs::directory_iterator()), 6);

    // A file where the folder would go: refused, with the reason, and nothing made.
    std::ofstream(path("blocker")) << "not a folder";
    // The parent of the wanted folder is an ordinary file, so the folder cannot be created.
    EXPECT_FALSE(saveExportFiles(work, path("blocker/hero.TvkExport"), false, why));
    EXPECT_NE(why.find("could not be made"), std::string::npos) << why;
    // A work folder without a set: nothing of the copy is left.
    EXPECT_FALSE(saveExportFiles(path("empty"), path("second.TvkExport"), false, why));
    EXPECT_FALSE(fs::exists(path("second.TvkExport")));
}

TEST_F(GameExportRun, TheClipsParticleCachesGoIntoTheParticlesFile)
{
    int start = 0, end = 0;
    for (const meshAnimClip& c : engine_state::getAnimClips())
        if (c.getName() == "walk") start = c.start_time, end = c.end_time;
    ASSERT_LT(start, end);
    // Walk is made active before particles are solved and saved, and the exported file is later
    // expected to name walk as the only clip with caches.
    engine_state::setActiveClipByName("walk");
    std::shared_ptr<ParticleEngine::ParticlesManager> particles = engine_state::getParticlesManager();
    auto solver = std::make_shared<ParticleEngine::ParticlesSolver>();
    auto source = std::make_shared<ParticleEngine::RadialSource>();
    particles->addObject(solver);
    particles->addObject(source);
    ASSERT_TRUE(solver->getObjectNodeProperty("Source")->addObjectConnection(source));
    // The solver gets one empty list per frame with both ends counted, so a clip of 0 .. 10 would
    // need eleven.
    ASSERT_TRUE(
        particles->runSolvers(start, end, std::vector<std::vector<float>>(size_t(end - start + 1)), nullptr)
            .ok);
    // The export takes particles from the saved cache files, as the end of this test shows, so
    // saving must come before the run.
    engine_state::saveParticlesCache();

    updateRun run(options{}, {false, true, true}, work);
    ASSERT_EQ(run.runToEnd(), updateRun::state::done);
    EXPECT_TRUE(run.getHasParticles());
    const std::string file = slurp(work + "/tmp_opt.particles");
    // Read by msgpack's own reader: the values of one clip, its frames and their particles.
    const msgpack::object_handle handle = msgpack::unpack(file.data(), file.size());
    // A reference into memory owned by the handle, which therefore has to stay alive while the
    // values are read.
    const msgpack::object& values = handle.get();
    ASSERT_EQ(values.type, msgpack::type::ARRAY);
    ASSERT_GT(values.via.array.size, 6u);
    EXPECT_EQ(values.via.array.ptr[2].as<int>(), 1) << "one clip has caches";
    EXPECT_EQ(values.via.array.ptr[3].as<std::string>(), "walk");
    // The expected frame count is end - start, one less than the number of frames solved: 10 for a
    // clip of 0 .. 10.
    EXPECT_EQ(values.via.array.ptr[4].as<int>(), end - start);
    EXPECT_EQ(values.via.array.ptr[5].as<int>(), 1) << "the first frame's one region";
    EXPECT_EQ(values.via.array.ptr[7].as<int>(), solver->getParticleCache().countFrameParticles(start));

    std::string why;
    const std::string hero = path("out/Hero.TvkExport");
    ASSERT_TRUE(saveExportFiles(work, hero, run.getHasParticles(), why)) << why;
    EXPECT_EQ(slurp(hero + "/Hero.particles"), file);

    // A cache that lost its file: the set goes without particles, the rest as before.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".pcache") fs::remove(entry.path());
    // The solver and its particles are still in memory here. Removing the .pcache files alone is
    // enough to make the run go without them.
    updateRun without(options{}, {false, true, true}, work);
    tvk::test::captureReports();
    ASSERT_EQ(without.runToEnd(), updateRun::state::done);
    tvk::test::takeReports();
    EXPECT_FALSE(without.getHasParticles());
    // The earlier run left a particles file in this folder, so its absence shows that the new set
    // removed it and did not leave it to be copied with the wrong clips.
    EXPECT_FALSE(fs::exists(work + "/tmp_opt.particles"));
    // The particles manager is global, so it is released here to keep this test's solver and
    // source out of later tests.
    engine_state::releaseParticlesManager();
}

TEST_F(GameExportRun, PremultipliedAlphaIsWrittenIntoThePictureAndRecordedInThePackedFile)
{
    // The project's picture with partly transparent bands, so premultiplying shows.
    bool renamed = false;
    const std::string picture = engine_state::getCharacterImagePath(renamed);
    int width = 0, height = 0;
    unsigned char* source = loadAppleImage(picture, width, height, false);
    ASSERT_NE(source, nullptr);
    // Copies the loaded pixels and frees the buffer at once, so source must not be used after
    // this. Going by pixel row, each third row becomes opaque and the rows between get alpha 100.
    // Fully transparent pixels stay as they are.
    const std::vector<unsigned char> straight = [&] {
        std::vector<unsigned char> pixels(source, source + size_t(width) * size_t(height) * 4);
        free(source);
        for (size_t p = 0; p < pixels.size(); p += 4)
            if (pixels[p + 3] != 0) pixels[p + 3] = (p / 4 / size_t(width)) % 3 == 0 ? 255 : 100;
        return pixels;
    }();
    // Overwrites the picture in the scratch project, so the runs below export the banded version.
    ASSERT_TRUE(saveAppleImage(picture, straight.data(), width, height, false));

    const auto packHeader = [&] {
        const std::string file = slurp(makePackFilePath(work, "tmp_opt"));
        const msgpack::object_handle handle = msgpack::unpack(file.data(), file.size());
        return handle.get().via.array.ptr[0].as<std::vector<std::string>>();
    };
    // Returns an empty list if the picture cannot be loaded, so callers compare sizes or whole
    // lists before indexing into it.
    const auto writtenPicture = [&] {
        int w = 0, h = 0;
        unsigned char* pixels = loadAppleImage(makeImageFilePath(work, "tmp_opt"), w, h, false);
        EXPECT_TRUE(pixels && w == width && h == height);
        std::vector<unsigned char> copy;
        if (pixels) copy.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
        free(pixels);
        return copy;
    };

    options settings;
    settings.premultiplyAlpha = true;
    settings.deltaCompress = 2;
    ASSERT_EQ(updateRun(settings, {false, true, true}, work).runToEnd(), updateRun::state::done);
    const std::vector<unsigned char> premultiplied = writtenPicture();
    ASSERT_EQ(premultiplied.size(), straight.size());
    int partial = 0;
    for (size_t p = 0; p < straight.size(); p += 4) {
        const int alpha = straight[p + 3];
        // Counts pixels that premultiplying must visibly change: partly transparent, with some
        // red. Without enough of them the comparison could pass on a picture that was only copied.
        partial += alpha == 100 && straight[p] > 0;
        ASSERT_EQ(premultiplied[p + 3], alpha) << p / 4;
        // Adding 127 before dividing rounds to the nearest value: 150 at alpha 100 gives 15127 /
        // 255 = 59, where plain division would give 58. At alpha 255 the colour is unchanged.
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(premultiplied[p + c], (straight[p + c] * alpha + 127) / 255) << p / 4 << " channel " << c;
    }
    EXPECT_GT(partial, 100) << "the bands reached the written picture";
    // One "animation" entry for each of the three clips, then the alpha mark, then the delta mode,
    // whose 2 comes from deltaCompress.
    EXPECT_EQ(packHeader(), (std::vector<std::string>{"base", "animation", "animation", "animation",
                                                      "premultiplied_alpha", "deform_comp2"}));

    // A later run that only reduces the mesh keeps the picture as it was, not premultiplied twice.
    settings.resolution = 0.5f;
    // Premultiplying is still switched on here, so a second pass would show: 200 at alpha 100
    // becomes 78 the first time and would become 31 the second.
    ASSERT_EQ(updateRun(settings, {false, false, true}, work).runToEnd(), updateRun::state::done);
    EXPECT_EQ(writtenPicture(), premultiplied);

    // Off: the picture as drawn and no mark in the packed file.
    settings.premultiplyAlpha = false;
    // The bake is asked for again because the picture in the work folder is premultiplied and has
    // to be replaced from the project's own.
    ASSERT_EQ(updateRun(settings, {false, true, true}, work).runToEnd(), updateRun::state::done);
    EXPECT_EQ(writtenPicture(), straight);
    EXPECT_EQ(packHeader(), (std::vector<std::string>{"base", "animation", "animation", "animation", "deform_comp2"}));
}

TEST(GameExportOptions, TextsAreReadAndRangesKeptAsTheWindowPromises)
{
    // The leading number counts and the rest is ignored. Results are held within 0.1 .. 20, and
    // text with no number ends up at the lower limit.
    for (const auto& [text, scale] : {std::pair{"0", 0.1f}, {"50", 20.0f}, {"abc", 0.1f}, {"2.5x", 2.5f}})
        EXPECT_FLOAT_EQ(readScale(text), scale) << text;
    for (const auto& [text, gap] : {std::pair{"0", 1}, {"99", 20}, {"7", 7}, {"", 1}})
        EXPECT_EQ(readGapStep(text), gap) << text;
    options atlas;
    atlas.atlasSize = "100";
    // The typed size of 100 is raised to 256. Once powersOfTwo is set, the typed text no longer
    // matters and the second value becomes true.
    EXPECT_EQ(atlasSize(atlas), (std::pair{256, false}));
    atlas.powersOfTwo = 4;
    EXPECT_EQ(atlasSize(atlas), (std::pair{4096, true}));
    EXPECT_EQ(deltaMode(0), 0);
    // The window's choice is not the mode number: choice 1 means mode 3, while 0 and 2 map to
    // themselves.
    EXPECT_EQ(deltaMode(1), 3);
    EXPECT_EQ(deltaMode(2), 2);

    // (stored start, stored end) -> what a clip of 0 .. 100 exports.
    const struct {
        int start, end, wantStart, wantEnd;
    } cases[] = {{-5, 500, 0, 100}, {40, 20, 0, 20}, {30, 30, 0, 30}, {50, 500, 50, 100}, {50, 40, 0, 40}};
    // Both ends are first held inside the clip: -5 .. 500 becomes 0 .. 100. If the start is then
    // not before the end, the end is kept and the start falls back to the clip's: 40 .. 20 becomes
    // 0 .. 20, and 30 .. 30 becomes 0 .. 30.
    for (const auto& c : cases)
        EXPECT_EQ(exportRangeFor(0, 100, c.start, c.end), (std::pair{c.wantStart, c.wantEnd}))
            << c.start << ".." << c.end;
    EXPECT_EQ(exportRangeFor(10, 100, 0, 50), (std::pair{10, 50})) << "an unreadable start is the clip's";

    options remesh;
    // Default options keep the mesh whole and hold no overrides, so there is nothing to reduce.
    EXPECT_FALSE(needsRemesh(remesh, {"body"}));
    remesh.regionResolutionOverrides["gone"] = {true, 50};
    EXPECT_FALSE(needsRemesh(remesh, {"body"})) << "only regions of the character count";
    remesh.regionResolutionOverrides["body"] = {true, 50};
    EXPECT_TRUE(needsRemesh(remesh, {"body"}));
}

} // namespace
