// The small lit 3D preview: every program kind compiles and draws on the GL at hand, the
// look-at camera and its projection, unproject and picking, bones placed as ellipsoids.
#include "render/gl_host.h"
#include "render/preview/simple3d.h"
#include "support/gl_context.h"
#include "support/screenshot.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

using namespace Simple3D;

namespace {

// The row of shapes has to fit this viewport. At z = 0 the camera shows about 26.9 units either
// side of the middle, roughly 13 pixels per unit, and the outermost shapes reach 25.5 units.
constexpr int kWidth = 700, kHeight = 200;

// The manager is created after the host framebuffer is set and destroyed before it is unset. The
// context is a member, so it is still there while TearDown() releases what the manager made.
struct Preview : testing::Test {
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::gl::setHostFramebuffer(context.framebuffer());
        manager = std::make_unique<Simple3DManager>();
    }
    void TearDown() override
    {
        manager.reset();
        tvk::gl::setHostFramebuffer(0);
    }

    // resize() is what renders the frame: nothing else is called between the clear and the
    // readback. The framebuffer must be bound and cleared first, because the checks compare
    // against this 0.1 grey.
    void draw()
    {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(0.1f, 0.1f, 0.1f, 1.0f);
        manager->resize(kWidth, kHeight);
        pixels = context.readPixels();
    }
    // The pixel under a viewport point (y downwards).
    std::array<int, 3> at(int x, int y) const
    {
        // A projected point can fall outside the viewport; clamping reads the nearest edge pixel
        // instead of running past the buffer.
        x = std::clamp(x, 0, kWidth - 1);
        y = std::clamp(y, 0, kHeight - 1);
        // The readback starts at the bottom row, so y is flipped: y = 0 reads row 199, which
        // begins at byte 199 × 700 × 4 = 557200.
        const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Where a scene point on the plane z = 0 lands in the viewport.
    glm::ivec2 onScreen(const glm::vec3& p) const
    {
        // The same two matrices that the preview exposes are applied here by hand, so samples
        // follow the camera instead of fixed pixel positions.
        const glm::vec4 clip =
            manager->getProjectionMatrix(kWidth, kHeight) * manager->getCameraMatrix() * glm::vec4(p, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        // Clip space has y upwards and the viewport has it downwards, hence the 1 − y. A point at
        // NDC (0, 0) gives pixel (350, 100).
        return {int((ndc.x + 1.0f) * 0.5f * kWidth), int((1.0f - ndc.y) * 0.5f * kHeight)};
    }

    // A unit square facing the camera, with uvs over it and normals towards the camera.
    std::shared_ptr<Simple3DMesh> square(int kind, const glm::vec3& centre, float half)
    {
        // Two triangles share the diagonal from lower left to upper right. The side is twice half,
        // so 3.0f makes a 6 × 6 square. Normals are not set here; a test that needs them adds them
        // to the returned mesh.
        const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
        auto mesh = std::make_shared<Simple3DMesh>(glm::vec4(1.0f), 4, indices, 6);
        mesh->kind = kind;
        mesh->setPositions({-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0});
        mesh->setUVs({0, 0, 1, 0, 1, 1, 0, 1});
        // The vertices lie around the local origin and only the position moves them, so squares of
        // one size share the same vertex data.
        mesh->position = centre;
        return mesh;
    }
    // n × n pixels of one colour.
    static std::vector<unsigned char> solid(int n, std::array<unsigned char, 4> rgba)
    {
        std::vector<unsigned char> out;
        for (int i = 0; i < n * n; ++i)
            out.insert(out.end(), rgba.begin(), rgba.end());
        return out;
    }

    // Declared first and so destroyed last, after the manager.
    tvk::test::OffscreenGLContext context{kWidth, kHeight};
    std::unique_ptr<Simple3DManager> manager;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST_F(Preview, EveryProgramKindCompilesAndDraws)
{
    // The arrays and loops below are sized by kProgramKinds, so a mismatch ends the test here.
    ASSERT_EQ(manager->programs.size(), size_t(kProgramKinds));
    manager->lightDirection = glm::normalize(glm::vec3(0.3f, 0.5f, 1.0f));
    const std::vector<unsigned char> texture = solid(4, {200, 60, 40, 255});
    // A flat bump map: the surface's own normal.
    const std::vector<unsigned char> flat = solid(4, {128, 128, 255, 255});

    std::vector<std::shared_ptr<Simple3DObject>> shown;
    for (int kind = 0; kind < kProgramKinds; ++kind) {
        // Kind 0 stands at −22.5, kind 3 at 0 and kind 6 at 22.5. With a half width of 3 there are
        // 1.5 units of background between neighbours, so no shape covers another's sample point.
        const glm::vec3 centre(-22.5f + 7.5f * float(kind), 0.0f, 0.0f);
        if (kind == 0 || kind == 5) {
            auto sphere = std::make_shared<Simple3DSphere>(glm::vec4(0.9f, 0.2f, 0.2f, 1.0f));
            sphere->kind = kind;
            sphere->position = centre;
            sphere->scale = glm::vec3(3.0f);
            sphere->ambient = glm::vec4(0.1f, 0.1f, 0.1f, 0.0f);
            shown.push_back(sphere);
            continue;
        }
        auto mesh = square(kind, centre, 3.0f);
        mesh->setNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        // The last argument is the texture slot: the colour picture goes into 0 and the bump map
        // into 1. Every square gets both, whichever kind it is.
        mesh->setTextureImage(*manager, texture.data(), 4, 4, 0);
        mesh->setTextureImage(*manager, flat.data(), 4, 4, 1);
        // The ambients hold four floats per vertex. Their green of 0.5 against a base grey of 0.2
        // is what lets the check below ask for more than twice as much green as red.
        if (kind == 1) {
            mesh->colour = glm::vec4(0.2f, 0.2f, 0.2f, 1.0f);
            mesh->setVertexAmbients({0, 0.5f, 0, 1, 0, 0.5f, 0, 1, 0, 0.5f, 0, 1, 0, 0.5f, 0, 1});
            mesh->wireOverlay = true;
            mesh->setWireColour(glm::vec4(1, 1, 0, 1));
        }
        // Both kinds get the same highlight, since their results are compared with each other
        // further down.
        if (kind == 3 || kind == 4) {
            mesh->specularColour = glm::vec4(0.2f, 0.2f, 0.2f, 0.0f);
            mesh->specularPower = 8.0f;
        }
        shown.push_back(mesh);
    }
    for (const auto& object : shown)
        manager->addObject(object);
    draw();
    tvk::test::saveScreenshot("preview_seven_kinds", tvk::test::topDownOpaque(pixels, kWidth, kHeight), kWidth,
                              kHeight);

    std::array<std::array<int, 3>, kProgramKinds> centres;
    for (int kind = 0; kind < kProgramKinds; ++kind) {
        // Spheres at their middle, squares inside one triangle.
        const bool sphere = kind == 0 || kind == 5;
        // The squares are sampled at (1, −1) from their centre, off the shared diagonal where the
        // yellow wire of kind 1 could run.
        const glm::ivec2 c = onScreen(shown[size_t(kind)]->position + (sphere ? glm::vec3(0.0f) : glm::vec3(1, -1, 0)));
        centres[size_t(kind)] = at(c.x, c.y);
        // 25 is the clear colour, 0.1 × 255 cut to a whole number; a shape that left its sample
        // pixel untouched still shows it.
        EXPECT_NE(centres[size_t(kind)], (std::array<int, 3>{25, 25, 25})) << "kind " << kind << " drew nothing";
    }
    // Lit red sphere; green per-vertex ambient over a dark lit grey.
    EXPECT_GT(centres[0][0], 2 * centres[0][1]);
    EXPECT_GT(centres[1][1], 2 * centres[1][0]);
    // The texture times white.
    EXPECT_NEAR(centres[2][0], 200, 6);
    EXPECT_NEAR(centres[2][1], 60, 6);
    // Textured and lit: brighter than the plain texture.
    EXPECT_GT(centres[3][0], centres[2][0]);
    // A flat bump map changes nothing against the surface's own normal.
    EXPECT_NEAR(centres[4][0], centres[3][0], 8);
    // Normals as colours: the square faces +z, (0.5, 0.5, 1) through a flat bump map; the
    // sphere's middle pixel faces the eye, which sees it from the side.
    EXPECT_NEAR(centres[6][0], 128, 4);
    EXPECT_NEAR(centres[6][1], 128, 4);
    EXPECT_GT(centres[6][2], 250);
    // Seen from (0, 0, 65), the sphere at x = 15 has its middle normal near (−0.22, 0, 0.97),
    // which the mapping to colours turns into red of about 99 and blue of about 252.
    const glm::vec3 towardEye = glm::normalize(glm::vec3(0, 0, 65) - shown[5]->position);
    EXPECT_NEAR(centres[5][0], (towardEye.x + 1.0f) * 0.5f * 255.0f, 8);
    EXPECT_NEAR(centres[5][1], 128, 8);
    EXPECT_NEAR(centres[5][2], (towardEye.z + 1.0f) * 0.5f * 255.0f, 8);
}

TEST_F(Preview, TheDefaultCameraLooksDownZFromSixtyFive)
{
    const glm::mat4 camera = manager->getCameraMatrix();
    const glm::vec4 origin = camera * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(origin.z, -65.0f, 1e-4f);
    // The horizontal field of view is 45 degrees: the point at the right edge of the origin plane.
    const float edge = 65.0f * std::tan(glm::radians(22.5f));
    // The edge is 65 × tan 22.5° ≈ 26.9, and after the division by w it has to land on the right
    // border, x = 1.
    const glm::vec4 clip = manager->getProjectionMatrix(kWidth, kHeight) * camera * glm::vec4(edge, 0, 0, 1);
    EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-4f);

    // Both calls return a point at camera depth −65. With false that depth is passed in directly;
    // with true the 0 passed in is the world plane z = 0, which lies 65 in front of the eye.
    const glm::vec3 centre = manager->unproject(false, kWidth / 2.0f, kHeight / 2.0f, -65.0f, kWidth, kHeight);
    EXPECT_NEAR(glm::length(centre - glm::vec3(0, 0, -65)), 0.0f, 1e-3f);
    const glm::vec3 right = manager->unproject(true, float(kWidth), kHeight / 2.0f, 0.0f, kWidth, kHeight);
    EXPECT_NEAR(right.x, edge, 1e-3f);
    EXPECT_NEAR(right.z, -65.0f, 1e-3f);

    manager->targetMode = true;
    manager->cameraPosition = glm::vec3(2, 3, 10);
    // The depth is exactly −10 only if the view runs straight down z. An eye at (2, 3, 10) turned
    // towards the origin would give about −9.4.
    EXPECT_NEAR((manager->getCameraMatrix() * glm::vec4(2, 3, 0, 1)).z, -10.0f, 1e-4f);
    manager->projectionMode = 2;
    // In this mode x = 100 reaches the right border without any division by w.
    EXPECT_NEAR((manager->getProjectionMatrix(kWidth, kHeight) * glm::vec4(100, 0, 0, 1)).x, 1.0f, 1e-5f);
    manager->projectionMode = 0;
    EXPECT_EQ(manager->getProjectionMatrix(kWidth, kHeight), glm::mat4(1.0f));
}

TEST_F(Preview, PlaceBetweenStretchesAUnitSphereFromOnePointToTheOther)
{
    Simple3DSphere bone(glm::vec4(1.0f));
    struct Case {
        glm::vec3 a, b;
    };
    // The directions are up, oblique, backwards along x, which needs a half turn, and along z. For
    // the oblique pair the length is √26, so the sphere is centred at (2.5, −1, 1.5) and stretched
    // to about 2.55 along its x axis.
    const Case cases[] = {{{0, 0, 0}, {0, 2, 0}}, {{1, 1, 1}, {4, -3, 2}}, {{0, 0, 0}, {-3, 0, 0}}, {{0, 0, 0}, {0, 0, 5}}};
    for (const Case& c : cases) {
        bone.placeBetween(c.a, c.b, 0.3f);
        const glm::mat4 m = bone.modelMatrix();
        // The sphere's local x axis is the bone: its +1 pole must land on b and its −1 pole on a.
        EXPECT_NEAR(glm::length(glm::vec3(m * glm::vec4(1, 0, 0, 1)) - c.b), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(glm::vec3(m * glm::vec4(-1, 0, 0, 1)) - c.a), 0.0f, 1e-4f);
        EXPECT_NEAR(bone.scale.y, 0.3f, 1e-6f);
    }
    // A zero length has no direction to take angles from. A NaN would fail this comparison,
    // because NaN equals nothing.
    bone.placeBetween(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3), 0.5f);
    EXPECT_EQ(bone.rotation, glm::vec3(0.0f)) << "coinciding points give finite angles";
}

TEST_F(Preview, PicksFindTheSphereOrMeshUnderThePoint)
{
    auto sphere = std::make_shared<Simple3DSphere>(glm::vec4(1.0f));
    sphere->position = glm::vec3(-10, 0, 0);
    sphere->scale = glm::vec3(3.0f);
    auto mesh = square(0, glm::vec3(10, 0, 0), 3.0f);
    // Nothing is added to the manager or drawn; picking needs only the object, the camera and the
    // viewport size.
    const glm::ivec2 s = onScreen(sphere->position), m = onScreen(mesh->position);
    EXPECT_TRUE(sphere->pick(*manager, float(s.x), float(s.y), kWidth, kHeight));
    EXPECT_FALSE(sphere->pick(*manager, float(m.x), float(m.y), kWidth, kHeight));
    EXPECT_TRUE(mesh->pick(*manager, float(m.x), float(m.y), kWidth, kHeight));
    EXPECT_FALSE(mesh->pick(*manager, float(s.x), float(s.y), kWidth, kHeight));
    // The offset is inside the 3-unit box on both axes but √(2.5² + 2.5²) ≈ 3.54 from the centre,
    // so only a test against the round shape rejects it.
    const glm::ivec2 outside = onScreen(sphere->position + glm::vec3(2.5f, 2.5f, 0));
    EXPECT_FALSE(sphere->pick(*manager, float(outside.x), float(outside.y), kWidth, kHeight)) << "the box corner";
    // The base object has no shape to hit, even at a point where the sphere was found.
    Simple3DObject plain;
    EXPECT_FALSE(plain.pick(*manager, float(s.x), float(s.y), kWidth, kHeight));
}

TEST_F(Preview, AnObjectNoLongerAliveIsDrawnOnceMoreThenDropped)
{
    auto mesh = square(2, glm::vec3(0), 10.0f);
    const std::vector<unsigned char> texture = solid(2, {20, 220, 20, 255});
    mesh->setTextureImage(*manager, texture.data(), 2, 2, 0);
    manager->addObject(mesh);
    // Cleared after adding but before the first frame, so that frame still shows the square and
    // then removes it from the list. The test's own pointer keeps the mesh usable for the call at
    // the end.
    mesh->alive = false;
    draw();
    EXPECT_GT(at(kWidth / 2, kHeight / 2)[1], 200);
    EXPECT_TRUE(manager->objects.empty());
    draw();
    // With the object gone the middle holds the clear colour, about 25.
    EXPECT_LT(at(kWidth / 2, kHeight / 2)[1], 40);

    // The inner catch checks the message and rethrows, so the outer macro can still check the
    // exception type.
    EXPECT_THROW(
        {
            try {
                mesh->setTextureImage(*manager, texture.data(), -1, 2, 0);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Negative size value");
                throw;
            }
        },
        std::invalid_argument);
}

TEST_F(Preview, BoundsSkipNaNPointsAndCanLeaveTheCameraOut)
{
    Simple3DSphere s(glm::vec4(1.0f));
    s.position = glm::vec3(1, 2, 3);
    // A NaN in x drops the whole point. If its two fives counted, the upper corner would be (2, 7,
    // 8) instead of (2, 3, 4).
    const std::vector<float> points = {0, 0, 0, NAN, 5, 5, 1, 1, 1};
    const auto [lo, hi] = s.transformedBounds(*manager, points, true);
    EXPECT_EQ(lo, glm::vec3(1, 2, 3));
    EXPECT_EQ(hi, glm::vec3(2, 3, 4));
    // With false the default camera is applied as well, which moves every z back by 65.
    const auto [clo, chi] = s.transformedBounds(*manager, points, false);
    EXPECT_NEAR(clo.z, 3.0f - 65.0f, 1e-4f);
    EXPECT_NEAR(chi.z, 4.0f - 65.0f, 1e-4f);
}
