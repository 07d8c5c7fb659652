// The posed character drawn by its entity into an offscreen frame, checked against a CPU
// drawing of the same caches.
#include "render/render_pose_mesh_entity.h"

#include "particles/particles_solver.h"
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "state/posed_character_fixture.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using posedtest::carried;
using posedtest::quadRegion;
using posedtest::twoRegionCharacter;
using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

constexpr int kSize = 64;
constexpr int kTexels = 8;
using Rgb = std::array<int, 3>;

// The character's picture: four quadrants, red at the bottom left (first rows, u < 0.5), green
// at the bottom right, blue at the top left, yellow at the top right.
glm::vec3 texel(int x, int y)
{
    const bool right = x >= kTexels / 2, top = y >= kTexels / 2;
    if (!top) return right ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return right ? glm::vec3(1, 1, 0) : glm::vec3(0, 0, 1);
}

std::unique_ptr<textureObject> makeQuadrantTexture()
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < kTexels; ++y)
        for (int x = 0; x < kTexels; ++x) {
            const glm::vec3 c = texel(x, y) * 255.0f;
            pixels.insert(pixels.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b, 255});
        }
    return std::make_unique<textureObject>(pixels.data(), kTexels, kTexels, true, kTextureFormatRGBA8, 0.0f,
                                           1.0f, 0.0f, 1.0f);
}

// A 64 × 64 frame as 8-bit colours, rows from the bottom.
struct Frame {
    std::vector<Rgb> pixels = std::vector<Rgb>(kSize * kSize, Rgb{0, 0, 0});
    Rgb at(int x, int y) const { return pixels[std::size_t(y * kSize + x)]; }
};

bool near(const Rgb& a, const Rgb& b, int tolerance = 3)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    return true;
}

std::string show(const Rgb& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Every pixel matches the reference, or, on an edge, one of the reference's pixels at most
// one pixel away: the same picture with the same silhouette within a pixel.
void expectSameWithinAPixel(const Frame& drawn, const Frame& reference)
{
    int faults = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    matched = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize &&
                              near(drawn.at(x, y), reference.at(nx, ny));
                }
            if (!matched && ++faults <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << ") drawn " << show(drawn.at(x, y))
                              << ", reference " << show(reference.at(x, y));
        }
    EXPECT_EQ(faults, 0);
}

// The character drawn by its entity in a canvas showing world units -32 … 32 on both axes.
class PosedMeshDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        tvk::gl::setHostFramebuffer(context.framebuffer());
        captureReports();
        manager = std::make_unique<renderManager>(0, 0, 0, kSize, kSize, -32, -32, 32, 32, -32, -32, 32, 32);
        loadProgramSet(*manager, programRowRig);
        manager->shaders->buildAllPrograms();
        plainProgram = manager->shaders->findProgram("Base Texture Program");
        texture = makeQuadrantTexture();
        takeReports();
        ASSERT_NE(plainProgram, nullptr);
        entity = makeCharacterEntity();
        manager->addEntity(entity);
    }
    void TearDown() override
    {
        captureReports();
        manager.reset();
        texture.reset();
        atlas.reset();
        normalMap.reset();
        whiteMap.reset();
        takeReports();
        tvk::gl::setHostFramebuffer(0);
    }

    // Set up as the canvas sets up its character: bound, animated, baked, playing the caches.
    renderPoseMeshEntity* makeCharacterEntity()
    {
        auto* made = new renderPoseMeshEntity(plainProgram, texture.get());
        made->setGhostProgram(manager->shaders->findProgram("Luminance Texture Program"));
        made->setUpdateParents(false);
        made->setOwnsMotorManagers(false);
        made->initFromRenderManager(&character.renderManager, false, 1, true);
        character.animate(*made);
        character.bake(*made);
        made->setCachePlayback(true);
        return made;
    }

    Frame drawAt(float t, renderPoseMeshEntity* shown = nullptr)
    {
        (shown ? shown : entity)->setRenderTime(t);
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(0, 0, 0, 1);
        captureReports();
        manager->drawFrame(nullptr, 0);
        takeReports();
        const std::vector<uint8_t> raw = context.readPixels();
        Frame frame;
        for (std::size_t p = 0; p < frame.pixels.size(); ++p)
            frame.pixels[p] = {raw[4 * p], raw[4 * p + 1], raw[4 * p + 2]};
        return frame;
    }

    // The same frame drawn on the CPU: each region carried rigidly by its bone from the bone
    // cache, in the active layer order, its texels taken at the pixel centres, premultiplied
    // by the cached opacity and blended over.
    Frame referenceAt(float t)
    {
        std::vector<glm::vec3> colour(kSize * kSize, glm::vec3(0.0f));
        for (const int id : character.layers.getActiveMotorAt(int(t))->getOrder()) {
            const bool isBody = id == twoRegionCharacter::kBody.tagId;
            const quadRegion& quad = isBody ? twoRegionCharacter::kBody : twoRegionCharacter::kArm;
            const meshBone& bone = isBody ? *character.root : *character.arm;
            float opacity = 100.0f;
            entity->getOpacityCacheManager()->getOpacityAtTime(entity->findRegionByName(quad.name), opacity,
                                                               t);
            const float alpha = opacity / 100.0f;
            const glm::vec2 rest[4] = {
                quad.min, {quad.max.x, quad.min.y}, quad.max, {quad.min.x, quad.max.y}};
            const glm::vec2 uv[4] = {{quad.uvMin.x, 1 - quad.uvMin.y},
                                     {quad.uvMax.x, 1 - quad.uvMin.y},
                                     {quad.uvMax.x, 1 - quad.uvMax.y},
                                     {quad.uvMin.x, 1 - quad.uvMax.y}};
            glm::vec2 at[4];
            for (int c = 0; c < 4; ++c)
                at[c] = carried(bone, *entity->getBoneCacheManager(), t, rest[c]) + glm::vec2(32.0f);
            for (const std::array<int, 3>& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}})
                fillTriangle(colour, {at[tri[0]], at[tri[1]], at[tri[2]]},
                             {uv[tri[0]], uv[tri[1]], uv[tri[2]]}, alpha);
        }
        Frame frame;
        for (std::size_t p = 0; p < colour.size(); ++p)
            for (int c = 0; c < 3; ++c)
                frame.pixels[p][c] = int(std::lround(std::clamp(colour[p][c], 0.0f, 1.0f) * 255.0f));
        return frame;
    }

    static void fillTriangle(std::vector<glm::vec3>& colour, const std::array<glm::vec2, 3>& p,
                             const std::array<glm::vec2, 3>& uv, float alpha)
    {
        const auto edge = [](glm::vec2 a, glm::vec2 b, glm::vec2 q) {
            return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        };
        const float area = edge(p[0], p[1], p[2]);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const glm::vec2 q(float(x) + 0.5f, float(y) + 0.5f);
                const float w0 = edge(p[1], p[2], q) / area, w1 = edge(p[2], p[0], q) / area;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const glm::vec2 t = w0 * uv[0] + w1 * uv[1] + w2 * uv[2];
                const int tx = std::clamp(int(t.x * kTexels), 0, kTexels - 1);
                const int ty = std::clamp(int(t.y * kTexels), 0, kTexels - 1);
                glm::vec3& dst = colour[std::size_t(y * kSize + x)];
                dst = texel(tx, ty) * alpha + dst * (1.0f - alpha);
            }
    }

    // The pixel of a world point.
    static Rgb pixelAt(const Frame& frame, glm::vec2 world)
    {
        return frame.at(int(world.x + 32.0f), int(world.y + 32.0f));
    }

    tvk::test::OffscreenGLContext context{kSize, kSize};
    twoRegionCharacter character;
    std::unique_ptr<renderManager> manager;
    shaderProgram* plainProgram = nullptr;
    std::unique_ptr<textureObject> texture, atlas, normalMap, whiteMap;
    renderPoseMeshEntity* entity = nullptr;
};

} // namespace

TEST_F(PosedMeshDrawing, FramesMatchACpuDrawingOfTheCaches)
{
    for (const float t : {0.0f, 3.0f, 5.0f, 7.5f, 10.0f}) {
        SCOPED_TRACE(t);
        expectSameWithinAPixel(drawAt(t), referenceAt(t));
    }
    // The facts behind it. At frame 0 the arm covers the body where they overlap; the arm's
    // lower half is stored in the picture's top right.
    const Rgb yellow{255, 255, 0}, blue{0, 0, 255};
    EXPECT_EQ(pixelAt(drawAt(0.0f), {3, -2}), yellow);
    // From frame 5 the body covers the arm.
    EXPECT_EQ(pixelAt(drawAt(5.0f), {3, -2}), blue);
    // At frame 10 the arm points up at half opacity, over black.
    const Rgb faded = pixelAt(drawAt(10.0f), {5, 15});
    EXPECT_TRUE(near(faded, Rgb{128, 128, 0})) << show(faded);
}

TEST_F(PosedMeshDrawing, AnUnfinishedBakeKeepsTheLastPoseOnScreen)
{
    const Frame atOne = drawAt(1.0f);
    entity->getBoneCacheManager()->initFrameRange(0, twoRegionCharacter::kLastFrame);
    expectSameWithinAPixel(drawAt(4.0f), atOne);
}

TEST_F(PosedMeshDrawing, OnionSkinsAreTintedBySide)
{
    entity->setGhostFrames(1, 1, 2);
    const Frame frame = drawAt(5.0f);
    // The arm turns 9 degrees a frame about (4, 0): 17 units out along its line at frame 3
    // only the skin of frame 3 covers, along its line at frame 7 only the skin of frame 7.
    const auto along = [](float degrees) {
        const float radians = glm::radians(degrees);
        return glm::vec2(4.0f + 17.0f * std::cos(radians), 17.0f * std::sin(radians));
    };
    const glm::vec2 earlierAt = along(27.0f), laterAt = along(63.0f);
    const Rgb earlier = pixelAt(frame, earlierAt), later = pixelAt(frame, laterAt);
    EXPECT_GT(earlier[0], earlier[1] + 5) << show(earlier);
    EXPECT_GT(earlier[0], earlier[2] + 5) << show(earlier);
    EXPECT_GT(later[1], later[0] + 5) << show(later);
    EXPECT_GT(later[2], later[0] + 5) << show(later);

    entity->setGhostProgram(nullptr);
    EXPECT_EQ(pixelAt(drawAt(5.0f), earlierAt), (Rgb{0, 0, 0})) << "no onion skins without their program";
}

TEST_F(PosedMeshDrawing, FaceCullingDropsClockwiseTrianglesAndIsSwitchedOffAfter)
{
    // Mirroring x on screen turns every triangle clockwise.
    entity->keepOwnMatrix = true;
    renderManager::makeOrthoAround(entity->mvpMatrix, b2Vec2(0, 0), 64, 64);
    for (int row = 0; row < 4; ++row)
        entity->mvpMatrix[row][0] = -entity->mvpMatrix[row][0];
    EXPECT_EQ(pixelAt(drawAt(0.0f), {2, 0}), (Rgb{0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    entity->setCullFaces(false);
    EXPECT_NE(pixelAt(drawAt(0.0f), {-2, 0}), (Rgb{0, 0, 0}));
}

TEST_F(PosedMeshDrawing, RegionByRegionDrawUsesTheSecondTextureOnlyForSlotOne)
{
    const Frame plain = drawAt(0.0f);
    atlas = makePlainColourTexture(255, 0, 255, 255);
    entity->setAtlasTexture(atlas.get());
    entity->setParticleObjects({std::make_shared<ParticleEngine::ParticlesSolver>()});
    entity->refreshLayerState();
    ASSERT_TRUE(entity->getDrawsPerRegion());

    // The body draws first from the atlas; the arm's slot names no texture, so it draws with
    // the character's picture rather than the atlas left bound.
    entity->findRegionByName("body")->setUvLevel(1);
    entity->findRegionByName("arm")->setUvLevel(7);
    const Frame regions = drawAt(0.0f);
    EXPECT_EQ(pixelAt(regions, {-8, 0}), (Rgb{255, 0, 255}));
    EXPECT_EQ(pixelAt(regions, {12, 2}), pixelAt(plain, {12, 2}));
    EXPECT_EQ(pixelAt(regions, {3, -2}), pixelAt(plain, {3, -2})) << "in the same layer order";
}

TEST_F(PosedMeshDrawing, ParticlesAreDrawnRightAfterTheirRegionInTheLayerOrder)
{
    const Frame plainStart = drawAt(0.0f), plainSwitched = drawAt(6.0f);
    atlas = makePlainColourTexture(255, 0, 255, 255);
    entity->setAtlasTexture(atlas.get());
    auto solver = std::make_shared<ParticleEngine::ParticlesSolver>();
    ParticleEngine::ParticleCache& cache = solver->getParticleCache();
    auto particle = [](glm::vec2 at, float half) {
        ParticleEngine::ParticleSnapshot s;
        s.position = glm::vec3(at, 0.0f);
        s.size = {half, half};
        s.uvRect = {0.0f, 0.0f, 1.0f, 1.0f};
        return s;
    };
    // A body particle where the arm lies over the body, one in empty space, and an arm particle
    // on the body alone; recorded at frames 0 and 6, on each side of the layer switch.
    const glm::vec2 underArm{1.5f, 0.5f}, empty{-25.0f, -25.0f}, onBody{-10.0f, 6.0f};
    for (const int frame : {0, 6}) {
        cache.frames[frame][twoRegionCharacter::kBody.tagId] = {particle(underArm, 1.0f),
                                                                particle(empty, 2.0f)};
        cache.frames[frame][twoRegionCharacter::kArm.tagId] = {particle(onBody, 1.0f)};
    }
    ASSERT_TRUE(cache.refreshRenderBuffers(true, 0));
    entity->setParticleObjects({solver});
    entity->refreshLayerState();

    const Rgb magenta{255, 0, 255};
    const Frame start = drawAt(0.0f);
    tvk::test::saveScreenshot("posed_mesh_particles_frame0",
                              tvk::test::topDownOpaque(context.readPixels(), kSize, kSize), kSize, kSize);
    EXPECT_EQ(pixelAt(start, empty), magenta);
    EXPECT_EQ(pixelAt(start, underArm), pixelAt(plainStart, underArm))
        << "the arm, drawn after the body, covers it";
    EXPECT_EQ(pixelAt(start, onBody), magenta) << "drawn with the arm, after the body";
    EXPECT_EQ(pixelAt(start, {-8, -6}), pixelAt(plainStart, {-8, -6}));

    const Frame switched = drawAt(6.0f);
    tvk::test::saveScreenshot("posed_mesh_particles_frame6",
                              tvk::test::topDownOpaque(context.readPixels(), kSize, kSize), kSize, kSize);
    EXPECT_EQ(pixelAt(switched, underArm), magenta) << "now the body and its particles come last";
    EXPECT_EQ(pixelAt(switched, onBody), pixelAt(plainSwitched, onBody));

    EXPECT_EQ(pixelAt(drawAt(3.0f), empty), magenta) << "an unrecorded frame keeps the last one drawn";
    entity->setParticlesEnabled(false);
    EXPECT_EQ(pixelAt(drawAt(0.0f), empty), (Rgb{0, 0, 0}));
}

TEST_F(PosedMeshDrawing, LitDrawsNeedTheirProgramAndMaps)
{
    const Rgb plain = pixelAt(drawAt(0.0f), {-8, 4});
    normalMap = makePlainColourTexture(128, 128, 255, 255);
    whiteMap = makePlainWhiteTexture();
    renderShaderLightingMat& light = *entity->getLightingSettings();
    // A far light 60 degrees off the picture's normal lights it at half strength.
    light.lightPos[0] = 0.0f;
    light.lightPos[1] = 1e4f * std::sin(1.0471976f);
    light.lightPos[2] = 1e4f * std::cos(1.0471976f);
    light.specularColor[0] = light.specularColor[1] = light.specularColor[2] = 0.0f;
    light.ambientTextureFactor = 0.25f;

    struct Case {
        const char* what;
        bool lit, maps, normalProgram, mapsProgram, specular;
        float factor;
    };
    const Case cases[] = {
        {"not lit", false, false, true, true, true, 1.0f},
        {"lit without its program", true, false, false, true, true, 1.0f},
        {"normal mapped", true, false, true, true, true, 0.5f},
        {"maps without their program", true, true, true, false, true, 0.5f},
        {"maps without specular", true, true, true, true, false, 0.5f},
        {"fully mapped", true, true, true, true, true, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        light.lightingEnabled = c.lit;
        light.fullMapsEnabled = c.maps;
        light.normalTexture = normalMap.get();
        light.ambientTexture = whiteMap.get();
        light.specularTexture = c.specular ? normalMap.get() : nullptr;
        light.normalProgram = c.normalProgram ? manager->shaders->findProgram("Standard Program") : nullptr;
        light.fullProgram =
            c.mapsProgram ? manager->shaders->findProgram("Standard Ambient Program") : nullptr;
        const Rgb lit = pixelAt(drawAt(0.0f), {-8, 4});
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(lit[k], plain[k] * c.factor, 6) << k;
    }
}

TEST_F(PosedMeshDrawing, MirrorsOutliveTheEntityTheyCopied)
{
    const Frame before = drawAt(7.0f);
    // A mirror dropped before its entity leaves the entity's arrays and caches whole.
    auto* brief = new renderPoseMeshEntity(plainProgram, texture.get());
    brief->copyFrom(*entity);
    brief->setBorrowedBuffers(true);
    delete brief;
    expectSameWithinAPixel(drawAt(7.0f), before);

    auto* mirror = new renderPoseMeshEntity(plainProgram, nullptr);
    mirror->setLinearFiltering(false);
    mirror->copyFrom(*entity);
    mirror->setTexture(texture.get());
    mirror->setBorrowedBuffers(true);
    mirror->refreshLayerState();
    mirror->setGhostFrames(1, 0, 1);

    // The rig changes: the canvas drops its entity while the mirror lives on.
    manager->removeEntity(entity);
    entity = nullptr;
    manager->addEntity(mirror);
    expectSameWithinAPixel(drawAt(7.0f, mirror), before);
    EXPECT_TRUE(mirror->getBoneCacheManager()->isAllReady());
}
