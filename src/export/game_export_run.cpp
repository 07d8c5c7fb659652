/*
 * Runs a game export as a state machine and copies a finished set to the user's folder. Each step
 * does one stage: fit the atlas, bake one clip, write the full runtime JSON, derive the set's JSON
 * from it, or build the other assets from that. Stages write into a staging folder, and the last
 * one renames the files into the work folder. The baker gathers what the clips yield until the
 * character is written; shared tables carry tints and atlas images to runs that skip that. A
 * failure records its text, ends the run and deletes staging.
 */
#include "export/game_export_run.h"

#include "document/clip_operations.h"
#include "document/engine_values.h"
#include "document/project_files.h"
#include "document/project_sections.h"
#include "export/atlas_files.h"
#include "export/export_clip_bake.h"
#include "export/swap_res_export.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "model/morph_shape.h"
#include "model/skin_swap_collection.h"
#include "model/vert_attach_holder.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_atlas_packet.h"
#include "platform/ui_bridge.h"
#include "runtime/alembic_export.h"
#include "runtime/clip_metadata.h"
#include "runtime/flat_binary_export.h"
#include "runtime/json_export.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/packed_export.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace engine_state = tvk::engine_state;
namespace fs = std::filesystem;

namespace gameExport {

namespace {

// Base name of the full JSON, before any reduction. It stays in the work folder beside the set so
// that a later run can reduce it again without baking the clips.
constexpr const char* kGenName = "tmp_gen";
constexpr const char* kOptName = "tmp_opt";
constexpr float kAlembicLayerSpacing = 0.1f;
constexpr int kAtlasSearchSteps = 30;
// Lower bound of the side handed to the atlas search: a 1024 x 900 picture searches with 1600, a
// 3000 x 2000 one with 3000.
constexpr int kSmallestFittedAtlas = 1600;

const char* const kAtlasTooSmall = "FAILED to Export! Pick a larger Texture Atlas Size!";

// The suffixes of one set, in the order the set is copied out (the meta data last).
const std::vector<std::string>& setSuffixes()
{
    // Both finish() and saveExportFiles() walk this list and stop at the first file they cannot
    // take, so buildAssets() and the stages before it must produce each entry on every run.
    static const std::vector<std::string> suffixes = {"_character_img.png", "_character_data.json",
                                                      "_character_data.bytes", "_character_data.tarvick_pack",
                                                      "_character_data.abc"};
    return suffixes;
}
constexpr const char* kMetaSuffix = "_character_meta.mdata";
constexpr const char* kParticlesSuffix = ".particles";

// Reads up to the first character that is no digit: "12px" gives 12 and "1.9" gives 1. Text
// without a number, or with one too large for an int, fails the extraction and gives 0.
int leadingInt(const std::string& text)
{
    std::istringstream in(text);
    int value = 0;
    return in >> value ? value : 0;
}

float leadingFloat(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // strtof leaves end at begin when it finds no number. Infinity and NaN also become 0, so the
    // clamp in readScale() gets a finite value.
    return end == begin || !std::isfinite(value) ? 0.0f : value;
}

// A region's tint is white on a frame when each channel is within 0.1 % of full.
bool isWhite(const meshOpacityCache& entry)
{
    return std::abs(entry.red - 100.0f) <= 0.1f && std::abs(entry.green - 100.0f) <= 0.1f &&
           std::abs(entry.blue - 100.0f) <= 0.1f;
}

uint8_t channelByte(float percent)
{
    // The clamp comes before the cast because converting a float outside the byte's range is
    // undefined. The cast cuts the fraction off: 50 % is 127.5 and becomes 127.
    return uint8_t(std::clamp(percent / 100.0f * 255.0f, 0.0f, 255.0f));
}

std::string joined(const std::string& folder, const std::string& name, const std::string& suffix)
{
    return folder + "/" + name + suffix;
}

} // namespace

std::string makeJsonFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, "_character_data.json");
}
std::string makeImageFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, "_character_img.png");
}
std::string makeFlatFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, "_character_data.bytes");
}
std::string makeMetaFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, kMetaSuffix);
}
std::string makePackFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, "_character_data.tarvick_pack");
}
std::string makeAbcFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, "_character_data.abc");
}
std::string makeParticlesFilePath(const std::string& folder, const std::string& name)
{
    return joined(folder, name, kParticlesSuffix);
}

float readScale(const std::string& text)
{
    // Text without a number therefore ends at the lower limit, 0.1, and not at a scale of 1.
    return std::clamp(leadingFloat(text), 0.1f, 20.0f);
}

int readGapStep(const std::string& text)
{
    return std::clamp(leadingInt(text), 1, 20);
}

std::pair<int, bool> atlasSize(const options& settings)
{
    static constexpr int kPowers[] = {512, 1024, 2048, 4096};
    // Index 0 and anything outside the table fall back to the typed text, which also keeps the
    // array access below in range. A typed 300 gives (300, false), a typed 200 gives (256, false),
    // and index 2 gives (1024, true).
    if (settings.powersOfTwo <= 0 || settings.powersOfTwo > 4) {
        const int typed = leadingInt(settings.atlasSize);
        return {typed > 255 ? typed : 256, false};
    }
    return {kPowers[settings.powersOfTwo - 1], true};
}

int deltaMode(int index)
{
    return index == 1 ? 3 : index == 2 ? 2 : 0;
}

bool needsRemesh(const options& settings, const std::vector<std::string>& regionNames)
{
    // The margin lets a resolution that is 1 but for rounding count as full: 0.996 asks for
    // nothing, 0.99 asks for a reduction.
    if (settings.resolution < 0.995f) return true;
    // The loop goes over the given names, not over the overrides, so an entry kept for a region
    // that is not among them has no effect. An enabled override counts whatever its percentage,
    // even 100.
    for (const std::string& name : regionNames) {
        const auto entry = settings.regionResolutionOverrides.find(name);
        if (entry != settings.regionResolutionOverrides.end() && entry->second.first) return true;
    }
    return false;
}

updateRun::updateRun(options settings, recalcData recalc, std::string workFolder,
                     std::shared_ptr<characterTables> tables)
    : settings(std::move(settings)), recalc(recalc), workFolder(std::move(workFolder)),
      tables(std::move(tables))
{
    // The parameter workFolder has been moved from, so the member is named through this. The
    // process id separates programs that share a work folder; within one process the path is the
    // same for every run, so an earlier run on that folder must be destroyed before the next is
    // constructed.
    staging = this->workFolder + "/staging_" + std::to_string(::getpid());
    std::error_code error;
    fs::create_directories(this->workFolder, error);
    // Clears what an interrupted run may have left under the same path. Each call resets error, so
    // the test below judges the creation of staging alone.
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
    if (error || !fs::is_directory(staging)) {
        fail("The work folder " + staging + " could not be made.");
        return;
    }
    startStages();
}

updateRun::~updateRun()
{
    // Covers a run dropped midway. After done, failed or cancelled the folder has been dealt with
    // already, and removing a missing path is no error.
    std::error_code error;
    fs::remove_all(staging, error);
}

void updateRun::startStages()
{
    std::vector<std::string> all;
    for (const meshAnimClip& clip : engine_state::getAnimClips())
        if (settings.exportClipSelection.empty() || settings.exportClipSelection.count(clip.getName()))
            all.push_back(clip.getName());
    // A run without a rebuild starts from the full JSON and the picture of the previous set, so a
    // rebuild is forced when either is missing.
    const bool rebuild = recalc.rebuildCharacter || !fileExists(makeJsonFilePath(workFolder, kGenName)) ||
                         !fileExists(makeImageFilePath(workFolder, kOptName));
    recalc.rebuildCharacter = rebuild;
    // Reversed because step() takes clips from the back, which bakes them in project order.
    // Without a rebuild the list stays empty and step() passes straight through the baking stage.
    if (rebuild) clipsLeft.assign(all.rbegin(), all.rend());
    // The untouched copy from which bakeClip() refills the list when all clips have to be baked
    // again.
    clipsToBake = clipsLeft;
    // The fixed 2 stands for the reduction and the assets. With an atlas fit, three clips and a
    // rebuild the total is 1 + 3 + 1 + 2 = 7.
    stagesTotal = (recalc.optimizeAtlas ? 1 : 0) + clipsLeft.size() + (rebuild ? 1 : 0) + 2;
    progressText = recalc.optimizeAtlas ? "Optimizing Texture Size..." : "Computing Character...";
}

float updateRun::getProgress() const
{
    // Done is answered separately because a repeated bake can leave the total above the number of
    // stages taken. The value can also fall: 3 of 7 is 0.43, and a bake that restarts three clips
    // makes it 4 of 10, or 0.4.
    return current == state::done ? 1.0f : float(stagesDone) / float(std::max<size_t>(1, stagesTotal));
}

// Deletes staging along with setting the state, so a caller has to return right after it: nothing
// further can be written there. In step() the test of current is what notices a failure inside a
// stage.
void updateRun::fail(const std::string& why)
{
    lastError = why;
    progressText.clear();
    current = state::failed;
    std::error_code error;
    fs::remove_all(staging, error);
}

void updateRun::cancel()
{
    // A run that has ended keeps its state, so a late cancel cannot turn a done or failed run into
    // a cancelled one.
    if (current != state::running) return;
    current = state::cancelled;
    progressText.clear();
    std::error_code error;
    fs::remove_all(staging, error);
}

updateRun::state updateRun::runToEnd()
{
    // Also finishes a run that has already taken some steps, and returns failed at once when the
    // constructor could not make the staging folder.
    while (step()) {
    }
    return current;
}

// Each branch moves stage on before it does its work, and a branch with nothing to do falls
// through to the next in the same call. Without an atlas fit, for example, the first call already
// bakes a clip. The result is true only while there is more to do.
bool updateRun::step()
{
    if (current != state::running) return false;
    // Stage order: the atlas fit, each clip's bake, the character files, the reduction, the assets.
    if (stage == 0) {
        stage = 1;
        if (recalc.optimizeAtlas) {
            meshGrid* grid = engine_state::getGlobalMeshGrid();
            const int side = std::max(
                {grid ? grid->getImageWidth() : 0, grid ? grid->getImageHeight() : 0, kSmallestFittedAtlas});
            const auto [atlasJson, atlasPng] = tvk::ui_bridge::getAtlasFilePaths(engine_state::getProjectPath());
            bool renamed = false;
            fittedAtlasSize = searchAtlasSize(atlasJson, atlasPng, engine_state::getCharacterImagePath(renamed), side,
                                              kAtlasSearchSteps);
            // The fitted size is stored as if it had been typed, with the power of two switched
            // off, so atlasSize() returns it when baker() builds the baker. This has to happen
            // before the first clip is baked.
            settings.atlasSize = std::to_string(fittedAtlasSize);
            settings.powersOfTwo = 0;
            ++stagesDone;
            progressText = "Computing Character...";
            return true;
        }
    }
    // The stage number stays at 1 until the list is empty, one clip a call. The call that finds it
    // empty goes on to write the character.
    if (stage == 1) {
        if (!clipsLeft.empty()) {
            // Copied and popped before the bake, because bakeClip() may replace the whole list and
            // would otherwise have its fresh list shortened.
            const std::string clip = clipsLeft.back();
            clipsLeft.pop_back();
            progressText = "Computing: " + clip;
            bakeClip(clip);
            ++stagesDone;
            return current == state::running;
        }
        stage = 2;
        if (recalc.rebuildCharacter) {
            writeCharacter();
            ++stagesDone;
            progressText = remeshAsked() ? "Remeshing..." : "Building Assets...";
            return current == state::running;
        }
    }
    if (stage == 2) {
        stage = 3;
        // The full JSON comes from this run if it rebuilt the character, else from the previous
        // set. It is only read here; the result goes to staging under the other base name.
        const std::string gen = recalc.rebuildCharacter ? makeJsonFilePath(staging, kGenName)
                                                        : makeJsonFilePath(workFolder, kGenName);
        if (remeshAsked()) {
            // Enabled overrides only, keyed by the tag id that SwapObject compares with the region
            // ids in the JSON. Regions missing here use the overall resolution. Percentages are
            // clamped first: 35 gives 0.35, 0 gives 0.01 and 150 gives 1.
            std::map<int, float> ratios;
            if (meshBoneComposition* rig = engine_state::getGlobalBoneComposition()) {
                for (const meshTriPackage* package : rig->getTriPackages()) {
                    const auto entry = settings.regionResolutionOverrides.find(package->getName());
                    if (entry != settings.regionResolutionOverrides.end() && entry->second.first)
                        ratios[package->getTagId()] =
                            float(std::clamp(entry->second.second, 1, 100)) / 100.0f;
                }
            }
            // The constructor does the loading and reducing, and its failure surfaces in
            // writeToFile() below. A negative or unreadable minimum becomes 0, which makes every
            // region with a triangle open to reduction.
            const SwapObject reduced(gen, std::max(0, leadingInt(settings.minTriangles)), &ratios,
                                     std::clamp(settings.resolution, 0.01f, 1.0f));
            if (!reduced.writeToFile(makeJsonFilePath(staging, kOptName))) {
                fail("The reduced mesh could not be made" +
                     (reduced.getError().empty() ? std::string(".") : ": " + reduced.getError()));
                return false;
            }
        } else if (!fileCopy(gen, makeJsonFilePath(staging, kOptName))) {
            fail("The runtime JSON could not be copied into the work folder.");
            return false;
        }
        // Without a rebuild nothing has put a picture into staging, yet finish() moves one for
        // every run, so the previous one is brought along.
        if (!recalc.rebuildCharacter &&
            !fileCopy(makeImageFilePath(workFolder, kOptName), makeImageFilePath(staging, kOptName))) {
            fail("The character picture could not be copied into the work folder.");
            return false;
        }
        ++stagesDone;
        progressText = "Building Assets...";
        return true;
    }
    if (stage == 3) {
        stage = 4;
        buildAssets();
        ++stagesDone;
        // The set is moved into place only if buildAssets() did not fail; on failure staging is
        // gone already.
        if (current != state::running) return false;
        finish();
        return false;
    }
    return false;
}

bool updateRun::remeshAsked() const
{
    std::vector<std::string> regions;
    if (meshBoneComposition* rig = engine_state::getGlobalBoneComposition())
        for (const meshTriPackage* package : rig->getTriPackages())
            regions.push_back(package->getName());
    // Both are needed: the caller's request and options that change something. Without a rig the
    // region list is empty and only the overall resolution can ask for a reduction.
    return recalc.remesh && needsRemesh(settings, regions);
}

exportClipBaker& updateRun::baker()
{
    // Made once the atlas fit has settled the size. Sprite swapping needs the atlas; so does a
    // power-of-two picture.
    if (!baked)
        baked = std::make_unique<exportClipBaker>(makeImageFilePath(staging, kOptName), atlasSize(settings).first,
                                                  atlasSize(settings).second);
    return *baked;
}

void updateRun::bakeClip(const std::string& clip)
{
    // The baker lives across calls and collects the packets of all clips. Only two outcomes keep
    // the run going: baked moves on to the next clip, and bakeAgain starts over.
    switch (baker().bakeClip(clip)) {
    case exportClipBaker::outcome::baked:
        return;
    case exportClipBaker::outcome::bakeAgain:
        // Replaces whatever was left, so clips baked before are baked once more too. The total
        // grows by the full list although some of the replaced clips had never been taken.
        clipsLeft.assign(clipsToBake.begin(), clipsToBake.end());
        stagesTotal += clipsToBake.size();
        return;
    case exportClipBaker::outcome::atlasDoesNotFit:
        fail(kAtlasTooSmall);
        return;
    case exportClipBaker::outcome::failed:
        fail(baked->getError());
        return;
    }
}

void updateRun::writeCharacter()
{
    // Makes the baker when no clip was baked, since everything below reads its fields.
    baker();
    posedCharacterMesh* entity = baked->entity.get();
    if (!entity) {
        // No clip chosen: the rest pose of the rig with no clips.
        meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
        if (!rig || !rig->getRootBone()) {
            fail("The character has no rig to export.");
            return;
        }
        baked->entity = std::make_unique<posedCharacterMesh>();
        meshBoneRenderManager builder;
        builder.addRender(rig);
        baked->entity->initFromRenderManager(&builder, false, 1);
        entity = baked->entity.get();
        // Guards the front() call below, which needs at least one composition.
        if (entity->getRenderCompositions().empty()) {
            fail("The character has no rig to export.");
            return;
        }
    }
    meshRenderBoneComposition& posed = *entity->getRenderCompositions().front();
    // The JSON writer gets a raw pointer to these coordinates, so the mesh's own ones stand in
    // when the baker holds none.
    if (baked->uvs.empty()) baked->uvs = entity->copyUVs();
    // With no atlas to draw, the character picture itself becomes the set's picture, under the
    // name that finish() expects.
    if (!baked->needAtlas) {
        bool renamed = false;
        const std::string picture = engine_state::getCharacterImagePath(renamed);
        if (!fileCopy(picture, makeImageFilePath(staging, kOptName))) {
            fail("The character picture " + picture + " could not be copied.");
            return;
        }
    }
    // Only a freshly written picture: the copy a later run takes from the work folder has it already.
    if (settings.premultiplyAlpha && !premultiplyImageFile(makeImageFilePath(staging, kOptName))) {
        fail("The character picture could not be premultiplied by its alpha.");
        return;
    }

    // The tables outlive this run, so tints of clips that are no longer exported are dropped
    // first. The images are moved, which leaves the baker's own map unfit for further use.
    tables->regionColors.clear();
    tables->images = std::move(baked->images);
    for (meshBoneExportPacket& packet : baked->packets) {
        const meshOpacityCacheManager& cache = packet.getOpacityCache();
        const auto& frames = cache.getFrameCaches();
        for (meshRenderRegion* region : posed.getRegions()) {
            std::vector<regionColorEntry> entries;
            // A region that is white on every frame, or absent from the clip, gets no table entry.
            // One tinted frame is enough to keep all of its frames, the white ones included.
            bool allWhite = true;
            for (size_t f = 0; f < frames.size(); ++f) {
                for (const meshOpacityCache& entry : frames[f]) {
                    if (entry.name != region->getName()) continue;
                    allWhite = allWhite && isWhite(entry);
                    // Frame lists count from the clip's start: with a start time of 10 the third
                    // list, f = 2, is stored as time 12.
                    entries.push_back({cache.getStartTime() + int32_t(f), channelByte(entry.red),
                                       channelByte(entry.green), channelByte(entry.blue)});
                }
            }
            if (!allWhite) tables->regionColors[packet.getClipName()][region->getName()] = std::move(entries);
        }
    }

    // Written under the full JSON's name even when no reduction follows; the next stage makes the
    // set's own JSON from it. The anchor point holder is dereferenced and must exist.
    if (!writeRuntimeJSON(baked->packets, posed, entity->getIndexCount(), entity->getPointCount(),
                          reinterpret_cast<const int*>(entity->getIndices()), entity->getPoints(),
                          readScale(settings.scale), baked->uvs.data(), makeJsonFilePath(staging, kGenName),
                          true, baked->swapTable, *engine_state::getAnchorPointHolder(), settings.counterClockwise,
                          readGapStep(settings.gapStep)))
        fail("The runtime JSON could not be written.");
}

// Everything here derives from the set's JSON in staging, so the reduction has to be complete. The
// meta writers run before the packer because it is handed their file.
void updateRun::buildAssets()
{
    const std::string json = makeJsonFilePath(staging, kOptName);
    const std::string meta = makeMetaFilePath(staging, kOptName);
    // Reports a failed step unless the run has already ended, which keeps the first error text,
    // and hands the result back so the caller can return.
    const auto check = [this](bool ok, const char* what) {
        if (!ok && current == state::running) fail(std::string("The ") + what + " could not be written.");
        return ok;
    };
    if (!check(convertJSONToFlatBinary(json, makeFlatFilePath(staging, kOptName)), "flat binary")) return;
    // The meta writers read the clips' motors from a saved copy of the project.
    const std::string scratch = staging + "/tmp_character_001.csf";
    if (!check(engine_state::saveCharacterData(scratch, "", false), "scratch project")) return;
    // The writers take turns on the same meta path; the first one to return false makes the rest
    // of the chain skip.
    bool ok = TarvickModule::writeClipMetadata(json, meta, scratch);
    ok = ok && engine_state::getSkinSwapCollection()->writeSkinSwapsToFile(meta);
    ok = ok && TarvickModule::writePhysicsData(json, meta, scratch);
    ok = ok && engine_state::getAnchorPointHolder()->writeRuntimeData(meta, readScale(settings.scale));
    ok = ok && engine_state::getVertAttachHolder()->writeRuntimeData(meta);
    // Composite clips and morph targets are optional: when there are none, ok stays as it was and
    // the set is still complete.
    if (ok && !engine_state::getCompositeClipMap().empty()) ok = engine_state::saveCompositeClips(meta, true);
    MorphCoordsEncode::MorphShape* morph = engine_state::getMorphShape();
    if (ok && morph && !morph->getTargets().empty() && morph->isValid()) ok = morph->writeToFile(meta, true);
    // In a run without a rebuild these tables are the ones an earlier run on the same shared
    // object filled in.
    ok = ok && meshOpacityMotorManager::writeRegionColors(meta, tables->regionColors);
    ok = ok && meshBoneUtil::writeUVsData(meta, tables->images);
    std::error_code error;
    // Removed before ok is examined, so the scratch project goes away on either outcome.
    fs::remove(scratch, error);
    if (!check(ok, "meta data")) return;
    if (!check(TarvickModule::exportTarvickPack(json, makePackFilePath(staging, kOptName), meta,
                                                engine_state::getPackUV(), engine_state::getPackColor(), engine_state::getPackGapStep(),
                                                deltaMode(settings.deltaCompress), settings.premultiplyAlpha),
               "packed file"))
        return;
    if (!check(TarvickModule::exportAlembic(json, makeAbcFilePath(staging, kOptName), engine_state::getPackGapStep(),
                                            1.0f, kAlembicLayerSpacing),
               "Alembic scene"))
        return;
    // Without particle caches (or with unreadable ones) the set has no particles file.
    hasParticles = engine_state::writeParticlesFile(makeParticlesFilePath(staging, kOptName));
}

void updateRun::finish()
{
    // The finished set replaces the previous one file by file; every file is complete by now.
    std::vector<std::pair<std::string, std::string>> moves;
    // Without a rebuild staging holds no full JSON and the rename would fail; the one in the work
    // folder stays valid.
    if (recalc.rebuildCharacter)
        moves.emplace_back(makeJsonFilePath(staging, kGenName), makeJsonFilePath(workFolder, kGenName));
    for (const std::string& suffix : setSuffixes())
        moves.emplace_back(joined(staging, kOptName, suffix), joined(workFolder, kOptName, suffix));
    moves.emplace_back(makeMetaFilePath(staging, kOptName), makeMetaFilePath(workFolder, kOptName));
    if (hasParticles)
        moves.emplace_back(makeParticlesFilePath(staging, kOptName),
                           makeParticlesFilePath(workFolder, kOptName));
    std::error_code error;
    // A set without particles must not inherit the previous set's file. The result is ignored, as
    // there may be nothing to remove.
    fs::remove(makeParticlesFilePath(workFolder, kOptName), error);
    for (const auto& [from, to] : moves) {
        fs::rename(from, to, error);
        if (error) {
            fail("The work folder could not take " + to + ": " + error.message());
            return;
        }
    }
    fs::remove_all(staging, error);
    progressText.clear();
    current = state::done;
}

bool saveExportFiles(const std::string& workFolder, const std::string& destination, bool hasParticles,
                     std::string& why)
{
    std::error_code error;
    // Remembered so that a failed copy removes the folder only if this call made it.
    const bool existed = fs::exists(destination, error);
    fs::create_directories(destination, error);
    if (error || !fs::is_directory(destination)) {
        why = "The folder " + destination + " could not be made" + (error ? ": " + error.message() : ".");
        return false;
    }
    std::string base;
    const std::string name = fs::path(destination).filename().string();
    // Takes the first non-empty piece between dots: "Hero.TvkExport" gives "Hero" and ".Hero.x"
    // also gives "Hero". The bound is <= because substr accepts a start equal to the size. A path
    // ending in a slash has an empty file name and falls back to "character".
    for (size_t start = 0; start <= name.size() && base.empty();) {
        const size_t dot = std::min(name.find('.', start), name.size());
        base = name.substr(start, dot - start);
        start = dot + 1;
    }
    if (base.empty()) base = "character";

    std::vector<std::string> suffixes = setSuffixes();
    // The particles file is optional, so it is listed only when the caller expects one and it is
    // really there.
    if (hasParticles && fileExists(makeParticlesFilePath(workFolder, kOptName)))
        suffixes.push_back(kParticlesSuffix);
    suffixes.push_back(kMetaSuffix);

    // Every file written beside its target first; only a complete set is renamed in.
    std::vector<std::pair<std::string, std::string>> written;
    for (const std::string& suffix : suffixes) {
        const std::string target = joined(destination, base, suffix);
        const std::string part = target + ".part";
        fs::copy_file(joined(workFolder, kOptName, suffix), part, fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            why = "Could not write " + target + ": " + error.message();
            // The failing part is not in the written list yet, so it is removed on its own. The
            // second error code lets the clean-up ignore its own failures.
            std::error_code ignored;
            fs::remove(part, ignored);
            for (const auto& [p, t] : written)
                fs::remove(p, ignored);
            // Without remove_all this deletes the folder only when it is empty, so files put there
            // by others survive.
            if (!existed) fs::remove(destination, ignored);
            return false;
        }
        written.emplace_back(part, target);
    }
    for (const auto& [part, target] : written) {
        fs::rename(part, target, error);
        if (error) {
            why = "Could not write " + target + ": " + error.message();
            std::error_code ignored;
            // Parts that were already renamed no longer exist under their part name, so removing
            // them does nothing.
            for (const auto& [p, t] : written)
                fs::remove(p, ignored);
            return false;
        }
    }
    return true;
}

} // namespace gameExport
