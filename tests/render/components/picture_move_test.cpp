// Dragging a picture over its bounds box, and lifting a meshed region's pixels, dragging them
// and applying the move to the image file and the mesh.
#include "component_canvas.h"
#include "foundation/image_file.h"
#include "model/mesh_grid.h"
#include "render/components/picture_move_components.h"
#include "render/render_basic_texture_entity.h"
#include "render/texture_object.h"
#include "state/engine_state.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Twice as wide as high, which makes the aspect space 2 × 1 and one of its units 20 pixels.
constexpr int kImageWidth = 40, kImageHeight = 20;
const uint8_t kGrey[4] = {90, 90, 90, 255};
const uint8_t kYellow[4] = {250, 220, 20, 255};

// Grey artwork with a yellow 10 × 10 square at columns 25..34, rows 5..14, meshed as one region
// "Square" of two triangles in the grid's aspect space (2 × 1).
struct PictureMove : tvk::test::componentCanvas {
    void SetUp() override
    {
        componentCanvas::SetUp();
        folder = tvk::test::scratchPath("picture_move");
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> art(size_t(kImageWidth * kImageHeight * 4));
        for (int y = 0; y < kImageHeight; ++y)
            for (int x = 0; x < kImageWidth; ++x) {
                // Half-open on both axes, so the square's edges at 25, 35, 5 and 15 match the mesh
                // corners exactly.
                const bool square = x >= 25 && x < 35 && y >= 5 && y < 15;
                std::copy_n(square ? kYellow : kGrey, 4, &art[size_t((y * kImageWidth + x) * 4)]);
            }
        ASSERT_TRUE(saveAppleImage((folder / "art.png").string(), art.data(), kImageWidth, kImageHeight, false));

        auto* grid = new meshGrid();
        grid->setImageSize(kImageWidth, kImageHeight);
        grid->setTextureFolder(folder.string());
        grid->setTextureFilename("art.png");
        // Corners times 20 give pixels: 1.25 is column 25, 1.75 is column 35, 0.25 is row 5 and
        // 0.75 is row 15. The fifth point is in no triangle and is there to show that a move
        // leaves it alone.
        grid->getGridPts() = {{1.25f, 0.25f}, {1.75f, 0.25f}, {1.75f, 0.75f}, {1.25f, 0.75f}, {0.1f, 0.1f}};
        grid->getGridTris() = {meshGridTri(0, 1, 2), meshGridTri(0, 2, 3)};
        meshGridEntity square("Square");
        // The first argument is the triangle's index in the grid's own list, so both lists have to
        // keep the same order.
        square.addTri(0, meshGridTri(0, 1, 2));
        square.addTri(1, meshGridTri(0, 2, 3));
        grid->getGridEntities().push_back(square);
        tvk::engine_state::setGlobalMeshGrid(grid); // the engine state frees it
        // Shows the whole 2 × 1 image about its centre with a margin of 0.2 at the sides and 0.25
        // above and below.
        setCamera(1.0f, 0.5f, 2.4f, 1.5f);
    }
    void TearDown() override
    {
        componentCanvas::TearDown();
        std::filesystem::remove_all(folder);
    }
    meshGrid& grid() { return *tvk::engine_state::getGlobalMeshGrid(); }

    // Pixels of an image file, not premultiplied.
    std::vector<uint8_t> readImage(const std::filesystem::path& path)
    {
        int w = 0, h = 0;
        uint8_t* pixels = loadAppleImage(path.string(), w, h, false);
        EXPECT_EQ(w, kImageWidth);
        EXPECT_EQ(h, kImageHeight);
        std::vector<uint8_t> out(pixels, pixels + size_t(w * h * 4));
        // The loader's buffer belongs to the caller and is released with free, once the pixels are
        // copied.
        std::free(pixels);
        return out;
    }
    static bool pixelIs(const std::vector<uint8_t>& image, int x, int y, const uint8_t* rgba)
    {
        return std::equal(rgba, rgba + 4, &image[size_t((y * kImageWidth + x) * 4)]);
    }
    bool looksYellow(float x, float y) const
    {
        // Thresholds instead of exact values, as this reads the drawn canvas and not the file.
        // kYellow passes all three, and kGrey already fails on red.
        const uint8_t* p = pixelAt(x, y);
        return p[0] > 180 && p[1] > 150 && p[2] < 90;
    }

    std::filesystem::path folder;
};

} // namespace

TEST_F(PictureMove, LiftingCutsTheRegionsPixelsOutOfTheImage)
{
    auto* lift = new moveMeshAndPicRenderComponent(game.get(), "Square");
    ASSERT_FALSE(lift->empty());
    // The image sprite covers the full 2 × 1 space about x = 1. The region's sprite covers only
    // the square's bounds, 1.25..1.75, which is 0.5 units or 10 pixels.
    EXPECT_FLOAT_EQ(lift->imageSprite->size.x, 2.0f);
    EXPECT_FLOAT_EQ(lift->imageSprite->position.x, 1.0f);
    EXPECT_FLOAT_EQ(lift->regionSprite->position.x, 1.5f);
    EXPECT_FLOAT_EQ(lift->regionSprite->position.y, 0.5f);
    EXPECT_FLOAT_EQ(lift->regionSprite->size.x, 0.5f);
    ASSERT_NE(lift->regionSprite->getTexture(), nullptr);
    EXPECT_EQ(lift->regionSprite->getTexture()->width, 10);

    // Pixel coordinates. The square's last pixel is (34, 14), and (24, 10) is one column short of
    // it. Columns 45 and −3 are off the image, so the test must answer for them without reading
    // pixels there.
    struct Case {
        int x, y;
        bool inside;
    };
    // The shared diagonal of the two triangles is inside; past the image is tested by shape.
    const Case cases[] = {{30, 10, true}, {25, 5, true}, {34, 14, true}, {24, 10, false}, {5, 10, false},
                          {45, 10, false}, {-3, 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(lift->insideTest(c.x, c.y), c.inside) << c.x << ", " << c.y;

    for (int i = 0; i < 20; ++i)
        frame(); // the pulse brings the lifted picture to full opacity
    EXPECT_TRUE(looksYellow(1.5f, 0.5f));
    EXPECT_FALSE(looksYellow(0.5f, 0.5f));
    shot("picture_move_lifted");

    ASSERT_TRUE(lift->press(b2Vec2(1.5f, 0.5f)));
    // Drags add up from the press: first (0, −0.2), then (−0.5, 0), in all (−0.5, −0.2).
    lift->drag(b2Vec2(1.5f, 0.3f));
    lift->drag(b2Vec2(1.0f, 0.3f));
    EXPECT_FLOAT_EQ(lift->getTotalOffset().x, -0.5f);
    EXPECT_FLOAT_EQ(lift->getTotalOffset().y, -0.2f);
    frame();
    // The square now covers 0.75..1.25 by 0.05..0.55. Its new centre is yellow, while (1.6, 0.6)
    // lies in the old place only.
    EXPECT_TRUE(looksYellow(1.0f, 0.3f));
    EXPECT_FALSE(looksYellow(1.6f, 0.6f)) << "the image shows a hole where the region was";
    shot("picture_move_dragged");

    // The earlier press was not released, so a press that misses has to let go of that grab as
    // well, or the next drag would still move the picture.
    EXPECT_FALSE(lift->press(b2Vec2(0.2f, 0.9f)));
    lift->drag(b2Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(lift->getTotalOffset().x, -0.5f) << "a missed press drags nothing";
}

TEST_F(PictureMove, ApplyMovesPixelsAndMeshOnceOnly)
{
    auto* lift = new moveMeshAndPicRenderComponent(game.get(), "Square");
    ASSERT_TRUE(lift->press(b2Vec2(1.5f, 0.5f)));
    lift->drag(b2Vec2(1.75f, 0.5f)); // 0.25 aspect units: 5 pixels to the right

    const auto source = folder / "art.png", moved = folder / "moved.png";
    ASSERT_TRUE(lift->apply(source.string(), moved.string()));
    const std::vector<uint8_t> image = readImage(moved);
    const uint8_t clear[4] = {0, 0, 0, 0};
    // The square moves from columns 25..34 to 30..39. Column 29 is the last one left clear, column
    // 30 the first of the new place, and (39, 14) its far corner at the image's edge.
    EXPECT_TRUE(pixelIs(image, 25, 10, clear));
    EXPECT_TRUE(pixelIs(image, 29, 5, clear));
    EXPECT_TRUE(pixelIs(image, 30, 5, kYellow));
    EXPECT_TRUE(pixelIs(image, 39, 14, kYellow));
    EXPECT_TRUE(pixelIs(image, 20, 10, kGrey));
    // Compared exactly: 1.25, 0.25 and 1.5 have exact float values, so no rounding comes in.
    EXPECT_EQ(grid().getGridPts()[0], glm::vec2(1.5f, 0.25f));
    EXPECT_EQ(grid().getGridPts()[4], glm::vec2(0.1f, 0.1f)) << "points of no triangle of the region stay";

    tvk::test::captureReports();
    const auto again = folder / "again.png";
    // A second apply would shift the mesh by another 0.25. It has to be refused before anything is
    // written, so neither the file nor the points may change.
    EXPECT_FALSE(lift->apply(moved.string(), again.string()));
    EXPECT_NE(tvk::test::takeReports().find("applied already"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(again));
    EXPECT_EQ(grid().getGridPts()[0], glm::vec2(1.5f, 0.25f));
}

TEST_F(PictureMove, AnUnknownRegionOrAnUnwritableDestinationChangesNothing)
{
    tvk::test::captureReports();
    // A name that matches no region still gives a usable object. It has no region sprite, so
    // press, update and apply each have to cope with that.
    auto* none = new moveMeshAndPicRenderComponent(game.get(), "Nothing");
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(none->regionSprite, nullptr);
    EXPECT_FALSE(none->press(b2Vec2(1.5f, 0.5f)));
    none->update();
    EXPECT_FALSE(none->apply((folder / "art.png").string(), (folder / "out.png").string()));

    auto* lift = new moveMeshAndPicRenderComponent(game.get(), "Square");
    ASSERT_TRUE(lift->press(b2Vec2(1.5f, 0.5f)));
    lift->drag(b2Vec2(1.6f, 0.5f));
    // First the destination cannot be written, then the source cannot be read. The mesh may move
    // only once the file is saved, or the picture and its points would no longer agree.
    EXPECT_FALSE(lift->apply((folder / "art.png").string(), (folder / "no_such_folder" / "out.png").string()));
    EXPECT_FALSE(lift->apply((folder / "missing.png").string(), (folder / "out.png").string()));
    tvk::test::takeReports();
    EXPECT_EQ(grid().getGridPts()[0], glm::vec2(1.25f, 0.25f));
    // A failed apply may be tried again.
    EXPECT_TRUE(lift->apply((folder / "art.png").string(), (folder / "out.png").string()));
}

TEST_F(PictureMove, TheBoundsBoxTurnsRedWhileThePictureLeavesIt)
{
    const std::unique_ptr<textureObject> blue = makePlainColourTexture(40, 90, 220, 255);
    auto* pic = new draggablePicRenderComponent(game.get(), "pic", true, blue.get(), b2Vec2(1.0f, 1.0f));
    ASSERT_NE(pic->bounds, nullptr);
    EXPECT_EQ(pic->pictureWidth, 2);
    // The box runs from 0 to 2 across and from −0.2 to 1.2 in height.
    pic->bounds->position = b2Vec2(1.0f, 0.5f);
    pic->bounds->size = b2Vec2(2.0f, 1.4f);
    pic->picture->position = b2Vec2(1.0f, 0.5f);
    frame();
    EXPECT_TRUE(pic->inside);
    EXPECT_FLOAT_EQ(pic->bounds->opacity, 0.35f);
    EXPECT_FLOAT_EQ(pic->bounds->color[0], 0.9f);

    pic->press(b2Vec2(1.2f, 0.6f));
    pic->drag(b2Vec2(1.6f, 0.6f));
    pic->drag(b2Vec2(1.9f, 0.6f));
    // The picture moves by the pointer's travel, 1.9 − 1.2 = 0.7 from x = 1.0, and does not jump
    // to the pointer.
    EXPECT_FLOAT_EQ(pic->picture->position.x, 1.7f);
    frame();
    EXPECT_FALSE(pic->inside);
    EXPECT_FLOAT_EQ(pic->bounds->opacity, 0.5f);
    // Green at zero together with the higher opacity is the red warning state; inside the box the
    // opacity was 0.35.
    EXPECT_FLOAT_EQ(pic->bounds->color[1], 0.0f);
    for (int i = 0; i < 15; ++i)
        frame(); // the pulse brings the picture up
    shot("picture_move_bounds_outside");

    pic->press(b2Vec2(-1.0f, -1.0f));
    pic->drag(b2Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(pic->picture->position.x, 1.7f) << "a missed press drags nothing";
    // The picture borrows the texture that blue owns, and blue is freed when the test body ends,
    // before TearDown. Marking the picture and running one more frame lets it go first.
    pic->markedForRemoval = true;
    frame();
}
