/*
 * Bakes particles into a clip by hand, saves the project, reopens it from disk and checks the
 * pixels the rig canvas draws. The helpers measure the regions at rest, write a green texture,
 * build particle snapshots and compare colours. The test places each region's particle over the
 * other region, so one grabbed frame shows both layering cases. Order matters: the cache and
 * document are saved before another project replaces them, and pixels are read only once the
 * reloaded cache has frames.
 */
#include "app/canvas/rig_render_view.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "particles/particles_manager.h"
#include "particles/particles_solver.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/test_paths.h"
#include "window_project_fixture.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace engine_state = tvk::engine_state;
using tvk::test::answerNextFileDialog;
using tvk::test::WindowProject;

struct regionSpot {
    int tagId;
    glm::vec2 middle;
    float height;
};

// Each region of the rig, its middle and height as laid out at rest.
std::vector<regionSpot> restRegions()
{
    std::vector<regionSpot> spots;
    for (meshTriPackage* package : engine_state::getGlobalBoneComposition()->getTriPackages()) {
        // The bounds start inverted, so the first point sets both: points (1,2) and (3,8) give low
        // (1,2), high (3,8), hence middle (2,5) and height 6. A package without points would keep
        // the inverted bounds and get a negative height.
        glm::vec2 low(1e9f), high(-1e9f);
        for (const glm::vec2& p : package->getTriPts()) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        spots.push_back({package->getTagId(), 0.5f * (low + high), high.y - low.y});
    }
    return spots;
}

// The project's second texture: one flat green, a colour the picture lacks.
void writeGreenAtlas(const std::string& folder)
{
    // 4 by 4 pixels of four bytes each; red and blue keep this zero fill, and the loop raises only
    // green and alpha.
    std::vector<unsigned char> pixels(4 * 4 * 4, 0);
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
        pixels[p + 1] = 255;
        pixels[p + 3] = 255;
    }
    // A failed ASSERT_TRUE returns from the function it stands in, which is why this helper
    // returns void.
    ASSERT_TRUE(saveAppleImage(folder + "/atlas.png", pixels.data(), 4, 4, false));
    writeStringToFile(folder + "/atlas.json", R"({"width":4,"height":4,"MemberList":[]})");
}

ParticleEngine::ParticleSnapshot square(int region, glm::vec2 at, float half)
{
    ParticleEngine::ParticleSnapshot s;
    s.regionIdx = region;
    s.position = glm::vec3(at, 0.0f);
    s.size = {half, half};
    s.uvRect = {0.0f, 0.0f, 1.0f, 1.0f};
    return s;
}

// Allows 8 steps per channel and ignores alpha: (8, 247, 0) counts as pure green, (9, 255, 0) does
// not.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

std::string show(const QColor& c)
{
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

} // namespace

// A project whose clip has a baked particle cache, opened from the File menu: switching to the
// Animate page reads the cache, and the rig canvas draws each region's particles right after
// that region, so a later region covers an earlier one's particles and not the other way round.
TEST_F(WindowProject, OpenedParticleCachesAreDrawnOnTheRigCanvasInTheirRegionsLayers)
{
    const std::string project = path("sparks.tvkProj");
    ASSERT_TRUE(window->createProjectFromPath(project, writeBarsImage()));
    buildRig();
    writeGreenAtlas(project);

    // The two bars swap particles: each region's particle sits in the middle of the other
    // region; a third lies in empty space left of both.
    const std::vector<regionSpot> regions = restRegions();
    ASSERT_EQ(regions.size(), 2u);
    // Taken from the shorter region so that a particle leaves part of either region bare. With
    // both heights 10 this is 2, while the bare colour is sampled 3.5 above the middle, still
    // inside the region's top at 5.
    const float half = 0.2f * std::min(regions[0].height, regions[1].height);
    const glm::vec2 empty = regions[0].middle - glm::vec2(1.7f * regions[0].height, 0.0f);
    auto solver = std::make_shared<ParticleEngine::ParticlesSolver>();
    engine_state::getParticlesManager()->addObject(solver);
    const int32_t solverId = solver->m_obj_id;
    // A reference into the solver, which the local shared pointer keeps alive after the project is
    // replaced; its frame count is compared with the reloaded cache later.
    ParticleEngine::ParticleCache& baked = solver->getParticleCache();
    const auto [first, last] = engine_state::getGlobalTimeRange();
    // Both ends of the range are baked: 0 to 5 makes six entries.
    for (int32_t frame = first; frame <= last; ++frame) {
        const int one = regions[0].tagId, two = regions[1].tagId;
        // The order within the list matters: the particle in empty space is second, and the
        // reloaded list is checked at index 1.
        baked.frames[frame][one] = {square(one, regions[1].middle, half), square(one, empty, half)};
        baked.frames[frame][two] = {square(two, regions[0].middle, half)};
    }
    engine_state::saveParticlesCache();
    ASSERT_TRUE(fileExists(project + "/particles_meta.json"));
    choose("saveDocItem");
    ASSERT_FALSE(engine_state::getProjectChanged());

    // Another project, then this one again from disk.
    ASSERT_TRUE(window->createProjectFromPath(path("other.tvkProj"), ""));
    // The answer is set up before the menu choice, because the dialog opens during it.
    answerNextFileDialog(QString::fromStdString(project));
    choose("openDocItem");
    ASSERT_EQ(engine_state::getProjectPath(), project);
    auto reread = std::dynamic_pointer_cast<ParticleEngine::ParticlesSolver>(
        engine_state::getParticlesManager()->findObjectById(solverId));
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->getParticleCache().frames.empty()) << "the cache waits for the Animate page";

    resizeWindow(1200, 760);
    choose("animateItem");
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return engine_state::getMainMode() == engine_state::MAIN_MODE_FULL_BODY; }));
    waitForRigCanvasIdle();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return !reread->getParticleCache().frames.empty(); }))
        << "the mode switch asks the canvas to read the clip's particle cache";
    const auto& loaded = reread->getParticleCache().frames;
    ASSERT_EQ(loaded.size(), baked.frames.size());
    const std::vector<ParticleEngine::ParticleSnapshot>& middle = loaded.at(first).at(regions[0].tagId);
    ASSERT_EQ(middle.size(), 2u);
    // Exact equality: the position must survive the trip through the file without rounding.
    EXPECT_EQ(glm::vec2(middle[1].position), empty);

    RigRenderView* canvas = window->getRigRenderView();
    canvas->showFrameInfoRender(false);
    const std::vector<meshRenderRegion*>& drawn =
        canvas->getPoseAnimRender()->getRenderCompositions().front()->getRegions();
    ASSERT_EQ(drawn.size(), 2u);
    // The region drawn second covers the first one's particle in its middle.
    const bool firstDrawnFirst = drawn.front()->getTagId() == regions[0].tagId;
    const regionSpot& under = firstDrawnFirst ? regions[0] : regions[1];
    const regionSpot& over = firstDrawnFirst ? regions[1] : regions[0];
    // Maps a world point to a pixel through the camera's rectangle. World y points up and image
    // rows run down, hence the flip: with the camera at (0,0), 10 wide and 5 high, and a 1000 by
    // 500 frame, (2.5, 1.25) lands on pixel (750, 125).
    const auto pixelAt = [&](const QImage& frame, glm::vec2 world) {
        const b2Vec2 centre = canvas->getCameraPos();
        const float w = canvas->getCameraWidth(), h = canvas->getCameraHeight();
        const double x = (world.x - (centre.x - w / 2)) / w * frame.width();
        const double y = (1.0 - (world.y - (centre.y - h / 2)) / h) * frame.height();
        return frame.pixelColor(int(x), int(y));
    };
    const QColor green(0, 255, 0), red(255, 0, 0), blue(0, 0, 255);
    QImage frame;
    // Each try grabs a new frame, and the one that passes is kept for all the checks below, so
    // they judge the same picture.
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        frame = canvas->grabFramebuffer();
        return near(pixelAt(frame, empty), green);
    })) << "the particle in empty space is drawn: "
        << show(pixelAt(frame, empty));
    ASSERT_TRUE(frame.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_particles.png").string())));
    const QColor underColour = pixelAt(frame, under.middle + glm::vec2(0.0f, 0.35f * under.height));
    const QColor overColour = pixelAt(frame, over.middle + glm::vec2(0.0f, 0.35f * over.height));
    // Either bar may be the one drawn first, so both colours are accepted.
    EXPECT_TRUE(near(underColour, red) || near(underColour, blue)) << show(underColour);
    EXPECT_TRUE(near(pixelAt(frame, under.middle), green))
        << "the later region's particle over the earlier region: " << show(pixelAt(frame, under.middle));
    // The region is compared with its own bare colour, so a particle showing through its middle
    // would fail the check.
    EXPECT_TRUE(near(pixelAt(frame, over.middle), overColour))
        << "the earlier region's particle under the later region: " << show(pixelAt(frame, over.middle));
}
