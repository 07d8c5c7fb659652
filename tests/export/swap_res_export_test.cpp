// The reduced-resolution copy of a runtime character file exported from a real project
// (regions "body" of 40 and "arm" of 30 triangles, two clips, local displacements on the arm):
// the copy loads in the runtime player, its points carry the texture and the pose of the
// points they were bound to, and its weight rows still add up to one.

#include <cctype>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "export/swap_res_export.h"
#include "foundation/file_util.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace {

// Ordered, so regions stay in the file's order.
using json = nlohmann::ordered_json;

const std::string kRuntimeFile =
    (tvk::test::dataPath("formats") / "runtime" / "character_data.json").string();

// The character of a file, its clips loaded, as a game plays it.
struct playedFile {
    TarvickJSONData data;
    std::unique_ptr<TarvickModule::TarvickManager> manager;
    explicit playedFile(const std::string& path)
    {
        EXPECT_TRUE(LoadTarvickJSONData(path, data));
        auto character = std::make_shared<TarvickModule::Tarvick>(data);
        manager = std::make_unique<TarvickModule::TarvickManager>(character);
        for (const std::string& clip : character->GetAnimationNames())
            manager->MakeAnimation(data, clip);
    }
    std::vector<glm::vec2> pose(const std::string& clip, float time)
    {
        TarvickModule::Tarvick& character = *manager->GetTarvick();
        std::vector<float> out(size_t(character.GetPointCount()) * 3);
        EXPECT_TRUE(manager->PoseTarvick(clip, out.data(), time));
        std::vector<glm::vec2> points;
        for (size_t p = 0; p < out.size(); p += 3)
            points.emplace_back(out[p], out[p + 1]);
        return points;
    }
};

json readJson(const std::string& path)
{
    return json::parse(tvk::test::fileBytes(path));
}

std::vector<int> regionTriangles(const json& doc)
{
    std::vector<int> counts;
    for (const auto& [name, region] : doc["mesh"]["regions"].items())
        counts.push_back((region["end_index"].get<int>() - region["start_index"].get<int>() + 1) / 3);
    return counts;
}

} // namespace

TEST(SwapResExport, AtHalfResolutionTheCopyPlaysWithTheTextureAndPoseOfTheBoundPoints)
{
    const std::string out = tvk::test::scratchPath("half.json").string();
    SwapObject swap(kRuntimeFile, 0, nullptr, 0.5f);
    ASSERT_TRUE(swap.isValid()) << swap.getError();
    ASSERT_TRUE(swap.writeToFile(out));
    EXPECT_EQ(regionTriangles(readJson(kRuntimeFile)), (std::vector<int>{40, 30}));
    const std::vector<int> reduced = regionTriangles(readJson(out));
    // Collapses that would turn a triangle over are refused, so a target may not be reached.
    EXPECT_LE(reduced[0], 25);
    EXPECT_LE(reduced[1], 22);
    EXPECT_GT(reduced[0] + reduced[1], 10);
    EXPECT_EQ(swap.getResampledTriangleCount(), reduced[0] + reduced[1]);

    playedFile full(kRuntimeFile), half(out);
    TarvickModule::Tarvick& small = *half.manager->GetTarvick();
    TarvickModule::Tarvick& large = *full.manager->GetTarvick();
    // Every point's texture coordinate is its bound triangle's, so the picture stays in place.
    int offset = 0;
    for (const SwapObject::regionRecord& record : swap.getRecords()) {
        const auto& fullRegion = large.GetMesh()->GetRegions()[size_t(&record - swap.getRecords().data())];
        std::vector<glm::vec2> fullUvs;
        for (int p = fullRegion.startPt; p <= fullRegion.endPt; ++p)
            fullUvs.emplace_back(large.GetGlobalUvs()[p * 2], large.GetGlobalUvs()[p * 2 + 1]);
        const std::vector<glm::vec2> expected = record.binding.getBoundPositions(fullUvs);
        for (size_t p = 0; p < expected.size(); ++p) {
            EXPECT_NEAR(small.GetGlobalUvs()[(offset + int(p)) * 2], expected[p].x, 1e-4f);
            EXPECT_NEAR(small.GetGlobalUvs()[(offset + int(p)) * 2 + 1], expected[p].y, 1e-4f);
        }
        // Every weight row adds up to one.
        for (size_t p = 0; p < record.resampled.points.size(); ++p) {
            float sum = 0.0f;
            for (const auto& [bone, row] : record.weights)
                sum += row[p];
            EXPECT_NEAR(sum, 1.0f, 1e-3f) << record.name << " point " << p;
        }
        offset += int(record.resampled.points.size());
    }

    // Points kept where a full point of their region was are posed where the full character
    // poses it, on several frames of both clips, displacements included.
    for (const char* clip : {"walk", "run"}) {
        for (float time : {0.0f, 3.0f, 7.0f}) {
            const std::vector<glm::vec2> fullPose = full.pose(clip, time), halfPose = half.pose(clip, time);
            int kept = 0;
            for (size_t r = 0; r < swap.getRecords().size(); ++r) {
                const auto& smallRegion = small.GetMesh()->GetRegions()[r];
                const auto& largeRegion = large.GetMesh()->GetRegions()[r];
                for (int p = smallRegion.startPt; p <= smallRegion.endPt; ++p) {
                    const glm::vec2 rest(small.GetGlobalPts()[p * 3], small.GetGlobalPts()[p * 3 + 1]);
                    for (int q = largeRegion.startPt; q <= largeRegion.endPt; ++q) {
                        const glm::vec2 other(large.GetGlobalPts()[q * 3], large.GetGlobalPts()[q * 3 + 1]);
                        if (glm::distance(rest, other) > 1e-4f) continue;
                        ++kept;
                        EXPECT_NEAR(glm::distance(halfPose[size_t(p)], fullPose[size_t(q)]), 0.0f, 1e-3f)
                            << clip << " frame " << time << " point " << p;
                        break;
                    }
                }
            }
            EXPECT_GT(kept, 4);
        }
    }

    // Every float is printed with four decimals.
    const std::string text = tvk::test::fileBytes(out);
    EXPECT_EQ(text.find(' '), std::string::npos);
    for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        size_t digits = 0;
        while (dot + 1 + digits < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[dot + 1 + digits])))
            ++digits;
        ASSERT_EQ(digits, 4u) << text.substr(dot > 10 ? dot - 10 : 0, 20);
        ASSERT_TRUE(dot > 0 && std::isdigit(static_cast<unsigned char>(text[dot - 1])));
    }
}

TEST(SwapResExport, WhichRegionsShrink)
{
    struct shrinkCase {
        int minTris;
        std::map<int, float> ratios;
        float defaultRatio;
        bool bodyShrinks, armShrinks;
    };
    // Region ids: body 2, arm 3.
    const shrinkCase cases[] = {
        {40, {}, 0.5f, false, false}, // 40 triangles are not more than 40
        {39, {}, 0.5f, true, false},         {29, {}, 0.5f, true, true},
        {0, {{3, 0.5f}}, 1.0f, false, true}, // only the region listed
        {1000, {}, 0.1f, false, false},
    };
    for (const shrinkCase& c : cases) {
        SwapObject swap(kRuntimeFile, c.minTris, &c.ratios, c.defaultRatio);
        ASSERT_TRUE(swap.isValid());
        const auto& records = swap.getRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].resampled.indices.size() < records[0].source.indices.size(), c.bodyShrinks)
            << c.minTris;
        EXPECT_EQ(records[1].resampled.indices.size() < records[1].source.indices.size(), c.armShrinks)
            << c.minTris;
    }
}

TEST(SwapResExport, UnreducedTheCopyHoldsTheSameCharacterAndLeavesOtherFramesAlone)
{
    // A frame key past the clip's bones is not the clip's: it is left as it was.
    json input = readJson(kRuntimeFile);
    input["animation"]["walk"]["meshes"]["500"] = {
        {"arm", {{"use_local_displacements", true}, {"note", "kept"}}}};
    const std::string in = tvk::test::scratchPath("with_extra_frame.json").string();
    ASSERT_TRUE(writeStringToFile(in, input.dump()));
    const std::string out = tvk::test::scratchPath("same.json").string();
    SwapObject swap(in, 1000, nullptr, 0.5f);
    ASSERT_TRUE(swap.writeToFile(out));
    const json written = readJson(out);
    EXPECT_EQ(written["animation"]["walk"]["meshes"]["500"], input["animation"]["walk"]["meshes"]["500"]);
    EXPECT_EQ(written["mesh"]["indices"], input["mesh"]["indices"]);
    for (const char* member : {"points", "uvs"}) {
        ASSERT_EQ(written["mesh"][member].size(), input["mesh"][member].size());
        for (size_t i = 0; i < input["mesh"][member].size(); ++i)
            EXPECT_NEAR(written["mesh"][member][i].get<double>(), input["mesh"][member][i].get<double>(),
                        1e-4);
    }
    EXPECT_EQ(written["mesh"]["regions"]["arm"]["start_pt_index"], 30);
    EXPECT_EQ(written["skeleton"], input["skeleton"]);
    EXPECT_EQ(written["animation"]["walk"]["meshes"]["3"]["arm"]["use_local_displacements"],
              input["animation"]["walk"]["meshes"]["3"]["arm"]["use_local_displacements"]);

    playedFile original(in), copy(out);
    const std::vector<glm::vec2> a = original.pose("walk", 5.0f), b = copy.pose("walk", 5.0f);
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p)
        EXPECT_NEAR(glm::distance(a[p], b[p]), 0.0f, 1e-3f);
}

TEST(SwapResExport, AFileThatIsNoCharacterIsRefusedAndNothingIsWritten)
{
    const std::string out = tvk::test::scratchPath("never.json").string();
    const std::string notCharacter = tvk::test::scratchPath("not_character.json").string();
    ASSERT_TRUE(writeStringToFile(notCharacter, R"({"mesh":{"points":[]}})"));
    for (const std::string& in : {notCharacter, tvk::test::scratchPath("missing.json").string()}) {
        SwapObject swap(in, 0, nullptr, 0.5f);
        EXPECT_FALSE(swap.isValid());
        EXPECT_FALSE(swap.getError().empty());
        EXPECT_FALSE(swap.writeToFile(out));
        EXPECT_FALSE(fileExists(out));
    }
}
