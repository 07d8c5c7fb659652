// Writes a starting corpus for every fuzz target with the program's own writers: a small
// project (grid, rig, motors with curves, two clips, lists), its side files, an archive of it,
// the runtime export of a baked character, a particle cache, a picture, a sprite atlas, a movie
// and a GIF, a scene script and pattern calls.
// Usage: fuzz_seeds <folder>; each target's seeds go to <folder>/<target>/.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "document/archiver_doc.h"
#include "document/project_restore.h"
#include "document/project_sections.h"
#include "export/texture_atlas.h"
#include "foundation/base64.h"
#include "foundation/block_compress.h"
#include "foundation/data_serialize.h"
#include "foundation/fbx_scene.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/anchor_point_holder.h"
#include "model/bone_tree_json.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_template.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/rig_fixture.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/scene/mesh_opacity_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "particles/char_embed_pos.h"
#include "particles/force_fields.h"
#include "particles/particle_cache.h"
#include "particles/particle_sources.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "particles/solver_sensor.h"
#include "runtime/flat_binary_export.h"
#include "runtime/runtime_fixture.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "state/guide_canvas.h"
#include "video/gif_writer.h"
#include "video/movie_writer.h"

namespace fs = std::filesystem;
using namespace tvk::engine_state;
using rigtest::addBone;
using rigtest::pt;

namespace {

// Builds sample data with the program's own classes, mostly through files in a work folder, and
// copies the results into the corpus. Each seed ends in seed(), which writes a byte string below
// this path, so main() sets it before calling any generator. projectSeeds() calls makeProject()
// first, because the savers it uses work on the engine's global state instead of taking the
// project as an argument. The work folder can go once the generators return, since the seeds are
// copies.
fs::path corpus;

// Creates the target's folder when needed and replaces a file of the same name, so seeds of one
// target need different names. Binary mode and the string's own length keep zero bytes, which the
// pattern seeds use as separators.
void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(corpus / target);
    std::ofstream(corpus / target / name, std::ios::binary) << bytes;
}

// Reads the file back from disk, so its writer has to be finished with it: the zip and the GIF are
// closed before they are passed here.
void seedFile(const std::string& target, const std::string& name, const fs::path& file)
{
    // Every file seeded is the program's own, of some megabytes at most.
    seed(target, name, readFileToString(file.string(), fileLimits::kCharacterDocument));
}

// Serializes one value without whitespace, so a section cut from a larger document can stand as a
// document of its own.
std::string compact(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A particle graph of every node kind: a solver whose two sources follow an embedded point, whose
// fields push them and whose sensor scales what its shader records.
void addParticleGraph()
{
    using namespace ParticleEngine;
    ParticlesManager& graph = *getParticlesManager();
    // Registers a node and returns it with its own type, so a node can be created, added and kept
    // in one expression and its members still be reached.
    auto add = [&](auto node) {
        graph.addObject(node);
        return node;
    };
    auto solver = add(std::make_shared<ParticlesSolver>());
    auto radial = add(std::make_shared<RadialSource>());
    auto expiry = add(std::make_shared<LifetimeSubEmitSource>());
    auto point = add(std::make_shared<CharEmbedPos>());
    auto sensor = add(std::make_shared<SolverSensor>());
    radial->stored.useTrail = true;
    radial->stored.useSpriteAnimation = true;
    radial->stored.spriteAnimation = {2, 3};
    point->embedTri = 1;
    // The two sources have different types, and a braced list in a loop needs a single one, hence
    // the conversion to the base pointer.
    for (const auto& source : {std::shared_ptr<dataFlow::Object>(radial), std::shared_ptr<dataFlow::Object>(expiry)})
        solver->getObjectNodeProperty("Source")->addObjectConnection(source);
    // The whole list is built before the loop starts, so all four fields are in the graph before
    // the first is connected.
    for (const auto& field : std::vector<std::shared_ptr<dataFlow::Object>>{
             add(std::make_shared<GravityField>()), add(std::make_shared<WindField>()),
             add(std::make_shared<DragField>()), add(std::make_shared<CurlNoiseField>())})
        solver->getObjectNodeProperty("Fields")->addObjectConnection(field);
    solver->getObjectNodeProperty("Sensors")->addObjectConnection(sensor);
    // The receiving property makes the call and is given the source property together with the
    // node that owns it. Here the radial source's X follows the point's output, and below the
    // shader's alpha scale follows the sensor's lifetime.
    radial->getProperty("Position.X")->addConnection(point->getProperty("OutputPoint.X"), point.get());
    solver->getShaderNode().getProperty("ColorScale.A")->addConnection(sensor->getProperty("Lifetime"), sensor.get());
}

// The open project: a 4 x 3 grid, a rig r -> a with one weighted region, an FK motor and an
// opacity motor with a curve in clip "walk", clip "run" beside it, an anchor and a capture.
void makeProject(const fs::path& folder)
{
    // The same folder projectSeeds() later reads the side files from, so the project path has to
    // be set to it before anything is saved.
    setProjectPath(folder.string());
    setGlobalMeshGrid(new meshGrid(4, 3));
    getAnimClips() = {meshAnimClip("walk", 0, 24), meshAnimClip("run", 5, 40)};
    // Looked up by name, so the clip list above has to hold "walk" already.
    setActiveClipByName("walk");

    auto* rig = new meshBoneComposition();
    meshBone* root = addBone(nullptr, "r", pt(0, 0), pt(0, 2), 1);
    meshBone* arm = addBone(root, "a", pt(0, 2), pt(1, 2), 2);
    // Called on the root once the arm hangs below it; a bone attached later would not have taken
    // part.
    root->computeRestParentTransforms();
    rig->setRootBone(root);
    rig->updateBoneTagIdCnter();
    // A unit square of four vertices and two triangles, 0 1 2 and 2 1 3, which share the edge
    // between vertices 1 and 2.
    auto* region = new meshTriPackage("body", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 2, 1, 3}, {1, 1}, true);
    rig->addTriPackage(region);
    // One weight for each vertex of the region, in vertex order. The two bones add up to 1
    // everywhere: vertex 1 has 0.5 + 0.5, vertex 3 has 0.25 + 0.75, and vertices 0 and 2 follow r
    // alone.
    region->getBoneWeights("r") = {1, 0.5f, 1, 0.25f};
    region->getBoneWeights("a") = {0, 0.5f, 0, 0.75f};
    setGlobalBoneComposition(rig);

    // The sections of "walk" are read from an empty object before any motor is added, so the
    // motors below go on top of whatever state that read leaves.
    dataExSerialize::baseNode empty(1, "");
    empty.loadString("{}");
    readClipSections(empty, "walk");
    auto* fk = new meshFKMotor();
    fk->setName("motor_1");
    // Points at the bone in the rig itself, not at a copy, so the rig has to be built before the
    // motor.
    fk->setBoneChain({arm});
    getGlobalBonesMotorManager()->addMotor(fk);
    auto* opacity = new meshOpacityMotor();
    opacity->setName("opacity_1");
    // The key is added only if this interpolator is the Bezier kind; otherwise the motor still
    // joins the manager, without the key.
    if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(opacity->getInterpolator("opacity")))
        curve->addKey(10.0f, 40.0f);
    getGlobalOpacityMotorManager()->addMotor(opacity);
    getAnchorPointHolder()->setAnchor("walk", {3, 4});
    getPoseCaptureManager()->addCapture(meshAnimPoseCapture("pose_1", "pose_1.png"));
    getExportFrameRangeMap()["walk"] = {2, 20};
    // Both parts name entries of the clip list set above; keep the names in step when a clip is
    // renamed.
    getCompositeClipMap()["both"] = {{"walk", 0, 10, 0}, {"run", 5, 9, 1}};
    addParticleGraph();
}

// Saves the project and cuts seeds from the saved text and side files. The archive part near the
// end changes the clip list and saves over character.csf, so a seed meant to show the original
// project has to be taken before it or from the text read here.
void projectSeeds(const fs::path& folder)
{
    makeProject(folder);
    const fs::path character = folder / "character.csf";
    if (!saveCharacterData(character.string(), "seed", true)) std::cout << "The project was not saved\n";
    // Holds the first save for the rest of the function: the sections, the compressed blocks and
    // the base64 sample come from this string, even after the file has been saved again.
    const std::string text = readFileToString(character.string(), fileLimits::kCharacterDocument);
    for (const char* target : {"fuzz_project_restore", "fuzz_json_node_layer", "fuzz_section_files",
                               "fuzz_anchor_holder_file"})
        seed(target, "character.csf", text);
    seedFile("fuzz_project_meta", "project_meta.json", folder / "project_meta.json");
    seedFile("fuzz_sounds_file", "sounds.data", folder / "sounds.data");
    // Written by hand to mix line endings: plain newlines, one carriage return with newline, and a
    // last line with none.
    seed("fuzz_phoneme_file", "mouth.dat", "MohoSwitch1\n0 rest\n5 MBP\n12 AI\r\n20 WQ");
    GuideCanvas guides(800, 600);
    guides.addStrokePoint(10.0f, 20.0f, 3, true);
    guides.addStrokePoint(60.0f, 20.0f, 3, false);
    // The point erased at x 30 lies on the line just drawn, which runs from x 10 to x 60 at the
    // same y of 20.
    guides.setErase(true);
    guides.addStrokePoint(30.0f, 20.0f, -2, true);
    guides.saveToFile((folder / "guide_canvas.data").string(), "run");
    guides.saveToFile((folder / "guide_canvas.data").string(), "walk");
    seedFile("fuzz_guide_canvas", "guide_canvas.data", folder / "guide_canvas.data");
    saveCompositeClips((folder / "composites.json").string(), false);
    seedFile("fuzz_composite_clips", "composites.json", folder / "composites.json");
    saveParticlesCache();
    seedFile("fuzz_particles_meta", "particles_meta.json", getParticlesMetaPath());

    // Each section the section readers take on their own.
    rapidjson::Document doc;
    dataExSerialize::parseJson(doc, text);
    // RapidJSON asserts when a member asked for by name is absent, so these names have to match
    // what the save writes. The particle graph's key also carries the name of the active clip.
    seed("fuzz_mesh_grid", "grid.json", compact(doc["MeshGrid"]));
    seed("fuzz_editor_rig", "rig.json", compact(doc["MeshBoneComposition"]));
    seed("fuzz_bone_tree", "bones.json", compact(doc["MeshBoneComposition"]["all_bones"]));
    seed("fuzz_particle_graph", "graph.json", compact(doc["ParticlesManager.walk"]));
    for (auto m = doc.MemberBegin(); m != doc.MemberEnd(); ++m) {
        const std::string key = m->name.GetString();
        // The object test comes first because HasMember may only be called on an object. Sections
        // are picked by having motors, not by name, so a new kind of motor section is included
        // without a change here.
        if (!m->value.IsObject() || !m->value.HasMember("motors")) continue;
        for (auto motor = m->value["motors"].MemberBegin(); motor != m->value["motors"].MemberEnd(); ++motor) {
            // One seed for each motor with interpolators. The section's key is part of the file
            // name, so motors of the same name in two sections do not overwrite each other.
            if (motor->value.IsObject() && motor->value.HasMember("interpolators"))
                seed("fuzz_curves", key + "." + motor->name.GetString() + ".json", compact(motor->value));
        }
    }

    // Built over the live rig's own root bone. The template does not delete its bones, so the
    // global rig outlives it.
    meshBoneTemplate rigTemplate(getGlobalBoneComposition()->getRootBone());
    rigTemplate.setBonePart(getGlobalBoneComposition()->getRootBone(), "torso");
    rigTemplate.writeFile((folder / "rig.tvkRig").string());
    seedFile("fuzz_rig_template", "rig.tvkRig", folder / "rig.tvkRig");

    // The archive of the project after two saves.
    VersionArchiver::archiverDoc archive;
    const std::string archivePath = (folder / "archive.data").string();
    // The archive is opened on the first save and given that same content as its first change. The
    // second change follows once "jump" has been added and the project saved over the same file.
    archive.openArchive(archivePath, character.string());
    archive.addChange(character.string(), archivePath);
    getAnimClips().push_back(meshAnimClip("jump", 0, 8));
    saveCharacterData(character.string(), "seed", false);
    archive.addChange(character.string(), archivePath);
    seedFile("fuzz_archive", "archive.data", archivePath);

    for (int level : {1, 2}) {
        // The buffer is sized for output larger than its input, as can happen with data that does
        // not compress, then cut to the size the compressor returns. The 12 characters below get
        // 26 bytes to start with.
        std::string block(2 * text.size() + 2, '\0');
        block.resize(size_t(blockCompressLevel(level, text.data(), int(text.size()), block.data())));
        // The target's first byte sets the output's capacity in steps of 64 bytes.
        seed("fuzz_block_decompress", "level" + std::to_string(level), char(255) + block);
        // A short repeating text, so there are earlier bytes to refer back to even in a tiny
        // block.
        const std::string small = "abcabcabcabc";
        block.assign(2 * small.size() + 2, '\0');
        block.resize(size_t(blockCompressLevel(level, small.data(), int(small.size()), block.data())));
        // A first byte of 1 gives an output capacity of 64 bytes, enough for the 12 characters.
        seed("fuzz_block_decompress", "small" + std::to_string(level), char(1) + block);
    }
    // Lengths 1, 2 and 3 cover the ways a base64 text can end: two padding signs, one and none.
    // The longer sample adds many full groups, and each length gives its seed a different name.
    for (const std::string& bytes : {std::string("a"), std::string("ab"), std::string("abc"), text.substr(0, 200)})
        seed("fuzz_base64", "len" + std::to_string(bytes.size()),
             base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Writes one baked character with two clips, then uses the same text as a plain file for two
// targets and as the single entry of a zip.
void runtimeSeeds(const fs::path& folder)
{
    runtimetest::bakedCharacter character;
    std::vector<meshBoneExportPacket> packets = {character.packet("walk", 0, 12), character.packet("run", 2, 8)};
    const fs::path json = folder / "character_data.json";
    character.write(packets, json.string(), 1.0f, 3);
    const std::string text = readFileToString(json.string(), fileLimits::kRuntimeCharacter);
    seed("fuzz_runtime_json", "character_data.json", text);
    seed("fuzz_flat_binary", "character_data.json", text);

    const fs::path zipped = folder / "character_data.zip";
    // The order is fixed by minizip: an entry is opened, written and closed, then the archive is
    // closed. That last call writes the central directory, without which the file cannot be opened
    // as a zip, so the seed is taken after it.
    zipFile zip = zipOpen64(zipped.string().c_str(), APPEND_STATUS_CREATE);
    zipOpenNewFileInZip64(zip, "character_data.json", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, text.data(), unsigned(text.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    seedFile("fuzz_runtime_zip", "character_data.zip", zipped);
}

void particleAndImageSeeds(const fs::path& folder)
{
    ParticleEngine::ParticleCache cache;
    // Has to equal the identifier fuzz_particle_cache.cpp gives its cache before loading; change
    // the two together.
    cache.cacheId = 7;
    for (int frame : {0, 1}) {
        cache.openFrame(frame);
        ParticleEngine::ParticleSnapshot particle;
        particle.position = {1, 2, 3};
        // Both frames get trail points but only frame 1 has the flag set, so the file holds a
        // particle of each sort.
        particle.hasTrail = frame == 1;
        particle.trail = {{0, 0}, {1, 1}};
        cache.frames[frame][3].push_back(particle);
    }
    cache.writeCacheFile((folder / "cache.pcache").string());
    seedFile("fuzz_particle_cache", "cache.pcache", folder / "cache.pcache");

    // Four bytes for each pixel of a 3 by 2 picture, 24 in all. The values wrap at 256, so byte 7
    // is 259 - 256 = 3, and alpha varies like the colors.
    std::vector<unsigned char> pixels(4 * 3 * 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 37);
    saveAppleImage((folder / "image.png").string(), pixels.data(), 3, 2, false);
    seedFile("fuzz_images", "image.png", folder / "image.png");

    // A sprite atlas of two packed sprites, for the container's readers and the canvas's.
    TextureAtlas::Container atlas(64);
    atlas.addMember(30, 20)->tag_id = 5;
    atlas.addMember(10, 40);
    // Packed before toJSON() is called, so the text describes the sprites after packing.
    atlas.packMembers(true);
    for (const char* target : {"fuzz_texture_atlas", "fuzz_atlas_portions"})
        seed(target, "atlas.json", atlas.toJSON());
}

// A movie and a GIF of three small frames through our writers, a GIF declaring a huge screen,
// scene scripts answering every call the target makes, and one pattern call of each kind:
// find, match, gsub and gmatch from the first character (the first byte names the call and the
// start; subject, pattern and replacement follow, apart by zero bytes).
void movieAndScriptSeeds(const fs::path& folder)
{
    constexpr int width = 16, height = 8;
    recordFrameList frames;
    gifFileState gif;
    // A GIF that cannot be opened skips just the GIF steps; the frames are still saved as
    // pictures, because the movie writer below takes their paths.
    const bool gifOpen = gifOpenFile(gif, (folder / "movie.gif").string(), width, height, 4);
    for (int f = 0; f < 3; ++f) {
        std::vector<unsigned char> pixels(4 * width * height);
        // Each frame is shifted by 50 so that no two are alike: byte 4 is 52 in frame 0 and 102 in
        // frame 1. Every fourth byte is alpha and is forced to 255, which keeps the pixels opaque.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 13 + f * 50) | (i % 4 == 3 ? 0xff : 0);
        frames.push_back(folder / ("frame" + std::to_string(f) + ".png"));
        saveAppleImage(frames.back().string(), pixels.data(), width, height, false);
        if (gifOpen) gifAppendFrame(gif, pixels.data(), width, height, 4, 8, false);
    }
    // Each file becomes a seed only if its writer reports success, so the corpus may lack one of
    // them without the run stopping.
    if (gifOpen && gifCloseFile(gif)) seedFile("fuzz_movie_reader", "movie.gif", folder / "movie.gif");
    if (appleVideoWriteMovie(frames, width, height, (folder / "movie.mov").string(), nullptr))
        seedFile("fuzz_movie_reader", "movie.mov", folder / "movie.mov");
    // Three 1 x 1 images on a screen of 16000 x 16000, which the reader refuses from the header.
    std::string hugeScreen = {'G', 'I', 'F', '8', '9', 'a', '\x80', '\x3E', '\x80', '\x3E', '\x80', 0, 0,
                              0, 0, 0, '\xFF', '\xFF', '\xFF'};
    // Built from a braced list because the bytes include zeros, where a string made from a plain
    // literal would end. Each pass adds one whole image of 15 bytes, and the byte that ends a GIF
    // follows once after the loop.
    for (int i = 0; i < 3; ++i)
        hugeScreen += std::string{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
    seed("fuzz_movie_reader", "huge_screen.gif", hugeScreen + '\x3B');

    // The function names have to match those the target's calls reach. With "start" announced and
    // update() run once, heard holds START, battle, a, b and c, so name() gives
    // "START,battle,a,b,c---".
    seed("fuzz_scene_script", "scene.lua", R"lua(local modes = {"start", "battle"}
local heard = {}
function getAvailableModes() return modes end
function announceEvent(name)
  heard[#heard + 1] = name:gsub("%a+", string.upper)
  if name == "start" then heard[#heard + 1] = modes[2] end
end
function update()
  local co = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
  local ok, total = pcall(function() return co() + co() + co() end)
  for word in ("a b c"):gmatch("%a") do heard[#heard + 1] = word end
  return ok and total or 0
end
function name() return table.concat(heard, ",") .. string.rep("-", 3) end
)lua");
    // The sandbox's own pieces: catchers, a handler, finalizers, metamethods and patterns with
    // captures, balances, frontiers and back references.
    seed("fuzz_scene_script", "sandbox.lua", R"lua(local log = setmetatable({}, {__index = function(t, k) return k end})
local function fail(x) error({code = x}) end
function getAvailableModes() return setmetatable({"a", 2, "b"}, {__len = function() return 9 end}) end
function announceEvent(name, manager)
  local ok, e = xpcall(fail, function(e) return tostring(e.code) end, name)
  log[#log + 1] = e
  setmetatable({}, {__gc = function() log[#log + 1] = "gone" end})
  collectgarbage()
  pcall(function() manager:setSceneModeSwitchTo(name:rep(2, ",")) end)
end
function update()
  local text = ("key=(a(b)c) 42"):gsub("(%w+)=(%b())", "%2%1")
  for a, b in text:gmatch("()(%f[%d]%d+)") do log[#log + 1] = a .. b end
  log[#log + 1] = tostring(("abab"):match("(ab)%1")) .. tostring(("x"):find("()", 2))
  table.sort(log, function(x, y) return tostring(x) < tostring(y) end)
end
function name() return log.missing .. #log end
)lua");
    const char* const subject = "key = value; other = 42";
    // Listed in the order of kCalls in fuzz_script_patterns.cpp, since the index becomes the call
    // number. On this subject find captures "key" and "value", match gives "42", and gmatch gives
    // "key", "value" and "other".
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"find", "(%w+) = (%w+)"}, {"match", "%d+$"}, {"gsub", "(%w+) = (%w+)"}, {"gmatch", "%a+"}};
    for (size_t call = 0; call < calls.size(); ++call) {
        // The target takes the call from the byte modulo 4 and the start from the byte divided by
        // 4, less 4. For gsub the byte is 22: 22 % 4 = 2, and 22 / 4 - 4 = 1.
        std::string bytes(1, char(4 * 5 + call)); // start at 1
        bytes += subject + std::string(1, '\0') + calls[call].second;
        // Only gsub reads a third part. The target passes it the start as the limit on
        // replacements, so 1 swaps just the first pair: "value = key; other = 42".
        if (calls[call].first == "gsub") bytes += std::string(1, '\0') + "%2 = %1";
        seed("fuzz_script_patterns", calls[call].first, bytes);
    }
}

} // namespace

// A skinned square under a two-bone chain with one clip, as the scene writer lays it out.
void motionSeeds()
{
    fbx::Scene scene;
    scene.name = fbx::kNativeSceneName;
    // addNode() returns an index, by which the nodes refer to each other. A parent of -1 means
    // none, so the mesh and the hip stand at the top and the knee hangs below the hip.
    const int mesh = scene.addNode("meshNode", -1);
    scene.nodes[size_t(mesh)].kind = fbx::NodeKind::Mesh;
    // An index into scene.meshes, which is still empty here; the square has to be the first mesh
    // pushed below.
    scene.nodes[size_t(mesh)].mesh = 0;
    const int hip = scene.addNode("hip", -1);
    const int knee = scene.addNode("knee", hip);
    for (int n : {hip, knee})
        scene.nodes[size_t(n)].kind = fbx::NodeKind::Skeleton;
    scene.nodes[size_t(knee)].translation = {4, 0, 0};
    scene.nodes[size_t(knee)].preRotation = {0, 0, 15};
    fbx::Mesh square;
    square.controlPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // FBX marks the last corner of a polygon by storing it as -(index + 1), so -3 is point 2 and
    // -4 is point 3, giving triangles 0 1 2 and 0 2 3. The UV indices below name the same corners
    // without that mark.
    square.polygonVertexIndex = {0, 1, -3, 0, 2, -4};
    square.uvLayers.push_back({"DiffuseUV", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}});
    // Only the hip holds weights, for all four control points; the knee has none and carries the
    // animation instead.
    square.skins.push_back(
        {"", {{"hip", hip, {0, 1, 2, 3}, {0.5, 0.5, 1, 1}, glm::dmat4(1.0), glm::dmat4(1.0)}}});
    scene.meshes.push_back(square);
    scene.poses.push_back({"meshNode", true, {{hip, glm::dmat4(1.0)}}});
    fbx::AnimCurveNode turn{"R", knee, "Lcl Rotation", {}};
    // Slot 2 is the third axis, so the knee turns from 0 to 90 about z in half a second. The stack
    // below ends at the time of this last key; move both together.
    turn.curves[2] = fbx::AnimCurve{0.0, {0, fbx::secondsToTicks(0.5)}, {0.0f, 90.0f}, {4, 2}};
    scene.stacks.push_back({"walk", 0, fbx::secondsToTicks(0.5), {{"Base Layer", {turn}}}});
    const std::vector<uint8_t> bytes = fbx::writeBinary(fbx::toDocument(scene));
    seed("fuzz_fbx", "walk.fbx", std::string(bytes.begin(), bytes.end()));
}

// Expects the corpus folder as its one argument and returns 2 on wrong usage, before anything is
// written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }
    corpus = argv[1];
    // The process id keeps the work folders of runs at the same time apart.
    const fs::path work = fs::temp_directory_path() / ("tvk_seeds_" + std::to_string(::getpid()));
    fs::create_directories(work);
    projectSeeds(work);
    runtimeSeeds(work);
    particleAndImageSeeds(work);
    movieAndScriptSeeds(work);
    motionSeeds();
    fs::remove_all(work);
    std::cout << "Seeds written to " << corpus << "\n";
    return 0;
}
