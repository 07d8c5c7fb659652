/*
 * Turns a rig into drawable data: skinned points, vertex colours, onion-skin copies and an index
 * list. initFromRenderManager comes first, as it fills the arrays block with rigs and buffers.
 * From then on updatePose sets bones and regions, from the caches at renderTime or by stepping the
 * motor managers, and skinInto writes the points that result. Entities joined by copyMeshFrom work
 * on one block, so posing through one moves the rig of the others, while their switches, manager
 * pointers and render time are separate copies that may drift apart. buildVisibleIndices reads the
 * layer order and skin swap afresh at each call.
 */
#include "state/posed_character_mesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/mesh_bone_render_manager.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/skin_swap_collection.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "motors/scene/force_field_motor_manager.h"
#include "motors/scene/mesh_layer_motor.h"
#include "motors/scene/mesh_opacity_motor_manager.h"
#include "motors/scene/mesh_uv_motor_manager.h"

// Everything an entity and its mirrors share. It lives as long as the last of them.
struct posedCharacterMesh::meshArrays {
    meshArrays() = default;
    // The block owns its compositions through raw pointers, so a copy would delete them a second
    // time.
    meshArrays(const meshArrays&) = delete;
    meshArrays& operator=(const meshArrays&) = delete;
    ~meshArrays()
    {
        for (meshRenderBoneComposition* composition : compositions)
            delete composition;
    }

    std::shared_ptr<uint32_t[]> indices;
    std::shared_ptr<float[]> restPoints;
    std::shared_ptr<float[]> uvs;
    int pointCount = 0;
    int indexCount = 0;
    // Three floats a point, so point p starts at 3p; colors holds four a point, starting at 4p.
    // initFromRenderManager sizes the two together.
    std::vector<float> posedPoints;
    std::vector<float> colors;
    // indexCount long from binding on, so that rebuilding it allocates nothing.
    std::vector<uint32_t> visibleIndices;
    // Owned here: the destructor and initFromRenderManager delete them, so a pointer taken from
    // getRenderCompositions must not be kept across a rebuild.
    std::vector<meshRenderBoneComposition*> compositions;
    meshBoneCacheManager boneCache;
    meshDisplacementCacheManager displacementCache;
    meshUVWarpCacheManager uvWarpCache;
    meshOpacityCacheManager opacityCache;
    // The three ghost vectors have equal length, but slot k of the points and colours belongs to
    // the k-th offset in range, not to ghostOffsets[k].
    std::vector<std::vector<float>> ghostPoints;
    std::vector<std::vector<float>> ghostColors;
    std::vector<float> ghostOffsets;
};

// Each entity starts with a block of its own that has no rigs or points, so the getters may
// dereference arrays before initFromRenderManager has run.
posedCharacterMesh::posedCharacterMesh() : arrays(std::make_shared<meshArrays>()) {}

posedCharacterMesh::~posedCharacterMesh()
{
    // Managers are deleted by an entity that owns them and does not borrow its buffers. The force
    // field and layer managers and the skin swaps are not deleted here even then, so their
    // lifetime lies with whoever set them.
    if (!ownsMotorManagers || borrowedBuffers)
        return;
    delete bonesManager;
    delete deformManager;
    delete uvManager;
    delete warpManager;
    delete opacityManager;
}

// Rebuilds the block in place, so mirrors that share it see the new rigs at once. Motors bound to
// the old regions have to be linked again, since those regions go with their compositions.
void posedCharacterMesh::initFromRenderManager(meshBoneRenderManager* renderManager, bool posedBuffersShared,
                                               int flipV)
{
    meshArrays& a = *arrays;
    for (meshRenderBoneComposition* composition : a.compositions)
        delete composition;
    // Drops the pointers just deleted before the new compositions are built into the same vector.
    a.compositions.clear();
    renderManager->buildRenderCompositions(a.compositions, flipV != 0);
    a.indices = renderManager->getIndices();
    a.restPoints = renderManager->getPoints();
    a.uvs = renderManager->getUvs();
    a.pointCount = renderManager->getNumPts();
    a.indexCount = renderManager->getNumIndices();
    a.visibleIndices.assign(std::size_t(a.indexCount), 0u);
    // Onion-skin arrays sized for the old points would be written past.
    clearGhostFrames();
    for (meshRenderBoneComposition* composition : a.compositions)
        composition->resetToWorldRestPts();
    const std::size_t points = std::size_t(a.pointCount);
    // Reassigning may move the buffers and leaves earlier getPosedPoints and getColors pointers
    // dangling. With posedBuffersShared and an unchanged point count both stay where they are and
    // keep their old contents until the next skinning.
    if (!posedBuffersShared || a.posedPoints.size() != 3 * points) {
        a.posedPoints.assign(3 * points, 0.0f);
        a.colors.assign(4 * points, 1.0f);
    }
}

// The ownership flags are copied as well. A mirror of an entity that owns its managers therefore
// needs setBorrowedBuffers(true) after this call, not before it, or both destructors would delete
// the same managers.
void posedCharacterMesh::copyMeshFrom(const posedCharacterMesh& other)
{
    arrays = other.arrays;
    regionColorScale = other.regionColorScale;
    updateParents = other.updateParents;
    bonesManager = other.bonesManager;
    deformManager = other.deformManager;
    uvManager = other.uvManager;
    warpManager = other.warpManager;
    opacityManager = other.opacityManager;
    forceFieldManager = other.forceFieldManager;
    layerManager = other.layerManager;
    skinSwaps = other.skinSwaps;
    particleObjects = other.particleObjects;
    particlesEnabled = other.particlesEnabled;
    cachePlayback = other.cachePlayback;
    renderTime = other.renderTime;
    ownsMotorManagers = other.ownsMotorManagers;
    borrowedBuffers = other.borrowedBuffers;
    drawPerRegion = other.drawPerRegion;
    fastSkinning = other.fastSkinning;
    refreshColors = other.refreshColors;
    ghostPrevColor = other.ghostPrevColor;
    ghostNextColor = other.ghostNextColor;
    visibleIndexCount = other.visibleIndexCount;
}

meshRenderBoneComposition* posedCharacterMesh::firstComposition() const
{
    return arrays->compositions.empty() ? nullptr : arrays->compositions.front();
}

bool posedCharacterMesh::isGhostTimeInRange(float offset) const
{
    const float t = renderTime + offset;
    const meshBoneCacheManager& cache = arrays->boneCache;
    return t >= float(cache.getStartTime()) && t <= float(cache.getEndTime());
}

void posedCharacterMesh::updatePose()
{
    meshArrays& a = *arrays;
    if (cachePlayback) {
        // Until the bake has stored every frame the last pose stays on screen.
        if (!a.boneCache.isAllReady())
            return;
        // Counts the slots filled, not the offsets visited. With offsets -1 and 1 at render time 0
        // of a cache that starts at 0, the first is skipped and frame 1 goes into slot 0.
        std::size_t k = 0;
        for (const float offset : a.ghostOffsets) {
            if (!isGhostTimeInRange(offset))
                continue;
            applyCachesAtTime(renderTime + offset);
            skinInto(a.ghostPoints[k].data());
            // One frame away at half strength, two at a third, three or more faintly.
            float factor = 1.0f / (std::abs(offset) + 1.0f);
            // The limit lies between 1/3 and 1/4. With a step of 2 the first onion skin has offset
            // 2 and factor 0.33, and the second has offset 4, whose 0.2 drops to 0.1.
            if (factor < 0.31f)
                factor = 0.1f;
            // All four components are scaled, alpha included, which keeps the colours
            // premultiplied. Both arrays hold four floats a point because initFromRenderManager
            // clears the ghosts whenever the point count may change.
            std::vector<float>& ghostColors = a.ghostColors[k];
            for (std::size_t i = 0; i < a.colors.size(); ++i)
                ghostColors[i] = a.colors[i] * factor;
            ++k;
        }
        // The onion skins used the same bones and regions, so the current frame is applied last;
        // otherwise the skinning below would show the last ghost's pose.
        applyCachesAtTime(renderTime);
    } else {
        // Live stepping leaves the onion-skin arrays as they were; they are filled in cache
        // playback alone.
        if (bonesManager)
            bonesManager->runStep();
        if (deformManager)
            deformManager->runStep();
        if (uvManager)
            uvManager->runStep();
        if (warpManager)
            warpManager->runStep();
        if (forceFieldManager)
            forceFieldManager->runStep();
    }
    skinInto(a.posedPoints.data());
    if (refreshColors)
        computeColors();
}

// Changes bones and regions but no points, so a caller that wants to see the pose has to run
// skinInto afterwards.
void posedCharacterMesh::applyCachesAtTime(float t)
{
    meshRenderBoneComposition* composition = firstComposition();
    if (!composition)
        return;
    meshArrays& a = *arrays;
    a.boneCache.applyAtTime(composition->getBonesMap(), t);
    a.displacementCache.applyAtTime(composition->getRegionsMap(), t);
    a.uvWarpCache.applyAtTime(composition->getRegionsMap(), t);
    a.opacityCache.applyAtTime(composition->getRegionsMap(), t);
}

// The posed points still show the earlier frame after this call, until updatePose or skinInto
// runs.
void posedCharacterMesh::setRenderTimeAndApplyCaches(float t)
{
    renderTime = t;
    applyCachesAtTime(t);
}

// The buffer needs room for three floats for every point of the mesh. Each region writes to its
// own stretch: one that starts at point 10 writes from float 30 on.
void posedCharacterMesh::skinInto(float* points)
{
    for (meshRenderBoneComposition* composition : arrays->compositions) {
        // Bone transforms are brought up to date before the regions are skinned, because the
        // regions take their points from them.
        composition->updateAllTransforms(updateParents);
        for (meshRenderRegion* region : composition->getRegions()) {
            float* out = points + 3 * std::ptrdiff_t(region->getStartPtIndex());
            if (fastSkinning)
                region->poseFastFinalPts(out, true, true, true);
            else
                region->poseFinalPts(out, composition->getBonesMap());
        }
    }
}

void posedCharacterMesh::computeColors()
{
    meshRenderBoneComposition* composition = firstComposition();
    if (!composition)
        return;
    std::vector<float>& colors = arrays->colors;
    // Opacity and tint are percentages, clamped to 0 … 1. Opacity 50 with red 100, green 50 and
    // blue 0 gives (0.5, 0.25, 0, 0.5).
    const auto unit = [](float percent) { return std::clamp(percent / 100.0f, 0.0f, 1.0f); };
    for (meshRenderRegion* region : composition->getRegions()) {
        const float alpha = unit(region->getOpacity());
        glm::vec4 colour(unit(region->getRed()) * alpha, unit(region->getGreen()) * alpha,
                         unit(region->getBlue()) * alpha, alpha);
        // The multiplier acts on the premultiplied colour and is not clamped afterwards. Fading a
        // region by half therefore takes 0.5 in all four components; changing alpha alone leaves
        // red, green and blue at full strength.
        if (auto scale = regionColorScale.find(region->getTagId()); scale != regionColorScale.end())
            colour *= scale->second;
        const std::size_t first = std::size_t(region->getStartPtIndex());
        for (std::size_t p = first; p < first + std::size_t(region->getNumPts()); ++p)
            for (int c = 0; c < 4; ++c)
                colors[4 * p + std::size_t(c)] = colour[c];
    }
}

// The tables are built for the regions that exist now. If initFromRenderManager makes new regions
// while the switch is on, call this again with true. Switching off just changes the path skinInto
// takes.
void posedCharacterMesh::setFastSkinning(bool value)
{
    fastSkinning = value;
    meshRenderBoneComposition* composition = firstComposition();
    if (!value || !composition)
        return;
    for (meshRenderRegion* region : composition->getRegions())
        region->buildFastWeights(composition->getBonesMap());
}

meshBoneCacheManager* posedCharacterMesh::getBoneCacheManager() const { return &arrays->boneCache; }

meshDisplacementCacheManager* posedCharacterMesh::getDisplacementCacheManager() const
{
    return &arrays->displacementCache;
}

meshUVWarpCacheManager* posedCharacterMesh::getUVWarpCacheManager() const { return &arrays->uvWarpCache; }

meshOpacityCacheManager* posedCharacterMesh::getOpacityCacheManager() const { return &arrays->opacityCache; }

void posedCharacterMesh::setParticleObjects(const std::vector<std::shared_ptr<dataFlow::Object>>& objects)
{
    particleObjects = objects;
}

// The answer is stored, so it has to be worked out again when the particles, a region's UV warp
// switch or the baked UV warps change.
void posedCharacterMesh::refreshLayerState()
{
    if (!particleObjects.empty()) {
        drawPerRegion = true;
        return;
    }
    drawPerRegion = false;
    meshRenderBoneComposition* composition = firstComposition();
    if (!composition)
        return;
    const std::vector<meshRenderRegion*>& regions = composition->getRegions();
    if (std::none_of(regions.begin(), regions.end(), [](meshRenderRegion* r) { return r->getUseUvWarp(); }))
        return;
    // Looks through every baked frame rather than the current one, so the way of drawing does not
    // change during playback.
    for (const std::vector<meshUVWarpCache>& frame : arrays->uvWarpCache.getFrameCaches())
        for (const meshUVWarpCache& entry : frame)
            if (entry.uvLevel == 1) {
                drawPerRegion = true;
                return;
            }
}

// Two earlier frames and one later at step 3 give the offsets -3, -6 and 3. The arrays are sized
// for the present point count and stay zero until updatePose fills them.
void posedCharacterMesh::setGhostFrames(int prevCount, int nextCount, int step)
{
    clearGhostFrames();
    meshArrays& a = *arrays;
    const std::size_t points = std::size_t(a.pointCount);
    const auto add = [&](float offset) {
        a.ghostOffsets.push_back(offset);
        a.ghostPoints.emplace_back(3 * points, 0.0f);
        a.ghostColors.emplace_back(4 * points, 0.0f);
    };
    for (int k = 1; k <= prevCount; ++k)
        add(-float(k * step));
    for (int k = 1; k <= nextCount; ++k)
        add(float(k * step));
}

void posedCharacterMesh::clearGhostFrames()
{
    arrays->ghostPoints.clear();
    arrays->ghostColors.clear();
    arrays->ghostOffsets.clear();
}

const std::vector<float>& posedCharacterMesh::getGhostOffsets() const { return arrays->ghostOffsets; }

// A k outside the slots throws std::out_of_range. Slots past the number of offsets in range hold
// zeros or an older frame, so count with isGhostTimeInRange first.
const std::vector<float>& posedCharacterMesh::getGhostPoints(int k) const
{
    return arrays->ghostPoints.at(std::size_t(k));
}

const std::vector<float>& posedCharacterMesh::getGhostColors(int k) const
{
    return arrays->ghostColors.at(std::size_t(k));
}

// Keyed by tag id rather than by pointer, so the entry outlives a rebuild of the rig. It shows at
// the next computeColors and, unlike the colour array, is not shared with mirrors.
void posedCharacterMesh::setRegionColor(meshRenderRegion* region, float r, float g, float b, float a)
{
    regionColorScale[region->getTagId()] = glm::vec4(r, g, b, a);
}

// Writes the vertex colours only. With refreshColors on, the next updatePose that skins overwrites
// them from the regions.
void posedCharacterMesh::setAllColors(float r, float g, float b, float a)
{
    std::vector<float>& colors = arrays->colors;
    for (std::size_t i = 0; i + 3 < colors.size(); i += 4) {
        colors[i] = r;
        colors[i + 1] = g;
        colors[i + 2] = b;
        colors[i + 3] = a;
    }
}

std::vector<meshRenderBoneComposition*>& posedCharacterMesh::getRenderCompositions() const
{
    return arrays->compositions;
}

int posedCharacterMesh::getPointCount() const { return arrays->pointCount; }

int posedCharacterMesh::getIndexCount() const { return arrays->indexCount; }

uint32_t* posedCharacterMesh::getIndices() const { return arrays->indices.get(); }

std::shared_ptr<uint32_t[]> posedCharacterMesh::getSharedIndices() const { return arrays->indices; }

float* posedCharacterMesh::getPoints() const { return arrays->restPoints.get(); }

float* posedCharacterMesh::getUVs() const { return arrays->uvs.get(); }

float* posedCharacterMesh::getPosedPoints() const { return arrays->posedPoints.data(); }

float* posedCharacterMesh::getColors() const { return arrays->colors.data(); }

meshLayerMotor* posedCharacterMesh::getActiveLayerMotor() const
{
    return layerManager ? layerManager->getActiveMotorAt(int(renderTime)).get() : nullptr;
}

// The first place of a repeated id counts: 4, 2, 4, 7 becomes 4, 2, 7.
std::vector<int> posedCharacterMesh::uniqueLayerIds(const std::vector<int>& order)
{
    std::vector<int> ids;
    std::unordered_set<int> seen;
    for (const int id : order)
        if (seen.insert(id).second)
            ids.push_back(id);
    return ids;
}

void posedCharacterMesh::appendRegionIndices(const meshRenderRegion& region, int& count)
{
    const uint32_t* indices = arrays->indices.get();
    uint32_t* out = arrays->visibleIndices.data();
    // The end index is included: a region from 6 to 11 adds six entries. Nothing checks the room
    // left in visibleIndices, which holds indexCount entries, so a region must not be appended
    // twice in one build.
    for (int32_t i = region.getStartIndex(); i <= region.getEndIndex(); ++i)
        out[count++] = indices[i];
}

// The list keeps its full length, and only the first visibleIndexCount entries belong to this
// build; what follows is left from earlier ones.
const std::vector<uint32_t>& posedCharacterMesh::buildVisibleIndices()
{
    meshArrays& a = *arrays;
    meshRenderBoneComposition* composition = firstComposition();
    const meshLayerMotor* motor = getActiveLayerMotor();
    const bool swapping = skinSwaps && skinSwaps->enabled;
    const SkinSwap* swap = nullptr;
    // An active name that matches no swap leaves swap null, and then nothing is filtered out.
    if (swapping)
        if (auto found = skinSwaps->swaps.find(skinSwaps->activeSwapName); found != skinSwaps->swaps.end())
            swap = &found->second;

    int count = 0;
    // A layer order decides both sequence and presence: regions it does not name are left out, and
    // an empty order draws nothing. Ids without a region are skipped.
    if (motor && composition) {
        // A region named twice in a damaged order is drawn once: the list holds each index once.
        for (const int id : uniqueLayerIds(motor->getOrder())) {
            const meshRenderRegion* region = composition->getRegionWithId(id);
            if (region && (!swap || swap->swapItems.count(region->getName())))
                appendRegionIndices(*region, count);
        }
    } else if (swap && composition) {
        for (const meshRenderRegion* region : composition->getRegions())
            if (swap->swapItems.count(region->getName()))
                appendRegionIndices(*region, count);
    } else {
        std::copy_n(a.indices.get(), a.indexCount, a.visibleIndices.data());
        count = a.indexCount;
    }
    visibleIndexCount = count;
    return a.visibleIndices;
}
