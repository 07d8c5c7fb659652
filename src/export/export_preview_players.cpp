/*
 * Drives the runtime manager for two kinds of preview playback. One player walks a list of pieces,
 * setting the manager's clip and time where a piece starts and checking after an update whether it
 * is over. The other borrows the same manager for several clips in one update and sums their posed
 * points by weight into a buffer. Both leave the manager on the clip they used last.
 */
#include "export/export_preview_players.h"

#include <algorithm>
#include <cmath>

#include "foundation/mesh_coords.h"
#include "model/morph_shape.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_manager.h"

namespace gameExportUI {

// Counting from 0 gives 1 for an empty list. Orders 2, 5 and 3 give 6: gaps are not filled.
int32_t nextCompositeSubClipId(const std::vector<tvk::engine_state::compositeClipEntry>& pieces)
{
    int32_t largest = 0;
    for (const tvk::engine_state::compositeClipEntry& piece : pieces)
        largest = std::max(largest, piece.order);
    return largest + 1;
}

void CompositeTarvickPlayer::load(TarvickModule::TarvickManager& manager, const std::string& name,
                                  const tvk::engine_state::compositeClipMap& composites)
{
    subClips.clear();
    compositeName = name;
    const auto found = composites.find(name);
    if (found != composites.end()) subClips = found->second;
    // With an unknown name the manager is left as it was, and update plays its current clip
    // plainly.
    if (subClips.empty()) return;
    switchToSubClip(manager, 0);
}

void CompositeTarvickPlayer::switchToSubClip(TarvickModule::TarvickManager& manager, int index)
{
    if (index < 0 || index >= int(subClips.size())) return;
    currentIndex = index;
    manager.SetActiveAnimationName(subClips[size_t(index)].clip);
    manager.SetRunTime(float(subClips[size_t(index)].start));
}

void CompositeTarvickPlayer::update(TarvickModule::TarvickManager& manager, float delta)
{
    if (subClips.empty()) {
        manager.Update(delta);
        return;
    }
    const float before = manager.GetRunTime();
    manager.Update(delta);
    const float after = manager.GetRunTime();
    // Time that falls back means the clip looped, which catches a piece ending at or beyond its
    // clip's end. A piece ending at 20 gives way at 20.5, not at exactly 20, and the overshoot is
    // dropped.
    if (before > after || after > float(subClips[size_t(currentIndex)].end)) {
        switchToSubClip(manager, currentIndex + 1 < int(subClips.size()) ? currentIndex + 1 : 0);
    }
}

MorphTargetsPlayer::MorphTargetsPlayer(const MorphCoordsEncode::MorphShape& shape, int res,
                                       TarvickModule::TarvickManager& manager)
    : res(std::max(res, 1)), manager(&manager)
{
    std::vector<glm::vec2> polygon;
    for (const MorphCoordsEncode::MorphTarget& target : shape.getTargets())
        polygon.push_back(target.pos);
    weightMaps = MeshCoords::genMeanValueWeightMaps(polygon, this->res, this->res);
    const glm::vec4 bounds = shape.getBounds();
    boundsMin = {bounds.x, bounds.y};
    extent = shape.getExtents();
    // A skipped target leaves clipStates shorter than the target list, and the size check below
    // then refuses ready. So in a ready player clipStates[i] and weights[i] belong to the same
    // target.
    for (const MorphCoordsEncode::MorphTarget& target : shape.getTargets()) {
        if (target.name.empty()) continue;
        if (const auto clip = manager.GetAnimation(target.name))
            clipStates.push_back({target.name, clip->GetStartTime()});
    }
    if (shape.getUseCentre()) {
        const auto clip =
            shape.getCentreName().empty() ? nullptr : manager.GetAnimation(shape.getCentreName());
        hasRest = clip != nullptr;
        if (clip) restClip = {shape.getCentreName(), clip->GetStartTime()};
    }
    ready = polygon.size() >= 3 && clipStates.size() == shape.getTargets().size() &&
            (!shape.getUseCentre() || hasRest) && extent.x > 0.0f && extent.y > 0.0f;
    if (ready) blendBuffer.assign(size_t(manager.GetTarvick()->GetPointCount()) * 3, 0.0f);
}

void MorphTargetsPlayer::computeWeights(glm::vec2 point, std::vector<float>& out) const
{
    out.assign(weightMaps.size(), 0.0f);
    if (extent.x <= 0.0f || extent.y <= 0.0f) return;
    const float top = float(res - 1);
    // With res 128 and a box 20 wide starting at -10, x = 0 lands at 64; points outside the box
    // are clamped to its edge cells.
    const float gx = std::clamp((point.x - boundsMin.x) / extent.x * float(res), 0.0f, top);
    const float gy = std::clamp((point.y - boundsMin.y) / extent.y * float(res), 0.0f, top);
    const int x0 = int(std::floor(gx)), x1 = int(std::ceil(gx)), y0 = int(std::floor(gy)),
              y1 = int(std::ceil(gy));
    for (size_t m = 0; m < weightMaps.size(); ++m) {
        const std::vector<uint8_t>& map = weightMaps[m];
        const auto v = [&](int x, int y) { return float(map[size_t(x + y * res)]) / 255.0f; };
        const float area = float((x1 - x0) * (y1 - y0));
        // On a whole grid coordinate floor and ceil meet and the area is 0, so the sample is read
        // directly instead of dividing by it.
        if (area == 0.0f) {
            out[m] = v(x0, y0);
            continue;
        }
        out[m] = (v(x0, y0) * (float(x1) - gx) * (float(y1) - gy) +
                  v(x1, y0) * (gx - float(x0)) * (float(y1) - gy) +
                  v(x0, y1) * (float(x1) - gx) * (gy - float(y0)) +
                  v(x1, y1) * (gx - float(x0)) * (gy - float(y0))) /
                 area;
    }
}

// The clips share one manager, so this clip's saved time is put back before the step and stored
// again after it. The pose lasts until the next step: accumulatePose must follow at once.
void MorphTargetsPlayer::stepClip(clipState& clip, float delta)
{
    manager->SetActiveAnimationName(clip.name);
    manager->SetRunTime(clip.time);
    manager->Update(delta);
    clip.time = manager->GetRunTime();
}

void MorphTargetsPlayer::accumulatePose(float weight)
{
    const float* posed = manager->GetTarvick()->GetRenderPts();
    for (size_t k = 0; k + 2 < blendBuffer.size(); k += 3) {
        blendBuffer[k] += weight * posed[k];
        blendBuffer[k + 1] += weight * posed[k + 1];
        blendBuffer[k + 2] = 0.0f;
    }
}

void MorphTargetsPlayer::update(float delta)
{
    if (!ready) return;
    std::fill(blendBuffer.begin(), blendBuffer.end(), 0.0f);
    computeWeights(testPoint, weights);
    // The raster's bytes lose a little of the whole: the targets' share is made whole again.
    float sum = 0.0f;
    for (float w : weights)
        sum += w;
    if (sum > 0.0f)
        for (float& w : weights)
            w /= sum;
    float share = 1.0f;
    if (hasRest) {
        // At (3, 4) the distance is 5, so the rest clip gets 0.5 and the targets share the other
        // 0.5.
        share = std::min(glm::length(testPoint / 10.0f), 1.0f);
        stepClip(restClip, delta);
        accumulatePose(1.0f - share);
    }
    // Clips of weight 0 are stepped too, which keeps them in time with the others.
    for (size_t i = 0; i < clipStates.size(); ++i) {
        stepClip(clipStates[i], delta);
        accumulatePose(share * weights[i]);
    }
}

} // namespace gameExportUI
