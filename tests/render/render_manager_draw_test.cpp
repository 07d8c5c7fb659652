// Frames drawn by the render manager into an offscreen frame buffer, checked on pixels.
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "render_test_entities.h"
#include "scene/body_manager.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using tvk::test::captureReports;
using tvk::test::colourQuadEntity;
using tvk::test::takeReports;

namespace {

constexpr int kViewSize = 64;
// Each channel is fully on or off, so a wrong layer, clip or position shows up far outside the
// tolerance of expectColour().
const float kRed[4] = {1, 0, 0, 1}, kGreen[4] = {0, 1, 0, 1}, kBlue[4] = {0, 0, 1, 1}, kWhite[4] = {1, 1, 1, 1};

// Plain ints, so that differences between channels can go below zero.
struct DrawnRgba {
    int r, g, b, a;
};

// A canvas of 64 × 64 pixels whose camera shows world units as pixels.
class RenderManagerDraw : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        tvk::gl::setHostFramebuffer(context.framebuffer());
        captureReports();
        manager = std::make_unique<renderManager>(0, 0, 0, kViewSize, kViewSize, 0, 0, kViewSize, kViewSize, 0, 0, kViewSize, kViewSize);
        loadProgramSet(*manager, programRowCanvas);
        program = manager->shaders->findProgram("Base Texture Program");
        // A white texture leaves each quad's own colour as the one that shows.
        texture = makePlainWhiteTexture();
        // Collecting ends before the assertion, which may leave SetUp() early.
        takeReports();
        ASSERT_NE(program, nullptr);
    }
    void TearDown() override
    {
        captureReports();
        // The manager and its entities go before the texture, because the quads hold a bare
        // pointer to it.
        manager.reset();
        texture.reset();
        takeReports();
        tvk::gl::setHostFramebuffer(0);
    }

    colourQuadEntity* addQuad(float left, float bottom, float right, float top, const float rgba[4], int layer = 0)
    {
        // The manager takes the quad over. The returned pointer is for changing flags before the
        // next frame and must not be deleted.
        auto* quad = new colourQuadEntity(program, texture.get(), left, bottom, right, top, rgba, layer);
        manager->addEntity(quad);
        return quad;
    }
    // The target is bound and cleared here, ahead of the manager's own drawing, so an area no quad
    // covers keeps the given colour. Without bodies the camera gets no shake.
    void drawFrame(float r = 0, float g = 0, float b = 0, bodyManager* bodies = nullptr)
    {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::clearColorAndDepth(r, g, b, 1.0f);
        captureReports();
        manager->drawFrame(bodies, 0);
        takeReports();
        pixels = context.readPixels();
    }
    // (x, y) counted from the bottom left, as GL reads them.
    DrawnRgba at(int x, int y) const
    {
        // Rows are not flipped here, unlike canvas coordinates with y downwards: (0, 1) starts at
        // byte 256.
        const uint8_t* p = &pixels[(std::size_t(y) * kViewSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void expectColour(int x, int y, int r, int g, int b) const
    {
        const DrawnRgba p = at(x, y);
        // The three channel differences are added up before comparing, so the tolerance of 3
        // covers rounding in all of them together. Alpha is not checked.
        EXPECT_LE(std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b), 3)
            << "at (" << x << ", " << y << "): " << p.r << " " << p.g << " " << p.b;
    }

    tvk::test::OffscreenGLContext context{kViewSize, kViewSize};
    std::unique_ptr<renderManager> manager;
    shaderProgram* program = nullptr;
    std::unique_ptr<textureObject> texture;
    std::vector<uint8_t> pixels;
};

} // namespace

// Layer 1 goes under layer 0, which goes under layer 2, whatever the list order; within a
// layer the later entry covers the earlier; other tags never show.
TEST_F(RenderManagerDraw, LayersDrawInTheOrderOneZeroTwo)
{
    // Green comes later in the list but belongs to layer 1, so red must cover it. Blue shares
    // red's layer and comes later, so it wins in the upper half.
    addQuad(0, 0, 64, 64, kRed, 0);
    addQuad(0, 0, 64, 64, kGreen, 1);
    addQuad(0, 32, 64, 64, kBlue, 0);
    addQuad(0, 0, 16, 64, kWhite, 2);
    // Either of these two would turn the whole canvas white if its layer were drawn.
    addQuad(0, 0, 64, 64, kWhite, 3);
    addQuad(0, 0, 64, 64, kWhite, -1);
    drawFrame();
    expectColour(40, 10, 255, 0, 0);
    expectColour(40, 50, 0, 0, 255);
    expectColour(8, 10, 255, 255, 255);
    expectColour(8, 50, 255, 255, 255);
    EXPECT_EQ(manager->frameCounter, 1.0f);
}

TEST_F(RenderManagerDraw, ColoursArePremultipliedAndBlendedOver)
{
    const float halfWhite[4] = {1, 1, 1, 0.5f};
    // With zero alpha the premultiplied red is 0 as well, and the blue stays as it was. Red added
    // without that multiplication would give magenta.
    const float clear[4] = {1, 0, 0, 0};
    addQuad(0, 0, 32, 64, halfWhite);
    addQuad(32, 0, 64, 64, clear);
    drawFrame(0, 0, 1);
    // (0.5, 0.5, 0.5, 0.5) over blue: 0.5 + 0.5 × (0, 0, 1).
    expectColour(16, 32, 128, 128, 255);
    expectColour(48, 32, 0, 0, 255);
}

TEST_F(RenderManagerDraw, ScissorBoxesClipTheirEntitiesOnly)
{
    // Boxes are numbered in the order they are added, so this one is index 0 and the next is 1.
    manager->addScissorBox(b2Vec2(0, 0), b2Vec2(32, 32));
    manager->addScissorBox(b2Vec2(48, 48), b2Vec2(64, 64));
    addQuad(0, 0, 64, 64, kRed)->prepareProps.scissorIndex = 0;
    addQuad(0, 0, 64, 64, kGreen)->prepareProps.scissorIndex = 1;
    // Leaves its index at the default and comes after two clipped quads. It lies outside both
    // boxes, so it shows only if their clipping has been lifted again.
    addQuad(0, 40, 8, 48, kBlue);
    // An index left from boxes that are gone draws unclipped rather than reading past them.
    addQuad(60, 0, 64, 4, kWhite)->prepareProps.scissorIndex = 7;
    drawFrame();
    expectColour(10, 10, 255, 0, 0);
    expectColour(40, 10, 0, 0, 0);
    expectColour(56, 56, 0, 255, 0);
    expectColour(40, 56, 0, 0, 0);
    expectColour(4, 44, 0, 0, 255);
    expectColour(62, 2, 255, 255, 255);
    // The scissor test must not stay on, or it would clip whatever is drawn next into the same
    // context.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(RenderManagerDraw, TheCameraPlacesWorldEntitiesAndPixelEntitiesStay)
{
    addQuad(0, 0, 16, 16, kRed);
    colourQuadEntity* pinned = addQuad(48, 48, 64, 64, kGreen);
    // Without the world camera its coordinates are viewport pixels, so the green corner must stay
    // put through each camera change below.
    pinned->useWorldCamera = false;

    // The point is the centre of the view: it now covers −16 to 48, and the red quad moves to
    // pixels 16 to 32.
    manager->setCameraRect(b2Vec2(16, 16), 64, 64);
    drawFrame();
    expectColour(24, 24, 255, 0, 0);
    expectColour(40, 40, 0, 0, 0);
    expectColour(56, 56, 0, 255, 0);

    // Zoomed in twice: the quad fills the lower-left quarter of the canvas.
    manager->setCameraRect(b2Vec2(16, 16), 32, 32);
    drawFrame();
    expectColour(2, 2, 255, 0, 0);
    expectColour(30, 30, 255, 0, 0);
    expectColour(34, 34, 0, 0, 0);
    expectColour(56, 56, 0, 255, 0);

    // The body manager's shake shifts the world camera, and insets it on every side.
    bodyManager bodies(-512, -512, 512, 512, 0, -980, 5000);
    // The view starts at world x = 8, so the red quad, 16 wide, keeps only pixels 0 to 8: red at
    // 6, background at 10.
    bodies.shakeOffset = b2Vec2(8, 0);
    // Returns to the view of 0 to 64, so that the shake is measured without the earlier zoom.
    manager->resetCameraView();
    drawFrame(0, 0, 0, &bodies);
    expectColour(6, 8, 255, 0, 0);
    expectColour(10, 8, 0, 0, 0);
    // The offset is cleared so that the next frame shows the zoom alone.
    bodies.shakeOffset = b2Vec2(0, 0);
    bodies.shakeZoom = 8;
    drawFrame(0, 0, 0, &bodies);
    // The view 8..56 maps world 16 to pixel (16 − 8) × 64 / 48 ≈ 10.7.
    expectColour(9, 9, 255, 0, 0);
    expectColour(12, 12, 0, 0, 0);
    expectColour(56, 56, 0, 255, 0);
}

namespace {
// On its first update adds a green entity that waits for the next frame.
class spawningEntity : public tvk::test::colourQuadEntity {
public:
    using colourQuadEntity::colourQuadEntity;
    void update(renderManager* owner) override
    {
        // The flag limits this to one new entity; otherwise each frame would add another. The call
        // comes from inside the frame, while the manager is updating its entities.
        if (!spawned)
            owner->addEntity(new colourQuadEntity(program, texture, 32, 0, 64, 64, kGreen), true);
        spawned = true;
        colourQuadEntity::update(owner);
    }
    bool spawned = false;
};
} // namespace

TEST_F(RenderManagerDraw, EntitiesAddedDuringAFrameShowFromTheNextOne)
{
    manager->addEntity(new spawningEntity(program, texture.get(), 0, 0, 32, 64, kRed));
    drawFrame();
    expectColour(16, 32, 255, 0, 0);
    expectColour(48, 32, 0, 0, 0);
    // The new entity is already in the list after the first frame although it has not been drawn
    // yet.
    EXPECT_EQ(manager->entities.size(), 2u);
    drawFrame();
    expectColour(48, 32, 0, 255, 0);
}

TEST_F(RenderManagerDraw, OwnViewportsAreUndoneForTheEntitiesAfter)
{
    colourQuadEntity* inset = addQuad(0, 0, 64, 64, kRed);
    // The whole 64-unit view is squeezed into this 16 × 16 viewport, so the quad ends up as a
    // small square in the corner instead of filling the canvas.
    inset->useOwnViewport = true;
    inset->ownViewport[0] = b2Vec2(0, 0);
    inset->ownViewport[1] = b2Vec2(16, 16);
    addQuad(0, 40, 8, 48, kGreen);
    manager->setViewportOffset(b2Vec2(8, 0));
    drawFrame();
    expectColour(8, 8, 255, 0, 0);
    // Black here also shows that the offset set above does not move the entity's own viewport;
    // shifted by 8 it would reach pixel 24.
    expectColour(20, 20, 0, 0, 0);
    // The pass's viewport, offset included, is back for the green quad.
    expectColour(12, 44, 0, 255, 0);
    // World x from 0 to 8 lands on pixels 8 to 16 with the offset, so the first 8 columns stay
    // empty.
    expectColour(4, 44, 0, 0, 0);
}

TEST_F(RenderManagerDraw, OffscreenTargetsAreMadeCompositedAndFreed)
{
    captureReports();
    manager->createOffscreenBuffers();
    manager->setUseLowQualityRender(true);
    // The repeated call must create nothing: the expected text below has just one low-quality
    // line.
    manager->setUseLowQualityRender(true);
    EXPECT_EQ(takeReports(),
              "renderManager::createOffscreenBuffers() - Created offscreen frame buffer 0.\n"
              "renderManager::createOffscreenBuffers() - Created offscreen frame buffer 1.\n"
              "renderManager::setUseLowQualityRender() - Created offscreen low-quality frame buffer.\n");
    EXPECT_EQ(manager->offscreenCount, 2);
    EXPECT_EQ(manager->lowQualityWidth, 512);
    EXPECT_EQ(manager->lowQualityHeight, 384);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Creating the targets binds other framebuffers, so the host's must be bound again afterwards.
    EXPECT_EQ(GLuint(bound), context.framebuffer());

    // Draw something into target 0, then lay it over the canvas.
    glBindFramebuffer(GL_FRAMEBUFFER, manager->offscreenFramebuffers[0]);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    tvk::gl::bindHostFramebuffer();
    // The canvas is cleared to black, so the green found later can only come from the target.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    captureReports();
    manager->shaders->buildAllPrograms();
    takeReports();
    // This quad is never added to the manager, so its manager pointer is set by hand. It only
    // serves as the argument to compositeOffscreen(), and its red must not appear.
    colourQuadEntity probe(program, texture.get(), 0, 0, 1, 1, kRed);
    probe.manager = manager.get();
    manager->compositeOffscreen(&probe, true);
    pixels = context.readPixels();
    expectColour(32, 32, 0, 255, 0);
    // A point near the corner shows that the target covers the whole canvas and not just its
    // middle.
    expectColour(1, 62, 0, 255, 0);

    // The GL names are copied because the manager is gone when they are checked.
    const unsigned texture0 = manager->offscreenTextures[0], lowQuality = manager->lowQualityFramebuffer;
    captureReports();
    manager.reset();
    EXPECT_EQ(takeReports(), "renderManager::~renderManager() - Freeing offscreen buffers.\n"
                             "renderManager::~renderManager() - Freeing low quality buffers.\n");
    // GL answers false for a deleted name. The query needs the context, which outlives the
    // manager.
    EXPECT_FALSE(glIsTexture(texture0));
    EXPECT_FALSE(glIsFramebuffer(lowQuality));
}

TEST_F(RenderManagerDraw, EachEntityGetsTheMatrixItsFlagsAskFor)
{
    colourQuadEntity* world = addQuad(0, 0, 1, 1, kRed);
    // Layer 5 is not drawn, yet its entities still get their matrices during the frame.
    colourQuadEntity* perspective = addQuad(0, 0, 1, 1, kRed, 5);
    perspective->usePerspective = true;
    colourQuadEntity* screen = addQuad(0, 0, 1, 1, kRed, 5);
    screen->useWorldCamera = false;
    // Both flags are set on purpose: being outside the world camera wins over asking for
    // perspective.
    screen->usePerspective = true;
    colourQuadEntity* own = addQuad(0, 0, 1, 1, kRed, 5);
    own->keepOwnMatrix = true;
    // A marker value that any recalculation of the matrix would overwrite.
    own->mvpMatrix[3][0] = 42.0f;
    manager->setCameraRect(b2Vec2(10, 20), 64, 64);
    drawFrame();

    // A byte comparison: the entity must hold exactly the manager's matrix.
    EXPECT_EQ(0, std::memcmp(world->mvpMatrix, manager->cameraMatrix, sizeof(world->mvpMatrix)));
    EXPECT_EQ(0, std::memcmp(perspective->mvpMatrix, manager->perspectiveMatrix, sizeof(world->mvpMatrix)));
    // Viewport pixels: (64, 64) lands on the top-right corner of clip space.
    EXPECT_FLOAT_EQ(64.0f * screen->mvpMatrix[0][0] + screen->mvpMatrix[3][0], 1.0f);
    // The translation sits in the last row of the array, as GL stores it. Scaling 64 pixels by 2 /
    // 64 and moving by −1 gives 1.
    EXPECT_FLOAT_EQ(64.0f * screen->mvpMatrix[1][1] + screen->mvpMatrix[3][1], 1.0f);
    EXPECT_EQ(own->mvpMatrix[3][0], 42.0f);
    // The perspective looks down at the camera's centre with a 4/3 aspect.
    EXPECT_FLOAT_EQ(manager->perspectiveMatrix[1][1] / manager->perspectiveMatrix[0][0], 4.0f / 3.0f);
    // The camera's centre, x = 10, has to project to the middle of clip space, 0. The 4/3 above
    // holds although this canvas is square.
    EXPECT_NEAR(10.0f * manager->perspectiveMatrix[0][0] + manager->perspectiveMatrix[3][0], 0.0f, 1e-4f);
}
