/*
 * Exports small character documents to Alembic files, reads them back with the abccheck reader and
 * compares the contents with poses from the runtime player. A test first writes its document
 * through the fixture, which also sets the two paths the export is given. Expected positions come
 * from a separate posing of the same clip and frame, so a mistake in the export's own frame loop
 * cannot hide in the expectation. Other tests cover frame choice, sample times and failures, where
 * the earlier output file has to survive.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "player_fixture.h"
#include "runtime/alembic_export.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_manager.h"
#include "support/alembic_check.h"
#include "support/file_bytes.h"
#include "support/report_capture.h"

using namespace playertest;
using TarvickModule::exportAlembic;

namespace {

// The player's character with a third region, "cover", over the last point of "hand": that
// point takes the layer of the later region.
json layeredCharacter()
{
    // Triangle corners 3 to 5 are the second triangle (1, 3, 2), and the point range is point 3
    // alone, which is why the "arm" weights hold a single value.
    json doc = character();
    doc["mesh"]["regions"]["cover"] = {{"start_pt_index", 3}, {"end_pt_index", 3}, {"start_index", 3},
                                       {"end_index", 5},      {"id", 9},           {"weights", {{"arm", {1}}}}};
    return doc;
}

// The runtime player's own posing of a clip at a frame, independent of the export's loop.
std::vector<float> posedPoints(const json& doc, const std::string& clip, float frame)
{
    // A new character and manager for each call keep one pose from influencing the next. The
    // result holds x, y, z per point, so four points give 12 floats.
    const auto data = load(doc);
    auto character = std::make_shared<TarvickModule::Tarvick>(*data);
    TarvickModule::TarvickManager manager(character);
    manager.MakeAnimation(*data, clip);
    std::vector<float> out(3 * size_t(character->GetPointCount()));
    EXPECT_TRUE(manager.PoseTarvick(clip, out.data(), frame));
    return out;
}

// Call writeCharacter before using either path. Calling it again replaces the document at the same
// place, so a loop of cases also exports over the same output file.
struct exportFixture : ::testing::Test {
    tempFolder folder;
    std::string jsonPath;
    std::string abcPath;

    void writeCharacter(const json& doc)
    {
        jsonPath = folder.write("character_data.json", doc.dump());
        abcPath = (folder.dir / "character_character_data.abc").string();
    }
};

TEST_F(exportFixture, EachClipIsAnXformOverAPolyMeshWhoseSamplesAreThePosedPoints)
{
    const json doc = layeredCharacter();
    writeCharacter(doc);
    const float scale = 2.0f;
    const float layerStep = 0.05f;
    // Gap, scale and layer step all differ from 1, so a value that was ignored or swapped would
    // show in the frames, positions or heights below.
    ASSERT_TRUE(exportAlembic(jsonPath, abcPath, 3, scale, layerStep));

    const abccheck::archive scene(abcPath);
    EXPECT_EQ(scene.metaData.at("_ai_DCC_FPS"), "24");
    ASSERT_EQ(scene.top.children.size(), 2u);
    EXPECT_EQ(scene.top.children[0].name, "wave_global_xform_");
    EXPECT_EQ(scene.top.children[1].name, "slide_global_xform_");

    // "wave" runs over frames 0 to 10, "slide" over 0 to 4: a gap of 3 writes 0, 3, 6, 9
    // and 0, 3, never the end frame the step does not land on.
    const std::vector<std::pair<std::string, std::vector<int>>> clips{{"wave", {0, 3, 6, 9}}, {"slide", {0, 3}}};
    // The expected height of each point: 0 and 1 lie in the first layer, 2 is one step up in
    // "hand", and 3 is two steps up because "cover" claims it.
    const std::vector<float> layers{0.0f, 0.0f, layerStep, 2 * layerStep};
    for (const auto& [clip, frames] : clips) {
        SCOPED_TRACE(clip);
        const abccheck::object& xform = scene.top[clip + "_global_xform_"];
        EXPECT_EQ(abccheck::parseMetaData(xform.metaData).at("schema"), "AbcGeom_Xform_v3");
        const abccheck::property& ops = xform.properties[".xform"][".ops"];
        ASSERT_EQ(ops.samples, frames.size());
        for (std::uint32_t i = 0; i < ops.samples; ++i) {
            // The transform leaves every point where it is, and the mesh inherits its parent's.
            EXPECT_EQ(abccheck::xformMatrix(scene, xform, i), abccheck::identity()) << "sample " << i;
            EXPECT_EQ(scene.values<std::uint8_t>(xform.properties[".xform"][".inherits"], i),
                      std::vector<std::uint8_t>{1});
            // Times are in seconds at 24 frames a second: frame 9 is at 0.375.
            EXPECT_DOUBLE_EQ(scene.timeOf(ops, i), frames[i] / 24.0);
        }

        ASSERT_EQ(xform.children.size(), 1u);
        const abccheck::object& mesh = xform.children[0];
        EXPECT_EQ(mesh.name, clip);
        const abccheck::property& geom = mesh.properties[".geom"];
        EXPECT_EQ(geom["P"].samples, frames.size());
        EXPECT_EQ(geom["P"].extent, 3);
        EXPECT_EQ(geom["P"].pod, 10);
        EXPECT_EQ(abccheck::parseMetaData(geom["uv"].metaData).at("sourceName"), "uvSource");
        // Face-varying scope means a value per triangle corner instead of per point, so two
        // triangles carry six UV pairs.
        EXPECT_EQ(abccheck::parseMetaData(geom["uv"].metaData).at("geoScope"), "fvr");
        EXPECT_EQ(geom[".childBnds"].timeSampling, geom["P"].timeSampling);
        // The limit is 4 for "slide" as well, though it has two samples: both clips start at frame
        // 0 and use the same sampling, whose limit follows the longer clip.
        EXPECT_EQ(scene.timeSamplings.at(geom["P"].timeSampling).maxSamples, 4u);

        for (std::uint32_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(frames[i]));
            const abccheck::meshSample sample = abccheck::polyMesh(scene, mesh, i);
            EXPECT_DOUBLE_EQ(sample.time, frames[i] / 24.0);
            const std::vector<float> posed = posedPoints(doc, clip, float(frames[i]));
            const std::vector<float>& p = sample.positions;
            ASSERT_EQ(p.size(), 12u);
            for (int k = 0; k < 4; ++k) {
                // The player poses in x and y; the file lays the character in the x-z plane and
                // uses y for the layer height. At scale 2 a posed point (1.5, 0.5) in layer 1
                // becomes (3, 0.05, 1): the scale does not touch the height.
                EXPECT_FLOAT_EQ(p[3 * k], posed[3 * k] * scale) << "point " << k;
                EXPECT_FLOAT_EQ(p[3 * k + 1], layers[k]) << "point " << k;
                EXPECT_FLOAT_EQ(p[3 * k + 2], posed[3 * k + 1] * scale) << "point " << k;
            }
            EXPECT_EQ(sample.faceIndices, (std::vector<std::int32_t>{0, 1, 2, 1, 3, 2}));
            EXPECT_EQ(sample.faceCounts, (std::vector<std::int32_t>{3, 3}));
            // One (u, v) per corner: the UVs of points 0, 1, 2, 1, 3, 2.
            EXPECT_EQ(sample.uvs, (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0}));
            // The mesh is flat apart from its layers, so each of the six corners has the same
            // normal, along negative y.
            std::vector<float> normals;
            for (int k = 0; k < 6; ++k) {
                normals.insert(normals.end(), {0.0f, -1.0f, 0.0f});
            }
            EXPECT_EQ(sample.normals, normals);
            // The child bounds are a fixed box, the same in each sample whatever the pose; the
            // mesh's own bounds are checked against the points next.
            EXPECT_EQ(scene.values<double>(geom[".childBnds"], i),
                      (std::vector<double>{-1000, -1000, -1000, 1000, 1000, 1000}));
            // Bounds are stored as the three minimums followed by the three maximums. They must
            // contain the points but need not fit tightly.
            for (int k = 0; k < 4; ++k) {
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_LE(sample.selfBounds[axis], p[3 * k + axis]);
                    EXPECT_GE(sample.selfBounds[3 + axis], p[3 * k + axis]);
                }
            }
        }
        // The triangles never change: one stored sample stands for all.
        EXPECT_EQ(geom[".faceIndices"].firstChanged, 0u);
    }
}

TEST_F(exportFixture, TheGapStepChoosesTheFramesWritten)
{
    const json doc = character();
    writeCharacter(doc);
    // "wave" runs from frame 0 to 10.
    const std::vector<std::pair<int, std::vector<int>>> cases{
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {5, {0, 5, 10}}, {4, {0, 4, 8}}, {20, {0}}};
    for (const auto& [gap, frames] : cases) {
        SCOPED_TRACE("gap " + std::to_string(gap));
        ASSERT_TRUE(exportAlembic(jsonPath, abcPath, gap, 1.0f, 0.1f));
        const abccheck::archive scene(abcPath);
        const abccheck::property& positions = scene.top["wave_global_xform_"]["wave"].properties[".geom"]["P"];
        ASSERT_EQ(positions.samples, frames.size());
        for (std::uint32_t i = 0; i < frames.size(); ++i) {
            // Each sample at its frame's time, 24 frames a second.
            EXPECT_DOUBLE_EQ(scene.timeOf(positions, i), frames[i] / 24.0);
            const std::vector<float> posed = posedPoints(doc, "wave", float(frames[i]));
            const std::vector<float> p = scene.values<float>(positions, i);
            ASSERT_EQ(p.size(), 12u);
            for (int k = 0; k < 4; ++k) {
                // At scale 1 the positions equal the posed x and y directly. The layer height in
                // between is left to the test above.
                EXPECT_FLOAT_EQ(p[3 * k], posed[3 * k]) << "frame " << frames[i] << ", point " << k;
                EXPECT_FLOAT_EQ(p[3 * k + 2], posed[3 * k + 1]) << "frame " << frames[i] << ", point " << k;
            }
        }
    }
}

TEST_F(exportFixture, AClipThatStartsLateKeepsItsFramesTimes)
{
    json doc = character();
    // The clip covers frames 5 to 9, so a gap of 2 writes 5, 7 and 9.
    doc["animation"]["late"] = clip({{5, bonesFrame({0, 0}, 0.0f)}, {9, bonesFrame({2, 0}, 0.0f)}});
    writeCharacter(doc);
    ASSERT_TRUE(exportAlembic(jsonPath, abcPath, 2, 1.0f, 0.1f));
    const abccheck::archive scene(abcPath);
    const abccheck::property& late = scene.top["late_global_xform_"]["late"].properties[".geom"]["P"];
    const abccheck::property& wave = scene.top["wave_global_xform_"]["wave"].properties[".geom"]["P"];
    ASSERT_EQ(late.samples, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Frames count from the animation's zero, not from the clip's start: sample 1 is frame 7,
        // at 7/24 of a second.
        EXPECT_DOUBLE_EQ(scene.timeOf(late, i), (5 + 2 * i) / 24.0) << "sample " << i;
    }
    EXPECT_DOUBLE_EQ(scene.timeOf(wave, 1), 2 / 24.0);
    // "wave" and "slide" start together and share one sampling; "late" has its own.
    EXPECT_EQ(scene.top["slide_global_xform_"]["slide"].properties[".geom"]["P"].timeSampling, wave.timeSampling);
    // With the same spacing, the different start time is what forces a second sampling.
    EXPECT_NE(late.timeSampling, wave.timeSampling);
}

TEST_F(exportFixture, BadInputOrAFailedWriteKeepsThePreviousFileAndSaysWhy)
{
    json slashed = character();
    // The clip's name becomes an object name, and Alembic separates the names in an object's path
    // with slashes.
    slashed["animation"]["walk/left"] = slashed["animation"]["wave"];
    json brokenTriangle = character();
    // Seven indices make two triangles and one corner left over.
    brokenTriangle["mesh"]["indices"] = {0, 1, 2, 1, 3, 2, 0};
    json noMesh = character();
    noMesh.erase("mesh");

    // Each case breaks one thing; "expected" is a fragment that must occur somewhere in the
    // reported error.
    struct badCase {
        std::string what;
        json doc;
        int gap;
        float scale;
        std::string expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<badCase> cases{
        {"gap 0", character(), 0, 1.0f, "gap step 0 is below 1"},
        {"scale NaN", character(), 1, nan, "must be finite"},
        {"clip with a slash", slashed, 1, 1.0f, "\"walk/left\" cannot name an object"},
        {"a triangle short of a corner", brokenTriangle, 1, 1.0f, "7 triangle corners"},
        {"no mesh", noMesh, 1, 1.0f, "mesh"},
    };
    for (const badCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeCharacter(c.doc);
        // Known contents stand in for an earlier export. If a failing export opened or truncated
        // the file before noticing the bad input, the byte comparison below would catch it.
        ASSERT_TRUE(writeStringToFile(abcPath, "previous"));
        tvk::test::captureErrorReports();
        EXPECT_FALSE(exportAlembic(jsonPath, abcPath, c.gap, c.scale, 0.1f));
        const std::string message = tvk::test::takeErrorReports();
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(tvk::test::fileBytes(abcPath), "previous");
    }

    // Back to a valid document, so the two failures that follow can only come from the paths.
    writeCharacter(character());
    tvk::test::captureErrorReports();
    EXPECT_FALSE(exportAlembic(jsonPath + ".missing", abcPath, 1, 1.0f, 0.1f));
    EXPECT_NE(tvk::test::takeErrorReports().find("cannot be loaded"), std::string::npos);

    // The parent folder does not exist, and the export must neither create it nor leave a file
    // there.
    const std::string nowhere = (folder.dir / "no_such_folder" / "out.abc").string();
    tvk::test::captureErrorReports();
    EXPECT_FALSE(exportAlembic(jsonPath, nowhere, 1, 1.0f, 0.1f));
    EXPECT_NE(tvk::test::takeErrorReports().find("cannot be written"), std::string::npos);
    EXPECT_FALSE(fileExists(nowhere));
}

} // namespace
