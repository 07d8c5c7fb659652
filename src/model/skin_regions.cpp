/*
 * Poses a set of regions either one after another on the calling thread or as parallel tasks made
 * of block ranges, then calls finishPose on them once the posing loop is done. The tasks write
 * into the same buffer without locking, at offsets taken from each region's start index, so the
 * regions' point ranges must not overlap.
 */
#include "model/skin_regions.h"

#include <algorithm>

#include "model/mesh_render_region.h"
#include "platform/dispatch.h"

namespace tvk::skin {

namespace {

struct blockTask {
    meshRenderRegion* region;
    int32_t firstBlock;
    int32_t endBlock;
};

} // namespace

void poseRegions(const std::vector<meshRenderRegion*>& regions, float* out, int32_t minPointsPerTask)
{
    int64_t total = 0;
    for (meshRenderRegion* region : regions) {
        total += std::max(0, region->getNumPts());
    }
    auto target = [out](meshRenderRegion* region) { return out + 3 * size_t(region->getStartPtIndex()); };

    // Splitting needs two tasks' worth of points: with a minimum of 32768, 65535 points stay on
    // this thread and 65536 do not.
    if (total < 2 * int64_t(std::max(minPointsPerTask, 1))) {
        for (meshRenderRegion* region : regions) {
            region->poseBlocks(target(region), 0, region->getNumBlocks());
        }
    } else {
        // Large regions are cut along their blocks, small ones gathered into shared tasks.
        std::vector<std::vector<blockTask>> tasks(1);
        int64_t filled = 0;
        for (meshRenderRegion* region : regions) {
            const int32_t blocks = region->getNumBlocks();
            const int32_t points = std::max(0, region->getNumPts());
            // Rounds down so that parts do not shrink well below the minimum: 100000 points at
            // 32768 give 3 parts.
            const int32_t parts = std::max(1, points / std::max(minPointsPerTask, 1));
            if (parts == 1 || blocks <= 1) {
                tasks.back().push_back({region, 0, blocks});
                filled += points;
            } else {
                for (const auto& [first, end] : splitBlocks(points, parts)) {
                    tasks.push_back({{region, first, end}});
                }
                // The next small region starts a fresh task instead of joining this region's last
                // part; a task left empty does nothing.
                tasks.emplace_back();
                filled = 0;
            }
            if (filled >= minPointsPerTask) {
                tasks.emplace_back();
                filled = 0;
            }
        }
        dispatch::apply(tasks.size(), [&](size_t t) {
            for (const blockTask& task : tasks[t]) {
                task.region->poseBlocks(target(task.region), task.firstBlock, task.endBlock);
            }
        });
    }
    for (meshRenderRegion* region : regions) {
        region->finishPose();
    }
}

} // namespace tvk::skin
