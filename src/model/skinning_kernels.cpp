/*
 * Prepares the data for the skinning kernels and forwards each call to the SSE2 or AVX2 table
 * chosen for the process. A caller builds an influenceTable from per-bone weights, divides the run
 * with splitBlocks, and passes block ranges to the sparse functions; the dense ones take the
 * weight arrays directly. The table is only read while skinning, so threads can share it as long
 * as nobody rebuilds or clears it meanwhile. The chosen instruction set is the one piece of
 * changeable global state, held in an atomic.
 */
#include "model/skinning_kernels.h"

#include <algorithm>
#include <atomic>

#include "model/skinning_lanes.h"
#include "platform/assertion.h"

namespace tvk::skin {

namespace {

bool processorHasAvx2()
{
    __builtin_cpu_init();
    // Both are required, since the AVX2 kernels also use fused multiply-add instructions.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

std::atomic<instructionSet>& chosenSet()
{
    // A local static is set up on first use, so kernels called from another file's static
    // initialiser still find a valid choice.
    static std::atomic<instructionSet> set{bestInstructionSet()};
    return set;
}

const kernelTable& kernels()
{
    // Relaxed order is enough because the flag publishes no other data. A call already running
    // keeps the table it fetched.
    return chosenSet().load(std::memory_order_relaxed) == instructionSet::avx2 ? avx2Kernels() : sse2Kernels();
}

} // namespace

int32_t blockCount(int32_t count)
{
    // Rounds up, as the last block is moved back to end with the run: 20 points in blocks of 8
    // take 3 blocks, starting at 0, 8 and 12. Fewer than 8 points cannot fill a block and give 0.
    return count < kBlock ? 0 : (count + kBlock - 1) / kBlock;
}

int32_t firstPointOfBlock(int32_t block, int32_t count)
{
    return blockStart(block, count);
}

// Parts are capped at the units available, so no range is empty; a run shorter than a block gives
// no ranges at all. For 20 points the 3 blocks count as 2 units, and 2 parts become [0, 1) and [1,
// 3). Splitting blocks 1 and 2 would let two threads write points 12 to 15 at once.
std::vector<std::pair<int32_t, int32_t>> splitBlocks(int32_t count, int32_t parts)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    const int32_t blocks = blockCount(count);
    const bool overlapping = count % kBlock != 0 && blocks > 1;
    // The overlapping last block goes with its neighbour, as if the two were one.
    const int32_t units = overlapping ? blocks - 1 : blocks;
    parts = std::clamp(parts, 1, std::max(units, 1));
    for (int32_t p = 0; p < parts && units > 0; ++p) {
        // The product is taken in 64 bits because units times parts can exceed 32.
        const int32_t first = int32_t(int64_t(units) * p / parts);
        int32_t end = int32_t(int64_t(units) * (p + 1) / parts);
        if (end == units) {
            end = blocks;
        }
        ranges.emplace_back(first, end);
    }
    return ranges;
}

void influenceTable::clear()
{
    numPts = 0;
    used.clear();
    // The single 0 keeps tableBlocks at 0 for an empty table.
    blockSlots.assign(1, 0);
    slotBones.clear();
    slotWeights.clear();
}

int32_t influenceTable::firstPointOf(int32_t block) const
{
    return numPts < kBlock ? 0 : firstPointOfBlock(block, numPts);
}

// Works as a counting sort: one pass counts the influences of each point, a running sum turns the
// counts into offsets, and a second pass places them. Both passes must apply the same test, or the
// second would write outside the ranges the first reserved.
void influenceTable::build(const std::vector<const float*>& weights, const std::vector<int32_t>& counts,
                           int32_t pointCount, float threshold)
{
    clear();
    numPts = std::max(pointCount, 0);

    // The kept influences of every point, gathered bone by bone (each bone's weights are
    // contiguous), with the bones numbered in the order they are first used.
    std::vector<int32_t> perPoint(size_t(numPts) + 1, 0);
    std::vector<int32_t> localOf(weights.size(), -1);
    for (size_t j = 0; j < weights.size(); ++j) {
        const int32_t count = std::min(counts[j], numPts);
        for (int32_t i = 0; i < count; ++i) {
            if (weights[j][i] > threshold) {
                ++perPoint[i + 1];
                if (localOf[j] < 0) {
                    localOf[j] = int32_t(used.size());
                    used.push_back(int32_t(j));
                }
            }
        }
    }
    for (int32_t i = 0; i < numPts; ++i) {
        // Counts of 2, 0 and 1 become offsets 0, 2, 2, 3, so point i owns kept[perPoint[i]] up to
        // kept[perPoint[i + 1]].
        perPoint[i + 1] += perPoint[i];
    }
    struct influence {
        int32_t bone;
        float weight;
    };
    std::vector<influence> kept(static_cast<size_t>(perPoint[numPts]));
    std::vector<int32_t> cursor(perPoint.begin(), perPoint.end() - 1);
    for (size_t j = 0; j < weights.size(); ++j) {
        const int32_t count = std::min(counts[j], numPts);
        for (int32_t i = 0; i < count; ++i) {
            if (weights[j][i] > threshold) {
                kept[size_t(cursor[i]++)] = influence{localOf[j], weights[j][i]};
            }
        }
    }

    // Each block gets as many slots as its most influenced point; the others' spare slots
    // weigh 0 on bone 0.
    const int32_t blocks = numPts == 0 ? 0 : std::max(1, blockCount(numPts));
    blockSlots.assign(size_t(blocks) + 1, 0);
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t first = firstPointOf(b);
        int32_t most = 0;
        for (int32_t i = first; i < std::min(first + kBlock, numPts); ++i) {
            most = std::max(most, perPoint[i + 1] - perPoint[i]);
        }
        blockSlots[b + 1] = blockSlots[b] + most;
    }
    slotBones.assign(size_t(blockSlots[blocks]) * kBlock, 0);
    slotWeights.assign(size_t(blockSlots[blocks]) * kBlock, 0.0f);
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t first = firstPointOf(b);
        // Points shared by the last two blocks are stored in both, so either block yields the same
        // result for them.
        for (int32_t lane = 0; lane < std::min(kBlock, numPts - first); ++lane) {
            const int32_t i = first + lane;
            float sum = 0.0f;
            for (int32_t k = perPoint[i]; k < perPoint[i + 1]; ++k) {
                sum += kept[size_t(k)].weight;
            }
            for (int32_t k = perPoint[i]; k < perPoint[i + 1]; ++k) {
                // Slots are the outer index and lanes the inner one. With the block's slots
                // starting at 3, a point's second influence in lane 5 lands at (3 + 1) * 8 + 5 =
                // 37.
                const size_t at = size_t(blockSlots[b] + k - perPoint[i]) * kBlock + size_t(lane);
                slotBones[at] = kept[size_t(k)].bone;
                // Kept weights 0.6 and 0.2 become 0.75 and 0.25.
                slotWeights[at] = kept[size_t(k)].weight / sum;
            }
        }
    }
}

void skinSparseDq(const influenceTable& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
                  int32_t endBlock)
{
    TVK_ASSERT(firstBlock >= endBlock || (firstBlock >= 0 && endBlock <= table.tableBlocks()),
               "the blocks to skin lie outside the influence table");
    // The view only borrows the table's arrays, so the table must stay unchanged until the kernel
    // returns.
    const sparseView view{table.getBlockSlots().data(), table.getSlotBones().data(),
                          table.getSlotWeights().data(), int32_t(table.usedBones().size())};
    kernels().sparseDq(view, bones, run, firstBlock, endBlock);
}

int32_t runBlockCount(int32_t count)
{
    return count <= 0 ? 0 : std::max(1, blockCount(count));
}

void skinSparseDqRun(const influenceTable& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
                     int32_t endBlock)
{
    if (run.count >= kBlock) {
        skinSparseDq(table, bones, run, firstBlock, endBlock);
        return;
    }
    if (run.count <= 0 || firstBlock >= endBlock || table.pointCount() != run.count) {
        return;
    }
    // The table's one block weighs nothing on the padding lanes, which keep their zeros.
    const size_t n = size_t(run.count);
    // Kernels read and write whole blocks, so a short run goes through local arrays, and only its
    // n points are copied back. The caller's buffers are not touched past their end.
    float rest[3 * kBlock] = {}, local[2 * kBlock] = {}, post[2 * kBlock] = {}, out[3 * kBlock];
    std::copy(run.rest, run.rest + 3 * n, rest);
    pointRun padded;
    padded.rest = rest;
    if (run.local) {
        std::copy(run.local, run.local + 2 * n, local);
        padded.local = local;
    }
    if (run.post) {
        std::copy(run.post, run.post + 2 * n, post);
        padded.post = post;
    }
    padded.out = out;
    padded.count = kBlock;
    skinSparseDq(table, bones, padded, 0, 1);
    std::copy(out, out + 3 * n, run.out);
}

void skinDenseDq(const float* const* weights, const planarDq* bones, int32_t numBones, const pointRun& run,
                 int32_t firstBlock, int32_t endBlock)
{
    kernels().denseDq(weights, bones, numBones, run, firstBlock, endBlock);
}

void skinDenseMat(const float* const* weights, const planarMat* bones, int32_t numBones, const pointRun& run,
                  int32_t firstBlock, int32_t endBlock)
{
    kernels().denseMat(weights, bones, numBones, run, firstBlock, endBlock);
}

instructionSet bestInstructionSet()
{
    static const instructionSet best = processorHasAvx2() ? instructionSet::avx2 : instructionSet::sse2;
    return best;
}

instructionSet activeInstructionSet()
{
    return chosenSet().load();
}

void useInstructionSet(instructionSet set)
{
    // A request for SSE2 is always granted.
    if (set == instructionSet::avx2 && bestInstructionSet() != instructionSet::avx2) {
        set = bestInstructionSet();
    }
    chosenSet().store(set);
}

} // namespace tvk::skin
