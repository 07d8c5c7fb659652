/*
 * Checks who owns a GL texture name and what ends up in the texture, by reading texels, parameters
 * and reports back from a live context. Textures are made from a plain colour, raw pixels, another
 * texture or an image file. A view only borrows the name, and copyFrom hands ownership on, so a
 * name must vanish exactly when its owner goes. Creating and deleting both write reports, which is
 * why these steps are wrapped in captureReports and takeReports.
 */
#include "foundation/image_file.h"
#include "render/texture_object.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// The texture's level 0, rows as uploaded.
std::vector<unsigned char> readTexture(const textureObject& texture)
{
    // Four bytes for each texel, whatever format was uploaded, because the texture is read back as
    // RGBA.
    std::vector<unsigned char> pixels(std::size_t(texture.width) * texture.height * 4);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

GLint texParameter(const textureObject& texture, GLenum name)
{
    GLint value = 0;
    // The query goes to the bound texture, so the texture is bound first; the binding stays
    // changed afterwards.
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

class TextureObjects : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        // Needed by the test that loads a picture from the bundled resources.
        tvk::test::useBuiltResources();
    }
    tvk::test::OffscreenGLContext context{16, 16};
};

} // namespace

TEST_F(TextureObjects, PlainTexturesAreTwoByTwoOfOneColour)
{
    captureReports();
    auto white = makePlainWhiteTexture();
    auto red = makePlainColourTexture(200, 10, 20, 128);
    const std::string log = takeReports();
    // The whole log is compared, so each creation must write exactly one line and nothing else.
    EXPECT_EQ(log, "Generating texture index:" + std::to_string(white->glName) + "\nGenerating texture index:" +
                       std::to_string(red->glName) + "\n");
    EXPECT_EQ(white->width, 2);
    EXPECT_EQ(white->height, 2);
    EXPECT_TRUE(white->ownsName);
    EXPECT_FALSE(white->getExtraFlag());
    EXPECT_EQ(white->u0, 0.0f);
    EXPECT_EQ(white->u1, 1.0f);
    EXPECT_EQ(white->v0, 0.0f);
    EXPECT_EQ(white->v1, 1.0f);
    EXPECT_EQ(texParameter(*white, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(*white, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(readTexture(*white), std::vector<unsigned char>(16, 255));
    const std::vector<unsigned char> reds = readTexture(*red);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<unsigned char>(reds.begin() + i * 4, reds.begin() + i * 4 + 4),
                  (std::vector<unsigned char>{200, 10, 20, 128}));

    // The name is kept aside because the object is gone when GL is asked about it.
    const GLuint name = white->glName;
    captureReports();
    white.reset();
    EXPECT_EQ(takeReports(), "Deleting texture object with index: " + std::to_string(name) + "\n");
    EXPECT_FALSE(glIsTexture(name));
}

// Each texture upload used to leave its own row length behind for the next upload.
TEST_F(TextureObjects, UploadsPutTheUnpackStateBack)
{
    const std::vector<unsigned char> pixels(3 * 5 * 4, 7);
    captureReports();
    textureObject texture(pixels.data(), 3, 5, true, kTextureFormatRGBA8, 0, 1, 0, 1);
    takeReports();
    // Neither -1 is a value the checks accept, so a query that writes nothing cannot pass.
    GLint rowLength = -1, alignment = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // 0 and 4 are the GL defaults. A row length left over from this 3 wide upload would make GL
    // step wrongly through the rows of the next picture of another width.
    EXPECT_EQ(rowLength, 0);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(readTexture(texture), pixels);
}

TEST_F(TextureObjects, ViewsShareTheNameWithoutOwningIt)
{
    captureReports();
    auto owner = makePlainWhiteTexture();
    takeReports();
    {
        // The inner scope ends the view while the owner still lives, so the check after it shows
        // that the view's end does not delete the shared name.
        textureObject view(*owner, 0.25f, 0.75f, 1.0f, 0.0f);
        EXPECT_EQ(view.glName, owner->glName);
        EXPECT_FALSE(view.ownsName);
        EXPECT_EQ(view.width, 2);
        // Flipping swaps the two ends: u goes from 0.25..0.75 to 0.75..0.25, and v, given reversed
        // as 1..0, becomes 0..1.
        view.flipU();
        view.flipV();
        EXPECT_EQ(view.u0, 0.75f);
        EXPECT_EQ(view.u1, 0.25f);
        EXPECT_EQ(view.v0, 0.0f);
        EXPECT_EQ(view.v1, 1.0f);
    }
    EXPECT_TRUE(glIsTexture(owner->glName));
    captureReports();
    owner.reset();
    takeReports();
}

// copyFrom used to delete whatever name the target held, owned or not, and both objects
// then claimed the copied name.
TEST_F(TextureObjects, CopyingMovesOwnershipAndDeletesOnlyOwnedNames)
{
    captureReports();
    auto shared = makePlainWhiteTexture();
    auto source = makePlainColourTexture(1, 2, 3, 4);
    source->name = "source";
    source->setExtraFlag(true);
    textureObject view(*shared, 0, 1, 0, 1);

    // The view drops the borrowed name without deleting it and takes over the source's name
    // together with its ownership, its text name and its flag.
    view.copyFrom(*source);
    EXPECT_TRUE(glIsTexture(shared->glName)) << "a viewed texture must survive the view's copy";
    EXPECT_EQ(view.glName, source->glName);
    EXPECT_TRUE(view.ownsName);
    EXPECT_FALSE(source->ownsName);
    EXPECT_EQ(view.name, "source");
    EXPECT_TRUE(view.getExtraFlag());

    const GLuint copied = source->glName;
    // The source no longer owns the name, so deleting it must leave the texture alive for the
    // view.
    source.reset();
    EXPECT_TRUE(glIsTexture(copied)) << "the name moved on with the copy";

    auto owner = makePlainWhiteTexture();
    const GLuint replaced = owner->glName;
    // Here the target owns a name, so that one is deleted before ownership moves on a second time,
    // from the view to owner.
    owner->copyFrom(view);
    EXPECT_FALSE(glIsTexture(replaced));
    EXPECT_TRUE(owner->ownsName);
    EXPECT_FALSE(view.ownsName);
    owner.reset();
    EXPECT_FALSE(glIsTexture(copied));
    // Done before takeReports so that the deletion message is captured too. The view, which ends
    // later, owns nothing and deletes nothing.
    shared.reset();
    takeReports();
}

TEST_F(TextureObjects, AnimatedTexturesCycleThroughTheirFrames)
{
    const std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    captureReports();
    animatedTextureObject sheet(pixels.data(), 4, 4);
    takeReports();
    EXPECT_EQ(texParameter(sheet, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // With no frames added yet, any index gives the whole texture.
    auto whole = sheet.getFrameRect(7);
    EXPECT_EQ(whole.u0, 0.0f);
    EXPECT_EQ(whole.u1, 1.0f);
    EXPECT_EQ(whole.v0, 0.0f);
    EXPECT_EQ(whole.v1, 1.0f);
    sheet.addFrame(0.0f, 0.5f, 0.0f, 0.5f);
    sheet.addFrame(0.5f, 1.0f, 0.0f, 0.5f);
    sheet.addFrame(0.0f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(sheet.getFrameRect(1).u0, 0.5f);
    // The index wraps around the three frames: 5 becomes 2 and -1 also becomes 2, the last frame.
    // Only that frame has v0 at 0.5, so a wrong wrap would show.
    EXPECT_EQ(sheet.getFrameRect(5).v0, 0.5f);
    EXPECT_EQ(sheet.getFrameRect(-1).v0, 0.5f);

    // Passing the sheet itself would choose the copy constructor of animatedTextureObject. The
    // base reference selects the constructor that makes a view, which shares the name and starts
    // without frames.
    const textureObject& base = sheet;
    animatedTextureObject shared(base);
    EXPECT_EQ(shared.glName, sheet.glName);
    EXPECT_FALSE(shared.ownsName);
    EXPECT_EQ(shared.getFrameCount(), 0);
}

TEST_F(TextureObjects, FilesLoadPremultipliedFlippedAndCropped)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tvk_texture_files_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // 3 × 2: top row red, bottom row half-transparent white.
    const unsigned char image[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                   255, 255, 255, 128, 255, 255, 255, 128, 255, 255, 255, 128};
    ASSERT_TRUE(saveAppleImage((folder / "rows.png").string(), image, 3, 2, false));

    captureReports();
    auto upright = loadTextureFromFile("rows.png", folder.string(), true, false, false, -1, -1, -1, -1, 0, 1, 0, 1);
    // The four numbers after the flags trim the picture, and -1 leaves it whole. The 1 here takes
    // one column off, so 3 × 2 becomes 2 × 2.
    auto flipped = loadTextureFromFile("rows.png", folder.string(), true, true, false, 1, 0, 0, 0, 0, 1, 0, 1);
    auto missing = loadTextureFromFile("none.png", folder.string(), true, false, false, -1, -1, -1, -1, 0, 1, 0, 1);
    const std::string log = takeReports();
    // rfind with position 0 can only match at the very start, so this line must open the log.
    EXPECT_EQ(log.rfind("Loading texture: rows.png\n", 0), 0u);
    EXPECT_NE(log.find("Loading texture: none.png\n"), std::string::npos);
    EXPECT_EQ(missing, nullptr);

    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->width, 3);
    const std::vector<unsigned char> rows = readTexture(*upright);
    EXPECT_EQ(std::vector<unsigned char>(rows.begin(), rows.begin() + 4), (std::vector<unsigned char>{255, 0, 0, 255}));
    // Byte 12 begins the second row, 3 texels of 4 bytes further on. White with alpha 128 is
    // stored as 255 * 128 / 255 = 128 in each colour channel.
    EXPECT_EQ(std::vector<unsigned char>(rows.begin() + 12, rows.begin() + 16),
              (std::vector<unsigned char>{128, 128, 128, 128}));

    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->width, 2);
    EXPECT_EQ(flipped->height, 2);
    const std::vector<unsigned char> bottomFirst = readTexture(*flipped);
    // The flipped upload begins with the picture's bottom row, so the half-transparent white comes
    // first instead of red.
    EXPECT_EQ(std::vector<unsigned char>(bottomFirst.begin(), bottomFirst.begin() + 4),
              (std::vector<unsigned char>{128, 128, 128, 128}));

    captureReports();
    auto resource = loadTextureFromBundleImage("bone-circle.png", true, false, 0, 1, 0, 1);
    auto absent = loadTextureFromBundleImage("no-such-picture.png", true, false, 0, 1, 0, 1);
    takeReports();
    ASSERT_NE(resource, nullptr);
    EXPECT_GT(resource->width, 1);
    EXPECT_EQ(absent, nullptr);
    fs::remove_all(folder);
}
