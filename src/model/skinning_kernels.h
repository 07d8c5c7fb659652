#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/skinning_types.h"

// Vectorised skinning of a run of points over bones that turn about z and move in the plane:
// dual-quaternion blending over a sparse table of influences (the fast path), and
// dual-quaternion or matrix blending over dense per-bone weight arrays (the general path).
// The kernels work on blocks of kBlock points with no branch, division or lookup per point;
// SSE2 is the baseline and AVX2 with FMA is chosen at run time where the processor has it.
// They allocate nothing and may run on disjoint block ranges of one run from several threads
// at once.
namespace tvk::skin {

// A run's blocks: block b covers kBlock points from firstPointOfBlock(b); the last one ends
// at the run's end and so may overlap the one before it (both write the same values there).
int32_t blockCount(int32_t count);
int32_t firstPointOfBlock(int32_t block, int32_t count);

// Cuts [0, blockCount) into at most `parts` ranges of whole blocks for threads to share; the
// overlapping last block always stays with the block before it.
std::vector<std::pair<int32_t, int32_t>> splitBlocks(int32_t count, int32_t parts);

// The fast path's influences of a run, laid out once per set of weights: per block, as many
// slots as its most influenced point needs, each slot one bone index and one weight for each
// of the block's points. Only weights above the threshold are kept, normalised to sum 1 per
// point (dual-quaternion blending does not depend on their scale); a point without any keeps
// its rest position. Bone indices are local: usedBones maps them to the caller's bones.
class influenceTable {
public:
    // weights[j] holds counts[j] weights of the caller's bone j (missing points weigh 0).
    void build(const std::vector<const float*>& weights, const std::vector<int32_t>& counts, int32_t numPts,
               float threshold);
    void clear();

    int32_t pointCount() const { return numPts; }
    // The table's blocks: those of the run, or one partly filled block for a run shorter
    // than a block (which only a point-by-point pass reads).
    int32_t tableBlocks() const { return int32_t(blockSlots.size()) - 1; }
    int32_t firstPointOf(int32_t block) const;
    const std::vector<int32_t>& usedBones() const { return used; }
    // Slots of block b: [blockSlots[b], blockSlots[b + 1]).
    const std::vector<int32_t>& getBlockSlots() const { return blockSlots; }
    // kBlock entries per slot.
    const std::vector<int32_t>& getSlotBones() const { return slotBones; }
    const std::vector<float>& getSlotWeights() const { return slotWeights; }

private:
    int32_t numPts = 0;
    std::vector<int32_t> used;
    std::vector<int32_t> blockSlots{0};
    std::vector<int32_t> slotBones;
    std::vector<float> slotWeights;
};

// Fast path: blends the table's bones (bones[k] for local index k) per point and writes x, y
// and z = 1, over blocks [firstBlock, endBlock) of a run of table.pointCount() points.
void skinSparseDq(const influenceTable& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
                  int32_t endBlock);
// The blocks of a run as skinSparseDqRun takes them: blockCount's, or one for a run of 1 to
// kBlock - 1 points.
int32_t runBlockCount(int32_t count);
// skinSparseDq over blocks [firstBlock, endBlock) of runBlockCount(run.count), which for a run
// shorter than a block skins a zero-padded copy of it; the table must be built for the run.
void skinSparseDqRun(const influenceTable& table, const planarDq* bones, const pointRun& run, int32_t firstBlock,
                     int32_t endBlock);
// General path: every bone's weights for every point of the run (weights[j][i], not
// renormalised); x and y blended, z kept. A point whose blend has no rotation keeps its place.
void skinDenseDq(const float* const* weights, const planarDq* bones, int32_t numBones, const pointRun& run,
                 int32_t firstBlock, int32_t endBlock);
// General path with matrices: x' = sum of w (xx x + xy y + tx), likewise y, z' = sum of w times
// z; a point no bone weighs keeps its place.
void skinDenseMat(const float* const* weights, const planarMat* bones, int32_t numBones, const pointRun& run,
                  int32_t firstBlock, int32_t endBlock);

enum class instructionSet { sse2, avx2 };
// The widest set this processor runs.
instructionSet bestInstructionSet();
// The set the kernels use: the best one unless chosen otherwise (a set the processor lacks is
// refused and the best one kept). For comparing the two in tests and benchmarks.
instructionSet activeInstructionSet();
void useInstructionSet(instructionSet set);

} // namespace tvk::skin
