#pragma once

// The game export window's work: the update run that bakes the chosen clips and writes the
// whole set of runtime files into a private work folder under the base name "tmp_opt" (the
// preview plays exactly that set), and the copy of a finished set into the ".TvkExport" folder
// the user picks.
//
// The run goes stage by stage (step), each stage short enough for one frame of the window,
// so the window shows its progress and can cancel between stages. It switches the project's
// clips while it bakes: the caller stops the canvases first and puts the active clip back
// afterwards. A run writes into a staging folder and moves the finished set over the previous
// one only once every file is complete, so a cancelled or failed run leaves the previous set
// as it was. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "export/export_clip_bake.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_swap_motor.h"

namespace gameExport {

// The options as the window holds them: texts as typed, parsed when a run reads them.
struct options {
    std::string scale = "1.0";
    bool counterClockwise = false;
    std::string atlasSize = "1024";
    // 0 "NONE", then 512, 1024, 2048, 4096.
    int powersOfTwo = 0;
    // The runtime JSON's frame step.
    std::string gapStep = "1";
    // 0 "0x", 1 "2x", 2 "4x".
    int deltaCompress = 0;
    bool premultiplyAlpha = false;
    // The share of triangles kept, 0.1 to 1.
    float resolution = 1.0f;
    std::string minTriangles = "100";
    // Region name -> (enabled, percent); a region without an entry counts as (false, 100).
    std::map<std::string, std::pair<bool, int>> regionResolutionOverrides;
    // The clips exported; empty exports every clip.
    std::set<std::string> exportClipSelection;
};

// Which stages a run redoes.
struct recalcData {
    bool optimizeAtlas = false;
    bool rebuildCharacter = false;
    bool remesh = false;
};

// folder + "/" + name + the file's suffix.
std::string makeJsonFilePath(const std::string& folder, const std::string& name);
std::string makeImageFilePath(const std::string& folder, const std::string& name);
std::string makeFlatFilePath(const std::string& folder, const std::string& name);
std::string makeMetaFilePath(const std::string& folder, const std::string& name);
std::string makePackFilePath(const std::string& folder, const std::string& name);
std::string makeAbcFilePath(const std::string& folder, const std::string& name);
std::string makeParticlesFilePath(const std::string& folder, const std::string& name);

// The leading number of the text (0 without one) clamped to 0.1 .. 20.
float readScale(const std::string& text);
// The leading integer of the text (0 without one) clamped to 1 .. 20.
int readGapStep(const std::string& text);
// (size, powerOfTwo): the chosen power of two, else the size text when above 255, else 256.
std::pair<int, bool> atlasSize(const options& settings);
// The packed file's deform compression for the "Delta Compress:" index: 0, 3 or 2.
int deltaMode(int index);
// The resolution is below 100 %, or an existing region's override is enabled.
bool needsRemesh(const options& settings, const std::vector<std::string>& regionNames);

// What a run that rebuilds the character leaves for the meta data of later runs that do not:
// the region tints of every clip and the atlas images.
struct characterTables {
    regionColorTable regionColors;
    std::map<int32_t, meshUVImage> images;
};

class updateRun {
public:
    enum class state { running, done, failed, cancelled };

    // workFolder holds the finished sets; it is made when missing. tables carry over between
    // the runs of one window.
    updateRun(options settings, recalcData recalc, std::string workFolder,
              std::shared_ptr<characterTables> tables = std::make_shared<characterTables>());
    ~updateRun();
    updateRun(const updateRun&) = delete;
    updateRun& operator=(const updateRun&) = delete;

    // One stage; false once the run has ended (done, failed or cancelled).
    bool step();
    // Every stage at once.
    state runToEnd();
    // Ends the run before its next stage; the previous set stays.
    void cancel();

    state getState() const { return current; }
    const std::string& getProgressText() const { return progressText; }
    // 0 .. 1 of the stages done.
    float getProgress() const;
    const std::string& getLastError() const { return lastError; }
    // The finished set has a particles file.
    bool getHasParticles() const { return hasParticles; }
    // The atlas size the run fitted when it was asked to (0 otherwise).
    int getFittedAtlasSize() const { return fittedAtlasSize; }

private:

    void fail(const std::string& why);
    // The options ask for a reduced mesh.
    bool remeshAsked() const;
    void startStages();
    exportClipBaker& baker();
    void bakeClip(const std::string& clip);
    void writeCharacter();
    void buildAssets();
    void finish();

    options settings;
    recalcData recalc;
    std::string workFolder, staging;
    state current = state::running;
    std::string progressText, lastError;
    std::vector<std::string> clipsLeft, clipsToBake;
    size_t stagesDone = 0, stagesTotal = 1;
    int stage = 0;
    int fittedAtlasSize = 0;
    bool hasParticles = false;
    std::unique_ptr<exportClipBaker> baked;
    std::shared_ptr<characterTables> tables;
};

// The work folder's set copied into destination (made with its parents), each file named after
// the destination's name up to its first "." with the set's suffixes. Each file is written
// beside its target and renamed over it; when any copy fails, nothing of this copy is left and
// why says what failed.
bool saveExportFiles(const std::string& workFolder, const std::string& destination, bool hasParticles,
                     std::string& why);

} // namespace gameExport
