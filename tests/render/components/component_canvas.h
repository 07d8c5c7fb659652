#pragma once

// An offscreen canvas for editing components: a 320 × 200 view whose camera shows 20 × 12.5
// world units around the origin inside a default view a hundred times as wide (zoom ratio
// 0.01, marker unit 0.2), with the canvas programs, the "ui" group and the scene container.
#include "render/basic_game.h"
#include "render/gl_host.h"
#include "render/program_set.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/screenshot.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tvk::test {

class componentCanvas : public testing::Test {
protected:
    static constexpr int kWidth = 320, kHeight = 200;
    static constexpr float kViewWidth = 20.0f, kViewHeight = 12.5f;

    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        useBuiltResources();
        gl::setHostFramebuffer(context.framebuffer());
        tvk::test::captureReports();
        const float w = kViewWidth / 2, h = kViewHeight / 2;
        manager = std::make_unique<renderManager>(0, 0, 0, kWidth, kHeight, -w, -h, w, h, -100 * w, -100 * h,
                                                  100 * w, 100 * h);
        loadProgramSet(*manager, programRowRig);
        tvk::test::takeReports();
        textures = std::make_unique<textureManager>();
        game = std::make_unique<localGame>(manager.get(), nullptr, textures.get(), nullptr);
        game->setShaderPrograms({.plain = manager->shaders->findProgram("Base Texture Program")});
        ASSERT_NE(game->getPlainProgram(), nullptr);
    }
    void TearDown() override
    {
        tvk::test::captureReports();
        game.reset();
        manager.reset();
        textures.reset();
        tvk::test::takeReports();
        gl::setHostFramebuffer(0);
    }

    // Shows width × height world units around the centre (markers follow the zoom).
    void setCamera(float centreX, float centreY, float width, float height)
    {
        manager->setCameraRect(b2Vec2(centreX, centreY), width, height);
    }

    // One canvas frame, as the rig canvas draws it: the "ui" group, the render manager, then
    // its sweep of the entities marked for removal.
    void frame()
    {
        game->update();
        gl::bindHostFramebuffer();
        gl::clearColorAndDepth(0.25f, 0.25f, 0.3f, 1.0f);
        tvk::test::captureReports();
        manager->drawFrame(nullptr, 0);
        tvk::test::takeReports();
        pixels = context.readPixels();
        manager->removeMarkedEntities();
    }
    // The pixel under a world point.
    const uint8_t* pixelAt(float x, float y) const
    {
        const float* v = manager->cameraView;
        const int px = std::clamp(int((x - v[0]) / (v[2] - v[0]) * kWidth), 0, kWidth - 1);
        const int py = std::clamp(int((y - v[1]) / (v[3] - v[1]) * kHeight), 0, kHeight - 1);
        return &pixels[(std::size_t(py) * kWidth + std::size_t(px)) * 4];
    }
    bool differsFromBackground(float x, float y) const
    {
        const uint8_t* p = pixelAt(x, y);
        return std::abs(p[0] - 64) + std::abs(p[1] - 64) + std::abs(p[2] - 77) > 24;
    }
    void shot(const std::string& name) const
    {
        saveScreenshot(name, topDownOpaque(pixels, kWidth, kHeight), kWidth, kHeight);
    }
    bool inManager(const renderBasicEntity* entity) const { return manager->containsEntity(entity); }

    OffscreenGLContext context{kWidth, kHeight};
    std::unique_ptr<renderManager> manager;
    std::unique_ptr<textureManager> textures;
    // Deleted first: the components mark their entities before the manager goes.
    std::unique_ptr<localGame> game;
    std::vector<uint8_t> pixels;
};

} // namespace tvk::test
