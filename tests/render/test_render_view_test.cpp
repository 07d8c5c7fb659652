// The bare engine set meshing a picture on a 50 × 50 grid and drawing it, headless.
#include "foundation/image_file.h"
#include "render/gl_host.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/test_render_view.h"
#include "scene/body_manager.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 400, kHeight = 300;

// 200 × 200, transparent but for a blue body with a red head above it.
std::string makeFigure(const fs::path& folder)
{
    constexpr int size = 200;
    // Zero bytes make the whole picture transparent, so whatever put does not touch stays without
    // alpha and its triangles can be dropped.
    std::vector<unsigned char> pixels(size_t(size) * size * 4, 0);
    auto put = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        unsigned char* p = &pixels[(size_t(y) * size + size_t(x)) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // With rows counted from the top, the head is a circle of radius 30 about (100, 50)
            // and the body covers columns 70..129 and rows 85..179. The drawn checks below pick
            // their points from these numbers.
            if (std::hypot(x - 100, y - 50) < 30)
                put(x, y, 230, 30, 30);
            else if (x >= 70 && x < 130 && y >= 85 && y < 180)
                put(x, y, 30, 30, 230);
        }
    const fs::path path = folder / "figure.png";
    saveAppleImage(path.string(), pixels.data(), size, size, false);
    return path.string();
}

struct pixel {
    int r, g, b;
};

pixel at(const std::vector<uint8_t>& bottomUp, int x, int yFromTop)
{
    // The pixels read back start with the bottom row, so a row counted from the top is mirrored:
    // row 0 is found at 299.
    const uint8_t* p = &bottomUp[(size_t(kHeight - 1 - yFromTop) * kWidth + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

bool near(const pixel& p, int r, int g, int b)
{
    // The limit applies to the sum of the three differences, not to each channel.
    return std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b) <= 12;
}

} // namespace

TEST(TestRenderView, MeshesAPictureAndDrawsItInTheMiddleOfTheView)
{
    tvk::test::OffscreenGLContext context(kWidth, kHeight);
    TVK_REQUIRE_GL(context);
    tvk::test::useBuiltResources();
    // The view has to draw into the offscreen framebuffer, because that is where readPixels takes
    // the picture from.
    tvk::gl::setHostFramebuffer(context.framebuffer());
    const fs::path folder = tvk::test::scratchPath("render_view");
    fs::create_directories(folder);
    const std::string figure = makeFigure(folder);

    TestRenderView view;
    tvk::test::captureReports();
    view.prepareOpenGL(float(kWidth), float(kHeight), figure);
    std::string out = tvk::test::takeReports();
    const std::vector<std::string> lines = {
        "GLKView::initCore() - Creating bodyManager.", "GLKView::initCore() - Creating renderManager.",
        "GLKView::initCore() - Creating textureManager.", "GLKView::initCore() - Creating shaders.",
        "GLKView::initCore() - Ready for render and simulation."};
    size_t from = 0;
    for (const std::string& line : lines) {
        // Each search starts where the previous line was found, so the lines must also come in
        // this order. Once one is missing, from is npos and the later ones fail too.
        from = out.find(line, from);
        EXPECT_NE(from, std::string::npos) << line;
    }
    for (const char* name : {"Standard Program", "Base Texture Program", "Base Ambient Texture Program",
                             "Standard Add Normal Program", "Vis Texture Program", "Particle Texture Program",
                             "Particle Distort Program", "Advanced Distort Program", "Blend Texture Program"})
        EXPECT_NE(view.getRenderManager()->shaders->findProgram(name), nullptr) << name;

    // Only the triangles over the figure are kept.
    renderGeneralTrianglesEntity* entity = view.getTestEntity();
    ASSERT_NE(entity, nullptr);
    int kept = 0;
    const std::vector<unsigned>& indices = entity->indices;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        kept += indices[t] != indices[t + 1];
    EXPECT_GT(kept, 100);
    // A grid of 50 × 50 points has 49 * 49 cells of two triangles, 4802 in all. The figure covers
    // about a fifth of the picture, so fewer than half may remain.
    EXPECT_LT(kept, 49 * 49 * 2 / 2);

    tvk::test::captureReports();
    for (int frame = 0; frame < 3; ++frame)
        view.drawView();
    tvk::test::takeReports();
    EXPECT_EQ(view.getFramesDrawn(), 3);
    EXPECT_FLOAT_EQ(view.getBodyManager()->frameCount, 3.0f);

    const std::vector<uint8_t> pixels = context.readPixels();
    tvk::test::saveScreenshot("test_render_view", tvk::test::topDownOpaque(pixels, kWidth, kHeight), kWidth, kHeight);
    // The picture fills the middle 80 %: x 40..360, y 30..270 (its top at the top).
    EXPECT_TRUE(near(at(pixels, 5, 5), 128, 128, 128));
    // Figure rows are scaled by 240 / 200 and start at 30: the head's centre, row 50, lands at 90,
    // the body's row 140 at 198, and row 190, below the body, at 258. Column 100 lands at x 200.
    const pixel head = at(pixels, 200, 30 + 240 * 50 / 200);
    const pixel body = at(pixels, 200, 30 + 240 * 140 / 200);
    // The point (60, 150) is about column 12 and row 100 of the figure, inside the picture but
    // left of the body, so the grey background must show through.
    const pixel beside = at(pixels, 60, 150);
    const pixel below = at(pixels, 200, 30 + 240 * 190 / 200);
    EXPECT_TRUE(near(below, 128, 128, 128)) << "mesh and picture disagree: " << below.r << " " << below.b;
    EXPECT_GT(head.r, 150) << head.r << " " << head.g << " " << head.b;
    EXPECT_LT(head.b, 100);
    EXPECT_GT(body.b, 150) << body.r << " " << body.g << " " << body.b;
    EXPECT_TRUE(near(beside, 128, 128, 128)) << beside.r << " " << beside.g << " " << beside.b;

    // A missing picture shows nothing and the view keeps drawing.
    tvk::test::captureReports();
    // The failed load is reported by the return value, and the frame drawn next must cope with
    // having no new picture.
    EXPECT_FALSE(view.runTest((folder / "absent.png").string()));
    view.drawView();
    tvk::test::takeReports();

    tvk::test::captureReports();
    view.shutDownCore();
    tvk::test::takeReports();
    EXPECT_EQ(view.getRenderManager(), nullptr);
    // This setting does not belong to the context object, so it is put back before the context and
    // its framebuffer go; otherwise a later test could be sent to a framebuffer that no longer
    // exists.
    tvk::gl::setHostFramebuffer(0);
    fs::remove_all(folder);
}
