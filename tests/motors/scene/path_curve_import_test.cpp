/*
 * Checks the import of a curve from a JSON file into a motion path. Helpers turn samples into the
 * file's text and write it to a scratch file, which the path then reads with a choice of axes, a
 * frame range and a scale in percent. The tests follow the frames and points of the resulting
 * knots and handles, the merging of entries that fall too close together, and the refusal of bad
 * files, which must leave the path untouched.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "motors/scene/mesh_path_motor.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

using glm::vec2;

namespace {

struct sample {
    float distance;
    float pos[3];
    float tangent[3];
};

// The count is passed apart from the samples so that a test can write a file whose numPts
// disagrees with its entries.
std::string curveText(const std::vector<sample>& samples, int numPts)
{
    std::string text = "{\"numPts\": " + std::to_string(numPts);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const sample& s = samples[k];
        text += ", \"data" + std::to_string(k) + "\": {\"distance\": " + std::to_string(s.distance) +
                ", \"posX\": " + std::to_string(s.pos[0]) + ", \"posY\": " + std::to_string(s.pos[1]) +
                ", \"posZ\": " + std::to_string(s.pos[2]) + ", \"tangentX\": " + std::to_string(s.tangent[0]) +
                ", \"tangentY\": " + std::to_string(s.tangent[1]) + ", \"tangentZ\": " + std::to_string(s.tangent[2]) +
                ", \"note\": \"ignored\"}";
    }
    return text + "}";
}

// Every call writes to the same scratch name, so a curve has to be imported before the next one is
// written.
std::string writeCurve(const std::string& text)
{
    const std::string path = tvk::test::scratchPath("curve.json").string();
    EXPECT_TRUE(writeStringToFile(path, text));
    return path;
}

// Distances 0, 5 and 10 are evenly spaced, so over frames 0 to 100 the knots fall on 0, 50 and
// 100.
const std::vector<sample> kThree = {
    {0, {1, 2, 3}, {10, 0, 20}},
    {5, {4, 5, 6}, {0, 10, 0}},
    {10, {7, 8, 9}, {-10, 0, 10}},
};

void expectNear(const vec2& got, const vec2& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

} // namespace

TEST(PathCurveImport, KnotsSpreadByDistanceWithHandlesAlongTheTangents)
{
    const struct {
        int xAxis, yAxis;
        float scale;
    } cases[] = {{0, 1, 100}, {0, 2, 100}, {0, 3, 50}};
    for (const auto& c : cases) {
        const std::string what = "axes " + std::to_string(c.xAxis) + ", " + std::to_string(c.yAxis) + " at " +
                                 std::to_string(int(c.scale)) + "%";
        meshPathMotor path;
        // This knot lies outside the imported range and must still disappear: an import replaces
        // the whole path.
        path.addKnot(200, vec2(9, 9));
        ASSERT_TRUE(path.importCurveData(writeCurve(curveText(kThree, 3)), c.xAxis, c.yAxis, 0, 100, c.scale));
        EXPECT_EQ(path.getKnotTimes(), (std::vector<int>{0, 50, 100})) << what;
        const std::vector<int> times = path.getTimes();
        // Three knots and four handles, since the first knot has no arriving handle and the last
        // no leaving one.
        ASSERT_EQ(times.size(), 7u) << what;

        const float s = c.scale / 100.0f;
        // Axes 0 to 2 pick x, y or z; 3 selects none and gives 0, as in the last case.
        const auto axis = [](const float* v, int a) { return a <= 2 ? v[a] : 0.0f; };
        for (int j = 0; j < 3; ++j) {
            const vec2 knot(axis(kThree[j].pos, c.xAxis) * s, axis(kThree[j].pos, c.yAxis) * s);
            // At 100% on axes 0 and 1, the first tangent (10, 0) gives a handle of (3.44, 0), so
            // from the knot (1, 2) the leaving handle sits at (4.44, 2).
            const vec2 handle = 0.344f * s * vec2(axis(kThree[j].tangent, c.xAxis), axis(kThree[j].tangent, c.yAxis));
            // In the sorted times knot j is at 3 * j, with its arriving handle just before it and
            // its leaving handle just after.
            expectNear(path.getPoints().at(times[3 * j]), knot, what + " knot " + std::to_string(j));
            if (j >= 1) expectNear(path.getPoints().at(times[3 * j - 1]), knot - handle, what + " arriving");
            if (j <= 1) expectNear(path.getPoints().at(times[3 * j + 1]), knot + handle, what + " leaving");
        }
    }
}

TEST(PathCurveImport, EntriesSharingAKnotsFramesAreMergedWithoutWritingPastTheKeys)
{
    // Over 6 frames, entries 1 and 2 land within 4 frames of a knot and give way; the last
    // entry keeps the end frame.
    const std::vector<sample> dense = {
        {0, {0, 0, 0}, {1, 0, 0}}, {1, {1, 0, 0}, {1, 0, 0}}, {2, {2, 0, 0}, {1, 0, 0}}, {6, {6, 0, 0}, {1, 1, 0}}};
    meshPathMotor path;
    tvk::test::captureReports();
    ASSERT_TRUE(path.importCurveData(writeCurve(curveText(dense, 4)), 0, 1, 0, 6, 100));
    EXPECT_NE(tvk::test::takeReports().find("2 entries"), std::string::npos);
    EXPECT_EQ(path.getKnotTimes(), (std::vector<int>{0, 6}));
    const std::vector<int> times = path.getTimes();
    ASSERT_EQ(times.size(), 4u);
    expectNear(path.getPoints().at(times[1]), vec2(0.344f, 0), "leaving the first knot");
    // The last tangent is (1, 1), and an arriving handle is the knot minus 0.344 times the
    // tangent.
    expectNear(path.getPoints().at(times[2]), vec2(6 - 0.344f, -0.344f), "arriving at the last");

    // A curve of no length puts every entry on the start frame: one knot.
    const std::vector<sample> still = {{0, {1, 1, 0}, {1, 0, 0}}, {0, {2, 2, 0}, {1, 0, 0}}};
    tvk::test::captureReports();
    ASSERT_TRUE(path.importCurveData(writeCurve(curveText(still, 2)), 0, 1, 10, 40, 100));
    tvk::test::takeReports();
    EXPECT_EQ(path.getTimes(), (std::vector<int>{10}));
    // Both entries fall on frame 10 and the later one wins, so the knot is at (2, 2) and not (1,
    // 1).
    EXPECT_EQ(path.getPoints().at(10), vec2(2, 2));
}

TEST(PathCurveImport, FilesThatAreNoCurveLeaveThePathAsItWas)
{
    std::string missingMember = curveText(kThree, 3);
    // Only the first entry is damaged, as find stops at the first match; one missing number is
    // enough to refuse the whole file.
    missingMember.replace(missingMember.find("\"posY\""), 6, "\"posQ\"");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"numPts 0", curveText(kThree, 0)},
        {"numPts negative", curveText(kThree, -2)},
        {"no numPts", "{\"data0\": {}}"},
        {"numPts not an integer", "{\"numPts\": \"3\"}"},
        {"entries past numPts only", "{\"numPts\": 1, \"data1\": {}, \"data01\": {}}"},
        {"an entry lacking a number", missingMember},
        {"not JSON", "{\"numPts\": 3,"},
        {"not an object", "[1, 2, 3]"},
    };
    for (const auto& c : cases) {
        meshPathMotor path;
        path.addKnot(0, vec2(1, 1));
        path.addKnot(12, vec2(2, 2));
        // A copy taken before the import, so that a partial change to any knot or handle would
        // show in the comparison.
        const std::map<int, vec2> before = path.getPoints();
        tvk::test::captureReports();
        EXPECT_FALSE(path.importCurveData(writeCurve(c.text), 0, 1, 0, 100, 100)) << c.what;
        EXPECT_NE(tvk::test::takeReports().find("the path is unchanged"), std::string::npos) << c.what;
        EXPECT_EQ(path.getPoints(), before) << c.what;
    }
    meshPathMotor path;
    tvk::test::captureReports();
    EXPECT_FALSE(path.importCurveData(tvk::test::scratchPath("no-such-curve.json").string(), 0, 1, 0, 10, 100));
    tvk::test::takeReports();
}
