// The guide canvas's strokes, eraser, frames and its "guide_canvas.data" file, without GL: the
// drawing is checked through a target that records what it is asked to render.

#include "foundation/file_util.h"
#include "state/guide_canvas.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using stamps = std::vector<GuideCanvas::strokePoint>;

class GuideCanvasFile : public testing::Test {
protected:
    void SetUp() override
    {
        folder = tvk::test::scratchPath(testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = (folder / "guide_canvas.data").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string file;
};

// Records every render and present the canvas asks for.
struct recordingTarget : GuideCanvas::drawTarget {
    struct calls {
        std::vector<std::pair<int, int>> builds;
        std::vector<stamps> renders;
        int presents = 0;
    };
    explicit recordingTarget(calls& log) : log(log) {}
    void build(int width, int height) override { log.builds.emplace_back(width, height); }
    void render(const stamps* frame, NVGcontext*, int, int) override { log.renders.push_back(frame ? *frame : stamps()); }
    void present(shaderProgram*, int, int) override { ++log.presents; }
    calls& log;
};

void expectAt(const GuideCanvas::strokePoint& stamp, float x, float y)
{
    EXPECT_NEAR(stamp.x, x, 1e-3f);
    EXPECT_NEAR(stamp.y, y, 1e-3f);
}

} // namespace

TEST(GuideCanvas, AStrokeIsStampedAboutOneRadiusApartBackTowardThePreviousPoint)
{
    GuideCanvas canvas(800, 600);
    canvas.addStrokePoint(100.0f, 50.0f, 3, true);
    ASSERT_EQ(canvas.getFrames().at(3).size(), 1u) << "the press alone";

    canvas.addStrokePoint(100.0f, 50.0f, 3, false);
    stamps frame = canvas.getFrames().at(3);
    ASSERT_EQ(frame.size(), 2u) << "a drag to the same place adds one stamp there";
    expectAt(frame[1], 100.0f, 50.0f);

    // 25 points with radius 10: round(2.5) = 3 stamps, the first at the new point.
    canvas.addStrokePoint(125.0f, 50.0f, 3, false);
    frame = canvas.getFrames().at(3);
    ASSERT_EQ(frame.size(), 5u);
    expectAt(frame[2], 125.0f, 50.0f);
    expectAt(frame[3], 125.0f - 25.0f / 3.0f, 50.0f);
    expectAt(frame[4], 125.0f - 50.0f / 3.0f, 50.0f);

    // Shorter than half a radius: one stamp at the new point.
    canvas.addStrokePoint(125.0f, 54.0f, 3, false);
    frame = canvas.getFrames().at(3);
    ASSERT_EQ(frame.size(), 6u);
    expectAt(frame[5], 125.0f, 54.0f);

    // Each stamp takes the brush as it is when added.
    canvas.setColor(0.2f, 0.4f, 0.6f);
    canvas.setRadius(4.0f);
    canvas.addStrokePoint(0.0f, 0.0f, -2, true);
    const GuideCanvas::strokePoint stamp = canvas.getFrames().at(-2).front();
    EXPECT_FLOAT_EQ(stamp.g, 0.4f);
    EXPECT_FLOAT_EQ(stamp.radius, 4.0f);
    EXPECT_FLOAT_EQ(canvas.getFrames().at(3).front().radius, 10.0f);

    // The spacing divides by the radius, which therefore never drops to 0.
    canvas.setRadius(0.0f);
    canvas.setRadius(-3.0f);
    EXPECT_FLOAT_EQ(canvas.getRadius(), 4.0f);
}

TEST(GuideCanvas, TheEraserRemovesWhatItTouchesAndStaysInTheList)
{
    GuideCanvas canvas(800, 600);
    canvas.addStrokePoint(100.0f, 100.0f, 0, true);
    canvas.addStrokePoint(300.0f, 100.0f, 0, true);
    canvas.addStrokePoint(315.01f, 200.0f, 0, true);
    canvas.setErase(true);
    canvas.setRadius(5.0f);
    // Radius 10 + 5: the stamp exactly 15 away goes, the one 15.01 away stays.
    canvas.addStrokePoint(115.0f, 100.0f, 0, true);
    canvas.addStrokePoint(330.02f, 200.0f, 0, true);
    const stamps frame = canvas.getFrames().at(0);
    ASSERT_EQ(frame.size(), 4u);
    expectAt(frame[0], 300.0f, 100.0f);
    expectAt(frame[1], 315.01f, 200.0f);
    EXPECT_TRUE(frame[2].erase);
    EXPECT_TRUE(frame[3].erase);

    // Erasing everything keeps the frame, holding only eraser stamps.
    canvas.addStrokePoint(300.0f, 100.0f, 0, true);
    canvas.addStrokePoint(315.01f, 200.0f, 0, true);
    const GuideCanvas::frameMap frames = canvas.getFrames();
    for (const GuideCanvas::strokePoint& stamp : frames.at(0))
        EXPECT_TRUE(stamp.erase);
}

TEST(GuideCanvas, TheImageIsRenderedOnlyWhenTheFrameOrItsStampsChange)
{
    recordingTarget::calls log;
    GuideCanvas canvas(800, 600, std::make_unique<recordingTarget>(log));
    ASSERT_EQ(log.builds, (std::vector<std::pair<int, int>>{{800, 600}}));
    canvas.addStrokePoint(10.0f, 10.0f, 12, true);
    canvas.addStrokePoint(20.0f, 10.0f, 13, true);

    canvas.draw(nullptr, nullptr, 12, 640, 480);
    canvas.draw(nullptr, nullptr, 12, 640, 480);
    ASSERT_EQ(log.renders.size(), 1u) << "the second frame shows the cached image";
    EXPECT_EQ(log.presents, 2);
    ASSERT_EQ(log.renders[0].size(), 1u);
    expectAt(log.renders[0][0], 10.0f, 10.0f);

    canvas.draw(nullptr, nullptr, 13, 640, 480);
    ASSERT_EQ(log.renders.size(), 2u);
    expectAt(log.renders[1][0], 20.0f, 10.0f);

    // Clearing frame 12 leaves frame 13; frame 12 then renders empty.
    canvas.clearFrame(12);
    EXPECT_FALSE(canvas.getFrames().count(12));
    EXPECT_EQ(canvas.getFrames().at(13).size(), 1u);
    canvas.draw(nullptr, nullptr, 12, 640, 480);
    ASSERT_EQ(log.renders.size(), 3u);
    EXPECT_TRUE(log.renders[2].empty());

    // A view beyond the screen's size gets an image as large.
    canvas.draw(nullptr, nullptr, 12, 1000, 500);
    EXPECT_EQ(log.builds.back(), std::make_pair(1000, 600));
    EXPECT_EQ(log.renders.size(), 4u);
}

TEST_F(GuideCanvasFile, TheFileHoldsEachFramesStampsInOrderUnderTheClipsName)
{
    GuideCanvas canvas(800, 600);
    canvas.setColor(0.3f, 1.0f, 0.0f);
    canvas.addStrokePoint(1.5f, 2.0f, 12, true);
    canvas.setErase(true);
    canvas.setRadius(4.0f);
    canvas.addStrokePoint(100.0f, 100.0f, -3, true);
    canvas.addStrokePoint(100.0f, 100.0f, 5, true);
    canvas.clearFrame(5);
    EXPECT_TRUE(canvas.hasUnsavedStrokes());
    ASSERT_TRUE(canvas.saveToFile(file, "walk"));
    EXPECT_FALSE(canvas.hasUnsavedStrokes());
    EXPECT_EQ(tvk::test::fileBytes(file),
              R"({"walk":{"Keys":{"-3":[{"PosX":100.0,"PosY":100.0,"R":0.30000001192092896,"G":1.0,"B":0.0,)"
              R"("Radius":4.0,"Erase":true}],"12":[{"PosX":1.5,"PosY":2.0,"R":0.30000001192092896,"G":1.0,)"
              R"("B":0.0,"Radius":10.0,"Erase":false}]}}})");
    EXPECT_EQ(canvas.getClipName(), "walk");

    GuideCanvas loaded(800, 600);
    ASSERT_TRUE(loaded.loadFromFile(file, "walk"));
    EXPECT_TRUE(loaded.getLoadError().empty());
    const GuideCanvas::frameMap frames = loaded.getFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames.at(-3).front().erase);
    EXPECT_FLOAT_EQ(frames.at(12).front().r, 0.3f);
    EXPECT_FLOAT_EQ(frames.at(12).front().radius, 10.0f);

    // Another clip's name finds nothing; a missing file neither, and neither is an error.
    ASSERT_TRUE(loaded.loadFromFile(file, "run"));
    EXPECT_TRUE(loaded.getFrames().empty());
    ASSERT_TRUE(loaded.loadFromFile((folder / "none.data").string(), "walk"));
    EXPECT_TRUE(loaded.getFrames().empty());
    EXPECT_TRUE(loaded.getLoadError().empty());
}

TEST_F(GuideCanvasFile, SavingOneClipKeepsTheOtherClipsEntriesAsTheyAre)
{
    const std::string run = R"("run":{"Keys":{"0":[{"PosX":7,"PosY":8,"R":1,"G":1,"B":1,"Radius":2,"Erase":false}]}})";
    ASSERT_TRUE(writeStringToFile(file, R"({"walk":{"Keys":{}},)" + run + "}"));
    GuideCanvas canvas(800, 600);
    ASSERT_TRUE(canvas.loadFromFile(file, "walk"));
    canvas.addStrokePoint(5.0f, 6.0f, 1, true);
    ASSERT_TRUE(canvas.saveToFile(file, "walk"));
    const std::string saved = tvk::test::fileBytes(file);
    EXPECT_EQ(saved.substr(0, run.size() + 2), "{" + run + ",") << "untouched, the saved clip after it";
    EXPECT_FALSE(fileExists(file + ".damaged")) << "nothing was damaged";
    EXPECT_NE(saved.find(R"("walk":{"Keys":{"1":[{"PosX":5.0,)"), std::string::npos) << saved;

    // Integers are numbers too; a frame name that is no number is frame 0.
    ASSERT_TRUE(writeStringToFile(
        file, R"({"walk":{"Keys":{"first":[{"PosX":7,"PosY":8,"R":1,"G":0,"B":1,"Radius":2,"Erase":false}]}}})"));
    ASSERT_TRUE(canvas.loadFromFile(file, "walk"));
    ASSERT_EQ(canvas.getFrames().count(0), 1u);
    EXPECT_FLOAT_EQ(canvas.getFrames().at(0).front().x, 7.0f);
}

TEST_F(GuideCanvasFile, DamagedFilesAreReportedAndNothingInThemIsLost)
{
    const std::string stamp = R"({"PosX":1,"PosY":2,"R":1,"G":1,"B":1,"Radius":3,"Erase":false})";
    const struct {
        const char* name;
        std::string text;
        bool damagedFile;
        std::size_t stampsRead;
    } cases[] = {
        {"not JSON", "{\"walk\":", true, 0},
        {"an array", "[1,2]", true, 0},
        {"clip not an object", R"({"walk":[]})", false, 0},
        {"Keys not an object", R"({"walk":{"Keys":[]}})", false, 0},
        {"a frame not a list", R"({"walk":{"Keys":{"1":{},"2":[)" + stamp + "]}}}", false, 1},
        {"stamps missing a member or of another type",
         R"({"walk":{"Keys":{"1":[{"PosX":1},)" + stamp + R"(,{"PosX":"1","PosY":2,"R":1,"G":1,"B":1,"Radius":3,"Erase":false},)" +
             R"({"PosX":1,"PosY":2,"R":1,"G":1,"B":1,"Radius":3,"Erase":0},7]}}})",
         false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file + ".damaged");
        ASSERT_TRUE(writeStringToFile(file, c.text));
        GuideCanvas canvas(800, 600);
        canvas.addStrokePoint(50.0f, 50.0f, 9, true);
        EXPECT_EQ(canvas.loadFromFile(file, "walk"), !c.damagedFile);
        EXPECT_FALSE(canvas.getLoadError().empty());
        std::size_t read = 0;
        for (const auto& [frame, list] : canvas.getFrames())
            read += list.size();
        EXPECT_EQ(read, c.stampsRead);
        // Saved, the clip's entry is whole again and the file as it was is kept beside it.
        ASSERT_TRUE(canvas.saveToFile(file, "walk"));
        EXPECT_EQ(tvk::test::fileBytes(file + ".damaged"), c.text);
        ASSERT_TRUE(canvas.loadFromFile(file, "walk"));
        EXPECT_TRUE(canvas.getLoadError().empty()) << canvas.getLoadError();
    }
    std::filesystem::remove(file + ".damaged");

    // Saving over a damaged file keeps it aside, under a name no earlier copy has.
    ASSERT_TRUE(writeStringToFile(file + ".damaged", "an earlier copy"));
    ASSERT_TRUE(writeStringToFile(file, "{\"walk\":"));
    GuideCanvas canvas(800, 600);
    canvas.addStrokePoint(50.0f, 50.0f, 9, true);
    ASSERT_TRUE(canvas.saveToFile(file, "walk"));
    EXPECT_EQ(tvk::test::fileBytes(file + ".damaged"), "an earlier copy");
    EXPECT_EQ(tvk::test::fileBytes(file + ".damaged.1"), "{\"walk\":");
    ASSERT_TRUE(canvas.loadFromFile(file, "walk"));
    EXPECT_EQ(canvas.getFrames().at(9).size(), 1u);

    // A file that cannot be written is reported, and the strokes stay unsaved.
    canvas.clearFrame(9);
    EXPECT_TRUE(canvas.hasUnsavedStrokes());
    EXPECT_FALSE(canvas.saveToFile((folder / "missing" / "guide_canvas.data").string(), "walk"));
    EXPECT_TRUE(canvas.hasUnsavedStrokes());

    // A file larger than a guides file can be (sparse: it takes no room) is not read at all,
    // and the save sets it aside by renaming it: the same file, not a copy of its gigabytes.
    std::filesystem::remove(file + ".damaged");
    std::filesystem::remove(file + ".damaged.1");
    ASSERT_EQ(::truncate(file.c_str(), 3LL << 30), 0);
    struct stat large {};
    ASSERT_EQ(::stat(file.c_str(), &large), 0);
    EXPECT_FALSE(canvas.loadFromFile(file, "walk"));
    EXPECT_EQ(canvas.getLoadError(), file + " is 3 GB, more than the 256 MB a file of its kind can be");
    canvas.addStrokePoint(5.0f, 5.0f, 2, true);
    ASSERT_TRUE(canvas.saveToFile(file, "walk"));
    struct stat aside {};
    ASSERT_EQ(::stat((file + ".damaged").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_ino, large.st_ino);
    EXPECT_EQ(aside.st_size, 3LL << 30);
    ASSERT_TRUE(canvas.loadFromFile(file, "walk"));
    EXPECT_EQ(canvas.getFrames().at(2).size(), 1u);
}
