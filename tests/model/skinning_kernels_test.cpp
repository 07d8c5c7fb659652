/*
 * Checks that the block-wise skinning kernels give the same points as the scalar code, on rigs
 * drawn at random. One constructor builds, weights and poses a rig and fills its fast table; the
 * scalar paths then write reference buffers, each available instruction set writes its own, and
 * the two are compared coordinate by coordinate. The chosen instruction set lives outside the rig,
 * so the test that switches it puts the earlier one back. The later tests cover the weight
 * threshold and the cutting of a run into block ranges that can be skinned separately.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "model/mesh_render_bone_composition.h"
#include "model/skinning_kernels.h"
#include "rig_fixture.h"

namespace {

using tvk::skin::instructionSet;

// The rigs span about one unit, so that 1e-5 stays well above the few float roundings by which
// the kernels and the point-by-point paths, ordering their operations differently, part.
constexpr float kTolerance = 1e-5f;

// A rig of random bones posed at random, with one region of random points, weights and
// displacements.
struct randomRig {
    // Both the constructor and displace() draw from this one generator, so adding or reordering a
    // draw changes everything drawn after it for the same seed.
    std::mt19937 rng;
    rigtest::boneTree tree;
    // In order of creation, so a parent stands before its children and the root is at index 0.
    std::vector<meshBone*> bones;
    // Three floats a point in rest, two in uvs. Both are filled completely before the region takes
    // their data(), since growing a vector may move its storage.
    std::vector<float> rest, uvs;
    std::vector<uint32_t> indices{0, 1, 2};
    meshRenderBoneComposition rig;
    meshRenderRegion* region = nullptr;

    // The steps depend on each other: bones before points and region, the name maps before the
    // pose, and the weights before buildFastWeights(), which turns them into the table the fast
    // path reads.
    randomRig(unsigned seed, int numPts, int numBones, int influences)
        : rng(seed)
    {
        std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
        for (int b = 0; b < numBones; ++b) {
            // Picks any earlier bone, which gives a branching tree rather than a chain. The root
            // is handled apart because for b = 0 the range would be 0 to -1, which the
            // distribution does not allow.
            meshBone* parent = b == 0 ? nullptr : bones[std::uniform_int_distribution<int>(0, b - 1)(rng)];
            const glm::vec4 start = parent ? parent->getWorldRestEndPt() : rigtest::pt(coord(rng), coord(rng));
            const glm::vec4 end = start + glm::vec4(coord(rng) * 0.2f, coord(rng) * 0.2f, 0, 0);
            auto* bone = new meshBone("bone" + std::to_string(b), start, end,
                                      parent ? parent->getRestEndMat() : glm::mat4(1.0f));
            if (parent) {
                parent->addChild(bone);
            } else {
                tree.root = bone;
            }
            // Runs after each bone rather than once at the end, so that the rest transforms are
            // current when a later bone takes getRestEndMat() from this one.
            tree.root->computeRestParentTransforms();
            bones.push_back(bone);
        }

        for (int i = 0; i < numPts; ++i) {
            // Every third point lies in the plane and the others get a random z, so the paths that
            // carry z through are compared on both kinds.
            rest.insert(rest.end(), {coord(rng), coord(rng), i % 3 == 0 ? 0.0f : coord(rng)});
            uvs.insert(uvs.end(), {0.5f, 0.5f});
        }
        region = new meshRenderRegion(indices.data(), rest.data(), uvs.data(), 0, numPts - 1, 0, 2);
        region->setName("body");
        rig.addRegion(region);
        rig.setRootBone(tree.root);
        rig.initBoneMap();
        rig.initRegionsMap();

        // Each point takes up to `influences` random bones; some weights fall at or under the
        // fast path's threshold, and one point in eleven takes none at all.
        auto& weights = region->getWeights();
        // Each bone gets a full-length vector of zeros, which keeps the writes below in range and
        // leaves a zero wherever a bone is not picked.
        for (meshBone* bone : bones) {
            weights[bone->getName()].assign(size_t(numPts), 0.0f);
        }
        std::uniform_int_distribution<int> pickBone(0, numBones - 1);
        std::uniform_real_distribution<float> share(0.0f, 1.0f);
        for (int i = 0; i < numPts; ++i) {
            // With 17 points this skips points 5 and 16; the rig of five points has none to skip.
            if (i % 11 == 5) {
                continue;
            }
            for (int k = 0; k < influences; ++k) {
                // The third and sixth influences are scaled into 0 to 0.05, where the fast path
                // drops them. The weights of a point are not made to sum to one.
                const float w = k % 3 == 2 ? 0.05f * share(rng) : share(rng);
                // The same bone may be picked twice for a point; the later weight then replaces
                // the earlier, so `influences` is an upper bound.
                weights[bones[size_t(pickBone(rng))]->getName()][size_t(i)] = w;
            }
        }

        // Every bone turns by up to a radian and moves a little, as poses do: blends of far
        // apart turns would cancel and magnify every rounding.
        std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
        for (meshBone* bone : bones) {
            // Bones are posed one by one from their own rest points, so a child need not start
            // where its posed parent ends. The turn keeps the rest length.
            const glm::vec2 start = glm::vec2(bone->getWorldRestStartPt()) + 0.2f * glm::vec2(coord(rng), coord(rng));
            const glm::vec2 along = glm::vec2(bone->getWorldRestEndPt() - bone->getWorldRestStartPt());
            const float a = turn(rng);
            const glm::vec2 turned(std::cos(a) * along.x - std::sin(a) * along.y,
                                   std::sin(a) * along.x + std::cos(a) * along.y);
            bone->setWorldStartPt(glm::vec4(start, 0, 1));
            bone->setWorldEndPt(glm::vec4(start + turned, 0, 1));
        }
        rig.updateAllTransforms(false);
        region->buildFastWeights(rig.getBonesMap());
    }

    // The switches come before the loops because turning one on sizes its vector to the point
    // count; filled in the other order, a new field would have no entries to write to.
    void displace(bool local, bool post)
    {
        std::uniform_real_distribution<float> shift(-0.1f, 0.1f);
        region->setUseLocalDisplacements(local);
        region->setUsePostDisplacements(post);
        for (glm::vec2& d : region->getLocalDisplacements()) {
            d = glm::vec2(shift(rng), shift(rng));
        }
        for (glm::vec2& d : region->getPostDisplacements()) {
            d = glm::vec2(shift(rng), shift(rng));
        }
    }

    // The fill value lies far outside the rig, so a point that one path leaves unwritten shows up
    // as a mismatch.
    std::vector<float> buffer() const { return std::vector<float>(rest.size(), -999.0f); }
};

void expectClose(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size());
    int failures = 0;
    for (size_t k = 0; k < actual.size() && failures < 5; ++k) {
        // Written as a negated "within tolerance" because a NaN makes the comparison false and is
        // then reported; a plain "greater than" test would let it pass.
        if (!(std::fabs(actual[k] - expected[k]) <= kTolerance)) {
            ADD_FAILURE() << what << ": point " << k / 3 << " coordinate " << k % 3 << " is " << actual[k]
                          << ", expected " << expected[k];
            // Stops after five reports, so a kernel that is wrong throughout does not flood the
            // log with thousands of coordinates.
            ++failures;
        }
    }
}

// SSE2 is tested on any machine and AVX2 just where bestInstructionSet() reports it, so a run on
// an older processor does not exercise the AVX2 kernels.
std::vector<instructionSet> availableSets()
{
    std::vector<instructionSet> sets{instructionSet::sse2};
    if (tvk::skin::bestInstructionSet() == instructionSet::avx2) {
        sets.push_back(instructionSet::avx2);
    }
    return sets;
}

const char* setName(instructionSet set)
{
    return set == instructionSet::avx2 ? "avx2" : "sse2";
}

struct rigCase {
    int points;
    int bones;
    int influences;
};

// Sizes around the block of eight (an overlapping last block, exactly one block, fewer points
// than a block) and bone counts on both sides of eight (a lane permute or a gather on AVX2).
const rigCase kRigCases[] = {{8, 3, 2},  {9, 5, 4},   {17, 8, 3},  {64, 12, 4},
                             {5, 4, 3},  {203, 2, 2}, {1001, 30, 6}, {100, 1, 1}};

// Remembers the active set when it is created and restores it when it goes out of scope, also when
// a failed assertion leaves the test early.
struct instructionSetScope {
    instructionSet saved = tvk::skin::activeInstructionSet();
    ~instructionSetScope() { tvk::skin::useInstructionSet(saved); }
};

} // namespace

TEST(SkinningKernels, MatchThePointByPointPathsOnRandomRigs)
{
    instructionSetScope scope;
    unsigned seed = 1;
    for (const rigCase& c : kRigCases) {
        // The two low bits choose the displacements: 0 none, 1 local, 2 post, 3 both. The seed
        // moves on with each rig, so the eight sizes give 32 different rigs.
        for (int displaced = 0; displaced < 4; ++displaced, ++seed) {
            randomRig r(seed, c.points, c.bones, c.influences);
            r.displace(displaced & 1, displaced & 2);
            const std::string rigName = std::to_string(c.points) + " points, " + std::to_string(c.bones) +
                                        " bones, displacements " + std::to_string(displaced);

            std::vector<float> fastReference = r.buffer(), dqReference = r.buffer(),
                               matReference = r.buffer();
            // The references do not depend on the instruction set and are computed once per rig.
            // setUseDq() stays in force on the region, so it is set before each general call, here
            // and in the loop below.
            r.region->poseFastFinalPtsScalar(fastReference.data(), true, true);
            r.region->setUseDq(true);
            r.region->poseFinalPtsScalar(dqReference.data(), r.rig.getBonesMap());
            r.region->setUseDq(false);
            r.region->poseFinalPtsScalar(matReference.data(), r.rig.getBonesMap());

            for (instructionSet set : availableSets()) {
                tvk::skin::useInstructionSet(set);
                const std::string what = rigName + ", " + setName(set);
                std::vector<float> fast = r.buffer(), dq = r.buffer(), mat = r.buffer();
                r.region->poseFastFinalPts(fast.data(), true, true, false);
                r.region->setUseDq(true);
                r.region->poseFinalPts(dq.data(), r.rig.getBonesMap());
                r.region->setUseDq(false);
                r.region->poseFinalPts(mat.data(), r.rig.getBonesMap());
                expectClose(fast, fastReference, what + ", fast");

                // The region's table skinned as one run, short ones included, as the runtime
                // player does with the tables its characters share.
                std::vector<tvk::skin::planarDq> dqs;
                for (meshBone* bone : r.region->getFastBones()) {
                    const dualQuat& d = bone->getWorldDq();
                    // A motion within the plane has a rotation about z and a shift in x and y, so
                    // the other four components of its dual quaternion are zero and these four
                    // describe it fully.
                    dqs.push_back({d.real.z, d.real.w, d.dual.x, d.dual.y});
                }
                std::vector<float> run = r.buffer();
                tvk::skin::pointRun points;
                points.rest = r.rest.data();
                // The vectors of pairs are handed over as flat floats, x then y. A null pointer
                // stands for a field that is off, and avoids taking the first element of a vector
                // that may be empty.
                points.local = r.region->getUseLocalDisplacements() ? &r.region->getLocalDisplacements()[0].x : nullptr;
                points.post = r.region->getUsePostDisplacements() ? &r.region->getPostDisplacements()[0].x : nullptr;
                points.out = run.data();
                points.count = c.points;
                // Blocks 0 to runBlockCount() make up the whole run, so this one call has to fill
                // the buffer even for the rig of five points.
                tvk::skin::skinSparseDqRun(r.region->getFastInfluences(), dqs.data(), points, 0,
                                           tvk::skin::runBlockCount(c.points));
                expectClose(run, fastReference, what + ", fast as one run");
                expectClose(dq, dqReference, what + ", dual quaternion");
                expectClose(mat, matReference, what + ", matrix");
            }
        }
    }
}

// The fast path's table against the general path given only the weights above the
// threshold: the same places, z = 1.
TEST(SkinningKernels, FastTableKeepsOnlyWeightsAboveTheThreshold)
{
    for (const rigCase& c : kRigCases) {
        randomRig r(100 + unsigned(c.points), c.points, c.bones, c.influences);
        std::vector<float> fast = r.buffer();
        // Skinned before the weights are edited below, from the table the constructor built out of
        // the full weights.
        r.region->poseFastFinalPts(fast.data(), false, false, false);

        for (auto& [bone, weights] : r.region->getWeights()) {
            for (float& w : weights) {
                // The comparison is strict: a weight of exactly 0.05 becomes zero. The general
                // path renormalises what remains, as the fast path must for the two to agree.
                w = w > 0.05f ? w : 0.0f;
            }
        }
        std::vector<float> general = r.buffer();
        r.region->setUseDq(true);
        r.region->poseFinalPtsScalar(general.data(), r.rig.getBonesMap());
        for (size_t k = 2; k < general.size(); k += 3) {
            general[k] = 1.0f;
        }
        expectClose(fast, general, std::to_string(c.points) + " points");
    }
}

// Threads share a region by block ranges; the ranges cover every point once, and the
// overlapping last block stays with its neighbour.
TEST(SkinningKernels, BlockRangesCoverTheRunOnce)
{
    for (int count : {8, 9, 15, 16, 17, 100, 1001}) {
        // 500 parts is more than even 1001 points have blocks, so the split has to cope with more
        // parts than work.
        for (int parts : {1, 2, 3, 7, 500}) {
            const auto ranges = tvk::skin::splitBlocks(count, parts);
            std::vector<int> writers(size_t(count), 0);
            for (const auto& [first, end] : ranges) {
                // Marks are kept per range, so a point written twice within one range counts once,
                // while a point shared by two ranges counts twice and fails. With 9 points the
                // blocks start at 0 and 1 and share points 1 to 7, so both must land in the same
                // range.
                std::vector<int> seen(size_t(count), 0);
                for (int b = first; b < end; ++b) {
                    const int start = tvk::skin::firstPointOfBlock(b, count);
                    for (int i = start; i < start + tvk::skin::kBlock; ++i) {
                        seen[size_t(i)] = 1;
                    }
                }
                for (int i = 0; i < count; ++i) {
                    writers[size_t(i)] += seen[size_t(i)];
                }
            }
            EXPECT_TRUE(std::all_of(writers.begin(), writers.end(), [](int w) { return w == 1; }))
                << count << " points in " << parts << " parts";
        }
    }
    // Seven points do not fill one block, and such a run gets no ranges at all.
    EXPECT_TRUE(tvk::skin::splitBlocks(7, 4).empty());
}

TEST(SkinningKernels, RegionSkinnedInBlockRangesMatchesOneCall)
{
    randomRig r(7, 1001, 12, 4);
    r.displace(true, true);
    std::vector<float> whole = r.buffer(), parts = r.buffer();
    r.region->poseFastFinalPts(whole.data(), true, true, false);

    // The split form of poseFastFinalPts(): prepare once with the same switches, skin the ranges
    // in turn, then finish once.
    r.region->prepareFastPose(true, true, false);
    for (const auto& [first, end] : tvk::skin::splitBlocks(r.region->getNumPts(), 5)) {
        r.region->poseBlocks(parts.data(), first, end);
    }
    r.region->finishPose();
    // Compared exactly, without a tolerance: the same blocks go through the same kernel, so where
    // the run is cut must not change a single bit.
    EXPECT_EQ(parts, whole);
}
