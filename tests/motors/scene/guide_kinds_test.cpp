// Image and video guides over a drawing host that records what they draw.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "motors/scene/mesh_guide_drawing.h"
#include "motors/scene/mesh_guide_motor.h"
#include "section_text.h"
#include "support/report_capture.h"

namespace {

// What one recorded part shows.
struct partState {
    // A removed part can still be inspected, since the host's list holds this state as well as the
    // part that writes to it.
    b2Vec2 position{0, 0};
    b2Vec2 size{0, 0};
    // Extra reach for hit tests, as a share of the size added on each side; 0 limits hits to the
    // part itself.
    float margin = 0;
    bool visible = true;
    float opacity = 1;
    bool removed = false;
    // Holds the arguments of setTimeInRange in order: the time, then the first and last frame of
    // the range.
    float time[3] = {0, 0, 0};
    // Left at 0 they stand for a movie whose size is not known yet; a test fills them in to make
    // the guide keep proportions.
    int pixelWidth = 0, pixelHeight = 0;
};

// A sprite that draws nothing and writes each setter's value into a state it shares with the host,
// where the test reads it.
class recordedPart : public meshGuideSprite {
public:
    explicit recordedPart(std::shared_ptr<partState> state) : state(std::move(state)) {}
    // The destructor is the only place that sets this flag, so it proves the guide really
    // destroyed its sprite rather than just hiding it.
    ~recordedPart() override { state->removed = true; }
    b2Vec2 getPosition() const override { return state->position; }
    void setPosition(const b2Vec2& position) override { state->position = position; }
    void setSize(float width, float height) override { state->size = b2Vec2(width, height); }
    bool hitTest(const b2Vec2& point) override
    {
        // Half the size plus the margin, measured from the centre, edges included. A 4 × 4 picture
        // with margin 0.2 reaches 0.7 * 4 = 2.8 units each way; a 0.35 handle with margin 0
        // reaches 0.175.
        const b2Vec2 reach = (0.5f + state->margin) * state->size;
        const b2Vec2 d = point - state->position;
        return std::abs(d.x) <= reach.x && std::abs(d.y) <= reach.y;
    }
    void setVisible(bool visible) override { state->visible = visible; }
    void setOpacity(float opacity) override { state->opacity = opacity; }
    void setTimeInRange(float t, float first, float last) override
    {
        state->time[0] = t;
        state->time[1] = first;
        state->time[2] = last;
    }
    int getPixelWidth() const override { return state->pixelWidth; }
    int getPixelHeight() const override { return state->pixelHeight; }

    std::shared_ptr<partState> state;
};

// Hands out recording sprites through the one make() below and keeps their states in creation
// order, so a test can find a part by its index.
class recordingHost : public meshGuideDrawingHost {
public:
    std::unique_ptr<meshGuideSprite> makeImagePicture(const std::string& path) override { return make({0, 0}, 2, 0.2f, path); }
    std::unique_ptr<meshGuideSprite> makeVideoPicture(const std::string& path) override { return make({0, 0}, 2, 0.2f, path); }
    std::unique_ptr<meshGuideSprite> makeHandle(const b2Vec2& position) override { return make(position, 0.35f, 0, "handle"); }
    float getViewScale() const override { return viewScale; }

    std::unique_ptr<meshGuideSprite> make(b2Vec2 position, float size, float margin, const std::string& label)
    {
        // Refusing comes before anything is recorded, so a refused picture leaves both lists as
        // they were.
        if (refuse) return nullptr;
        auto state = std::make_shared<partState>();
        state->position = position;
        state->size = b2Vec2(size, size);
        state->margin = margin;
        parts.push_back(state);
        labels.push_back(label);
        return std::make_unique<recordedPart>(state);
    }

    std::vector<std::shared_ptr<partState>> parts;
    std::vector<std::string> labels;
    float viewScale = 1;
    bool refuse = false;
};

// The content is no real picture. The file only has to exist, because the recording host keeps the
// path as a label and opens nothing.
std::string assetFile()
{
    const auto path = std::filesystem::temp_directory_path() / "tvk_guide_kinds_asset.png";
    writeStringToFile(path.string(), "picture");
    return path.string();
}

// A guide loaded on a recording host; parts[0] is the picture, parts[1..4] the handles.
template <class Guide>
struct loadedGuide {
    loadedGuide() : guide(std::make_unique<Guide>(nullptr, assetFile()))
    {
        guide->setDrawingHost(&host);
        guide->loadGuide();
    }
    partState& picture() { return *host.parts.at(0); }
    // Handles follow the picture, hence the offset of one. at() throws if the guide made fewer
    // parts than expected, instead of reading past the list.
    partState& handle(int i) { return *host.parts.at(std::size_t(i) + 1); }
    b2Vec2 handleAt(int i) { return handle(i).position; }

    // Declared before the guide so that it is destroyed after it: the guide holds a plain pointer
    // to this host.
    recordingHost host;
    std::unique_ptr<Guide> guide;
};

// Compares both coordinates with a tolerance of a few float steps, naming the point in the failure
// text.
void expectPoint(b2Vec2 actual, b2Vec2 expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

} // namespace

TEST(GuideKinds, ANewGuideCoversFourUnitsAroundTheOriginWithHiddenHandles)
{
    loadedGuide<meshGuideImage> image;
    ASSERT_TRUE(image.guide->isLoaded());
    ASSERT_EQ(image.host.parts.size(), 5u);
    // Handles run from the lower left to the upper left, upper right and lower right. Neighbours
    // therefore share one coordinate, which the drag tests rely on.
    const b2Vec2 corners[] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
    for (int i = 0; i < 4; ++i) {
        expectPoint(image.handleAt(i), corners[i], "handle " + std::to_string(i));
        EXPECT_FALSE(image.handle(i).visible);
    }
    expectPoint(image.picture().size, {4, 4}, "picture size");
    expectPoint(image.picture().position, {0, 0}, "picture centre");
    EXPECT_FLOAT_EQ(image.guide->getPictureWidth(), 4);

    // Stored points come back as they were.
    meshGuideVideo stored(nullptr, assetFile());
    // Points set before loading replace the default square. This rectangle is 6 wide and 3 high,
    // so its centre is (3, 1.5).
    stored.getHandlePoints() = {b2Vec2(0, 0), b2Vec2(0, 3), b2Vec2(6, 3), b2Vec2(6, 0)};
    recordingHost host;
    stored.setDrawingHost(&host);
    stored.loadGuide();
    expectPoint(host.parts[0]->size, {6, 3}, "stored size");
    expectPoint(stored.getPicturePosition(), {3, 1.5f}, "stored centre");

    // Unloading removes what was drawn.
    image.guide.reset();
    // The host outlives the guide here, and its shared states are still readable after the sprites
    // are gone.
    for (const auto& part : image.host.parts)
        EXPECT_TRUE(part->removed);
}

TEST(GuideKinds, AGuideWithoutItsFileDrawsNothingIgnoresInputAndKeepsItsPoints)
{
    meshGuideImage missing(nullptr, "/nonexistent/tvk_guide.png");
    // The points are given before loading so that the end of this part can check they survive a
    // guide that never loads.
    missing.getHandlePoints() = {b2Vec2(1, 1), b2Vec2(1, 5), b2Vec2(5, 5), b2Vec2(5, 1)};
    recordingHost host;
    missing.setDrawingHost(&host);
    missing.loadGuide();
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(host.parts.empty());
    // A whole press and drag on a guide with no sprites must neither crash nor move a point; the
    // first press lands exactly on a stored corner.
    missing.tap(0, 1, 1);
    missing.tap(1, 9, 9);
    missing.update();
    EXPECT_FALSE(missing.hitTest(3, 3));
    EXPECT_EQ(missing.getPictureWidth(), 0);

    rapidjson::Document doc;
    doc.SetObject();
    // The guide is saved while unloaded. Its points must still be written, or saving a scene with
    // its picture absent would lose the placement.
    dataExSerialize::dataNode::runPrepareWrite(&missing, doc);
    missing.dataWrite(doc);
    EXPECT_EQ(dataExSerialize::readb2Vec2Array(missing.getValue(), "handle_points").size(), 4u);
    EXPECT_FLOAT_EQ(dataExSerialize::readb2Vec2Array(missing.getValue(), "handle_points")[2].x, 5);

    // A file the canvas cannot show is the same as a missing one.
    meshGuideImage unreadable(nullptr, assetFile());
    // This time the file exists, so the failure comes from the host returning null for the
    // picture, and it has to be reported as an error.
    host.refuse = true;
    unreadable.setDrawingHost(&host);
    tvk::test::captureReports();
    unreadable.loadGuide();
    EXPECT_NE(tvk::test::takeReports().find("ERROR!"), std::string::npos);
    EXPECT_FALSE(unreadable.isLoaded());
}

TEST(GuideKinds, DraggingCornersKeepsARectangleAndDraggingInsideMovesAll)
{
    loadedGuide<meshGuideImage> image;
    meshGuideMotor& guide = *image.guide;

    // Press on handle 0: it grows while held.
    guide.tap(0, -2, -2);
    EXPECT_EQ(guide.getHandles()[0].size, 0.55f);
    EXPECT_EQ(guide.getHandles()[1].size, 0.35f);
    guide.tap(1, -1, -2);
    // Handle 0 moves one unit right. Handle 1 shares its x and follows, while handle 3 shares its
    // y, which did not change. The picture now spans -1 to 2, so it is 3 wide and still 4 high.
    expectPoint(image.handleAt(0), {-1, -2}, "dragged");
    expectPoint(image.handleAt(1), {-1, 2}, "follows in x");
    expectPoint(image.handleAt(2), {2, 2}, "stays");
    expectPoint(image.handleAt(3), {2, -2}, "stays");
    expectPoint(image.picture().size, {3, 4}, "refitted");
    guide.tap(2, -1, -2);
    EXPECT_EQ(guide.getHandles()[0].size, 0.35f);

    // Handle 2 takes handle 3 along in x and handle 1 in y.
    guide.tap(0, 2, 2);
    guide.tap(1, 3, 3);
    guide.tap(2, 3, 3);
    expectPoint(image.handleAt(2), {3, 3}, "upper right");
    expectPoint(image.handleAt(3), {3, -2}, "lower right");
    expectPoint(image.handleAt(1), {-1, 3}, "upper left");

    // Inside the picture but on no handle: everything moves.
    guide.tap(0, 0.5f, 0.5f);
    guide.tap(1, 1.5f, -0.5f);
    guide.tap(2, 1.5f, -0.5f);
    expectPoint(image.handleAt(0), {0, -3}, "whole");
    expectPoint(image.picture().position, {2, -0.5f}, "whole picture");

    // Outside both: nothing moves.
    guide.tap(0, 50, 50);
    guide.tap(1, 60, 60);
    expectPoint(image.handleAt(0), {0, -3}, "untouched");
}

TEST(GuideKinds, HandlesKeepTheirSizeOnScreenAndOpacityIsClamped)
{
    loadedGuide<meshGuideImage> image;
    image.host.viewScale = 0.5f;
    image.guide->update();
    // A handle is 17.5 times the view scale: 17.5 * 0.5 = 8.75. At scale 0.001 that would be
    // 0.0175, so the lower limit of 0.25 applies instead.
    EXPECT_FLOAT_EQ(image.handle(0).size.x, 8.75f);
    image.host.viewScale = 0.001f;
    image.guide->update();
    EXPECT_FLOAT_EQ(image.handle(3).size.y, 0.25f);

    // Values above 1 and below 0 are pulled to the nearest limit, and one in between passes
    // unchanged. Picture and handles get the same value.
    for (const auto& [given, kept] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}}) {
        image.guide->setOpacity(given);
        EXPECT_FLOAT_EQ(image.picture().opacity, kept);
        EXPECT_FLOAT_EQ(image.handle(2).opacity, kept);
    }
    image.guide->setVisible(true);
    EXPECT_TRUE(image.handle(1).visible);
    image.guide->setVisible(false);
    EXPECT_FALSE(image.picture().visible);
    EXPECT_FALSE(image.handle(1).visible);
}

TEST(GuideKinds, AVideoPlaysAcrossTheRangeAndKeepsItsMoviesProportions)
{
    loadedGuide<meshGuideVideo> video;
    // The update below resizes the handles. At scale 1 they would be 17.5 wide and overlap all
    // four corners, so a press could catch the wrong one; this scale brings them down to 0.25.
    video.host.viewScale = 0.001f;
    video.guide->setTimeScale(2);
    video.guide->setTimes(12, 0, 48);
    video.guide->update();
    // Only the current time is scaled, 12 * 2 = 24; the end of the range stays at 48.
    EXPECT_EQ(video.picture().time[0], 24);
    EXPECT_EQ(video.picture().time[2], 48);

    // Before the movie's size is known a corner drags like an image's.
    video.guide->tap(0, 2, 2);
    video.guide->tap(1, 4, 2);
    expectPoint(video.handleAt(2), {4, 2}, "free drag");
    video.guide->tap(2, 4, 2);

    // A 200 × 100 movie: dragging a corner sets the height from the width.
    video.picture().pixelWidth = 200;
    video.picture().pixelHeight = 100;
    // The drags build on each other: the first leaves x -2 to 6 and the second widens that to -4
    // to 6. The opposite edge stays put, so the heights 8 / 2 = 4 and 10 / 2 = 5 give a top at 2
    // and a bottom at -3.
    const struct {
        int handle;
        b2Vec2 from, to;
        int other;
        float y;
    } drags[] = {
        {2, {4, 2}, {6, 2}, 1, -2 + 8 / 2.0f},   // width 8: top 4 above the bottom
        {0, {-2, -2}, {-4, -2}, 3, 2 - 10 / 2.0f}, // width 10 from the top down
    };
    for (const auto& d : drags) {
        video.guide->tap(0, d.from.x, d.from.y);
        video.guide->tap(1, d.to.x, d.to.y);
        video.guide->tap(2, d.to.x, d.to.y);
        EXPECT_FLOAT_EQ(video.handleAt(d.handle).y, d.y) << "handle " << d.handle;
        EXPECT_FLOAT_EQ(video.handleAt(d.other).y, d.y) << "beside handle " << d.handle;
        EXPECT_FLOAT_EQ(video.picture().size.x / video.picture().size.y, 2.0f) << "handle " << d.handle;
    }

    // time_scale is saved after the base members; a file without it reads 0.
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(video.guide.get(), doc);
    video.guide->dataWrite(doc);
    EXPECT_STREQ(video.guide->getValue()["type"].GetString(), "meshGuideVideo");
    EXPECT_FLOAT_EQ(video.guide->getValue()["time_scale"].GetFloat(), 2);
    // The saved corner is the one the last drag left, at x -4.
    EXPECT_FLOAT_EQ(dataExSerialize::readb2Vec2Array(video.guide->getValue(), "handle_points")[0].x, -4);
    rapidjson::Document old;
    old.Parse(R"({"name":"guide_4","handle_points":[],"asset_filename":"a.mov"})");
    meshGuideVideo read(nullptr, "");
    tvk::test::captureReports();
    // The absent member must be named in a report, yet the rest of the guide is still read, as the
    // name below shows.
    read.dataReadBack(old, old);
    EXPECT_NE(tvk::test::takeReports().find("time_scale"), std::string::npos);
    EXPECT_EQ(read.getTimeScale(), 0);
    EXPECT_EQ(read.getName(), "guide_4");
}
