/*
 * Keeps shared settings in file-local variables that the accessors read and write directly, so a
 * new value is seen by the next read and no one is notified. Most values are stored as given; the
 * pack gap is limited when written and the interface scale when read. The second half is a stack
 * of bone weight sets: a push copies the weights out of the global rig, and a pop puts back those
 * that still fit it.
 */
#include "document/engine_values.h"

#include <algorithm>
#include <map>
#include <vector>

#include "model/mesh_bone_composition.h"
#include "model/mesh_tri_package.h"
#include "state/engine_state.h"

namespace tvk::engine_state {

namespace {

int backupLimit = 15;
bool fastRender = true;
bool animPreview = true;
GuideCanvas* guideCanvas = nullptr;
std::string psdSourcePath;
float nudgeStep = 0.05f;
bool packUV = false;
bool packColor = false;
int packGapStep = 3;
std::string normalMapName;
std::string ambientMapName;
std::string specularMapName;
float uiScale = 1.0f;
rigOverlayTransform overlayTransform;
std::string toolText;

} // namespace

int getBackupLimit()
{
    return backupLimit;
}

void setBackupLimit(int limit)
{
    backupLimit = limit;
}

bool getFastRender()
{
    return fastRender;
}

void setFastRender(bool flag)
{
    fastRender = flag;
}

bool getAnimPreview()
{
    return animPreview;
}

void setAnimPreview(bool flag)
{
    animPreview = flag;
}

GuideCanvas* getGuideCanvas()
{
    return guideCanvas;
}

void setGuideCanvas(GuideCanvas* canvas)
{
    guideCanvas = canvas;
}

std::string getPSDSourcePath()
{
    return psdSourcePath;
}

void setPSDSourcePath(const std::string& path)
{
    psdSourcePath = path;
}

float getNudgeStep()
{
    return nudgeStep;
}

void setNudgeStep(float step)
{
    nudgeStep = step;
}

bool getPackUV()
{
    return packUV;
}

void setPackUV(bool flag)
{
    packUV = flag;
}

bool getPackColor()
{
    return packColor;
}

void setPackColor(bool flag)
{
    packColor = flag;
}

int getPackGapStep()
{
    return packGapStep;
}

void setPackGapStep(int step)
{
    // Out-of-range steps are pulled to the nearest bound: 0 is stored as 1 and 50 as 20.
    packGapStep = std::clamp(step, 1, 20);
}

std::string getNormalMapName()
{
    return normalMapName;
}

void setNormalMapName(const std::string& name)
{
    normalMapName = name;
}

std::string getAmbientMapName()
{
    return ambientMapName;
}

void setAmbientMapName(const std::string& name)
{
    ambientMapName = name;
}

std::string getSpecularMapName()
{
    return specularMapName;
}

void setSpecularMapName(const std::string& name)
{
    specularMapName = name;
}

float getUIScale(float cap)
{
    // The cap applies to this read alone. With a stored scale of 1.5, a cap of 1.25 gives 1.25,
    // while a later call with a cap of 2 still gives 1.5.
    return std::min(cap, uiScale);
}

void setUIScale(float scale)
{
    uiScale = scale;
}

rigOverlayTransform getRigOverlayTransform()
{
    return overlayTransform;
}

void setRigOverlayTransform(float xOffset, float yOffset, float xScale, float yScale, float alpha)
{
    // The values fill the struct by position, so this order must match the order of its fields.
    overlayTransform = {xOffset, yOffset, xScale, yScale, alpha};
}

std::string getToolText()
{
    return toolText;
}

void setToolText(const std::string& text)
{
    toolText = text;
}

namespace {

using regionWeights = std::map<std::string, std::vector<float>>;
// Region name to bone weights in each set, with the newest set at the back.
std::vector<std::map<std::string, regionWeights>> weightSnapshots;
bool weightSnapshotFlag = false;
std::pair<int, int> weightSnapshotRange{0, 0};

// Same bones, each with as many weights: only then do the saved weights still fit the region.
bool sameLayout(const regionWeights& saved, const regionWeights& current)
{
    // The loop looks up saved bones only, so without equal counts a bone added since the push
    // would go unnoticed: saved {a, b} would match current {a, b, c}.
    if (saved.size() != current.size()) return false;
    for (const auto& [bone, weights] : saved) {
        auto found = current.find(bone);
        if (found == current.end() || found->second.size() != weights.size()) return false;
    }
    return true;
}

} // namespace

void pushWeightSnapshot()
{
    std::map<std::string, regionWeights> set;
    if (meshBoneComposition* rig = getGlobalBoneComposition())
        for (const meshTriPackage* region : rig->getTriPackages())
            set[region->getName()] = region->getWeightMap();
    // Without a rig an empty set is still pushed, so each push has a set for its pop to take.
    weightSnapshots.push_back(std::move(set));
}

void popWeightSnapshot()
{
    if (weightSnapshots.empty()) return;
    // The set leaves the stack before the rig is looked up, so a pop without a rig still uses it
    // up.
    const std::map<std::string, regionWeights> set = std::move(weightSnapshots.back());
    weightSnapshots.pop_back();
    meshBoneComposition* rig = getGlobalBoneComposition();
    if (!rig) return;
    for (meshTriPackage* region : rig->getTriPackages()) {
        // Regions are matched by name, so one renamed since the push finds no set under its new
        // name and keeps its current weights.
        auto saved = set.find(region->getName());
        if (saved != set.end() && sameLayout(saved->second, region->getWeightMap()))
            region->getWeightMap() = saved->second;
    }
}

void clearWeightSnapshots()
{
    // The flag and the range are left as they are.
    weightSnapshots.clear();
}

std::size_t getWeightSnapshotCount()
{
    return weightSnapshots.size();
}

bool getWeightSnapshotFlag()
{
    return weightSnapshotFlag;
}

void setWeightSnapshotFlag(bool flag)
{
    weightSnapshotFlag = flag;
}

void setWeightSnapshotRange(int first, int second)
{
    weightSnapshotRange = {first, second};
}

std::pair<int, int> getWeightSnapshotRange(bool requireFlag)
{
    if (requireFlag && !weightSnapshotFlag) return {0, 0};
    return weightSnapshotRange;
}

} // namespace tvk::engine_state
