// The rig canvas with a real project: the fixture project of two clips (tests/data/formats/
// project) opened in the main window, its "walk" clip baked in the background and played,
// each drawn frame checked against what the bake stored; edits baking once; modes, region
// display and onion skins on the character.
#include "app/animate/playback_view.h"
#include "app/canvas/rig_render_view.h"
#include "app/shell/app_delegate.h"
#include "app/shell/main_window_controller.h"
#include "app_test_support.h"
#include "document/engine_values.h"
#include "document/item_visibility.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_cache_managers.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "model/mesh_tri_package.h"
#include "model/skin_swap_collection.h"
#include "motors/deform/mesh_warp_motor_manager.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/mesh_bones_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"
#include "motors/framework/mesh_deform_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/qt/main_queue_pump.h"
#include "render/preview_draw.h"
#include "render/render_pose_mesh_entity.h"
#include "rig_canvas_fixture.h"
#include "state/engine_state.h"
#include "support/event_wait.h"
#include "support/global_queue_hold.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
namespace engine_state = tvk::engine_state;

namespace {

// The fixture picture's orange (0xcc6633) covers more than half of the pixel over the grey
// canvas: the picture is filtered, so its edges blend over a few pixels, and half coverage is
// where its texels end.
bool isCharacterPixel(const QColor& c)
{
    return c.red() - c.blue() > (0xcc - 0x33) / 2;
}

// Counts the notifications of the recompute while it lives.
struct recomputeLog {
    recomputeLog()
    {
        for (const char* name : {MAIN_NOTIFY_ANIM_START_PLAYING, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE,
                                 MAIN_NOTIFY_ANIM_END_PLAYING, MAIN_NOTIFY_FRAME_CHANGE})
            tvk::NotificationCenter::defaultCenter().addObserver(
                this, [this](const tvk::Notification& n) { ++counts[n.name]; }, name);
    }
    ~recomputeLog() { tvk::NotificationCenter::defaultCenter().removeObserver(this); }
    std::map<std::string, int> counts;
};

class RigCanvasCharacter : public tvk::test::rigCanvasScaledProject {
protected:
    // The angle of a bone at the frame, as baked, in degrees.
    float bakedAngle(const std::string& bone, float frame) const
    {
        const auto [start, end] = character()->getBoneCacheManager()->interpolateBoneAtTime(bone, frame);
        return std::atan2(end.y - start.y, end.x - start.x) * 180.0f / float(M_PI);
    }

    // Shows the frame, then moves the camera so that the character's poses over the frames
    // all fit the view.
    void frameCameraOnFrames(int first, int last)
    {
        b2Vec2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (int f = first; f <= last; ++f) {
            showFrame(f);
            const auto [l, h] = character()->getPointsBounds();
            low = b2Min(low, b2Vec2(l.x, l.y));
            high = b2Max(high, b2Vec2(h.x, h.y));
        }
        canvas->frameCameraOn(low, high);
    }


    // The drawn picture shows the character's picture where its triangles, posed from the
    // caches at the frame, carry it: sampled every few pixels, the two agree but for a thin
    // border.
    void expectDrawnAsBaked(const QImage& image, float frame)
    {
        ASSERT_FLOAT_EQ(character()->getRenderTime(), frame);
        const QImage picture(QString::fromStdString((folder / "character.png").string()));
        ASSERT_FALSE(picture.isNull());
        const float* uvs = character()->getUVs();
        const float* posed = character()->getPosedPoints();
        const uint32_t* indices = character()->getIndices();
        std::vector<QPointF> corners;
        for (int p = 0; p < character()->getPointCount(); ++p)
            corners.push_back(toScreen(glm::vec2(posed[3 * p], posed[3 * p + 1])));
        // Whether the picture shows at the point: its texel under the triangle there is opaque.
        const auto covered = [&](QPointF at) {
            for (int t = 0; t + 2 < character()->getIndexCount(); t += 3) {
                const uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
                const QPointF a = corners[i[0]], b = corners[i[1]], c = corners[i[2]];
                const double area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
                if (std::abs(area) < 1e-9) continue;
                const double w1 = ((at.x() - a.x()) * (c.y() - a.y()) - (at.y() - a.y()) * (c.x() - a.x())) / area;
                const double w2 = ((b.x() - a.x()) * (at.y() - a.y()) - (b.y() - a.y()) * (at.x() - a.x())) / area;
                const double w0 = 1.0 - w1 - w2;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const double u = w0 * uvs[2 * i[0]] + w1 * uvs[2 * i[1]] + w2 * uvs[2 * i[2]];
                const double v = w0 * uvs[2 * i[0] + 1] + w1 * uvs[2 * i[1] + 1] + w2 * uvs[2 * i[2] + 1];
                const int px = std::clamp(int(u * picture.width()), 0, picture.width() - 1);
                const int py = std::clamp(int(v * picture.height()), 0, picture.height() - 1);
                return qAlpha(picture.pixel(px, py)) > 128;
            }
            return false;
        };
        int inside = 0, disagree = 0;
        for (int y = 2; y < image.height(); y += 5)
            for (int x = 2; x < image.width(); x += 5) {
                const bool expected = covered(QPointF(x + 0.5, y + 0.5));
                inside += expected;
                disagree += expected != isCharacterPixel(image.pixelColor(x, y));
            }
        EXPECT_GT(inside, 200) << "frame " << frame << ": the character is in view";
        EXPECT_LT(disagree, inside / 10 + 5) << "frame " << frame;
    }

};

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += isCharacterPixel(a.pixelColor(x, y)) != isCharacterPixel(b.pixelColor(x, y));
    return count;
}

int changedPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            count += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30;
        }
    return count;
}

} // namespace

TEST_F(RigCanvasCharacter, TheProjectPlaysItsClipAsTheBakeSays)
{
    start();
    ASSERT_EQ(engine_state::getActiveClipName(), "walk");
    const auto [first, last] = engine_state::getGlobalTimeRange();
    ASSERT_LT(first, last);
    EXPECT_TRUE(character()->getBoneCacheManager()->isAllReady());
    EXPECT_FALSE(canvas->getCullBackFaces()) << "the arm's flap may turn triangles over";

    // Early frames: later ones carry the body far from where it stands.
    const int middle = first + 3;
    frameCameraOnFrames(first, middle);
    const QImage atStart = showFrame(first);
    ASSERT_TRUE(
        atStart.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_walk_first.png").string())));
    expectDrawnAsBaked(atStart, float(first));

    // Each frame's time of playback moves one frame on, on the clock playback reads.
    double seconds = 0.0;
    canvas->setPlaybackClock([&] { return seconds; });
    const auto playOneFrame = [&] {
        // A hair more than a frame's time: the sum of steps never falls short of a frame.
        seconds += 1.0001 / 60.0;
        return drawFrame();
    };
    recomputeLog log;
    canvas->setShouldRepeatPlayback(true);
    canvas->setShouldPlayback(true);
    QImage played;
    for (int f = first + 1; f <= middle; ++f)
        played = playOneFrame();
    EXPECT_EQ(engine_state::getCurrentTime(), middle);
    EXPECT_EQ(log.counts[MAIN_NOTIFY_FRAME_CHANGE], middle - first);
    ASSERT_TRUE(
        played.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_walk_middle.png").string())));
    expectDrawnAsBaked(played, float(middle));
    EXPECT_GT(differingPixels(atStart, played), 50) << "the character moved";
    EXPECT_NEAR(bakedAngle("root", float(middle)) - bakedAngle("root", float(first)), 7.5f, 1.0f)
        << "as its motor's keys say: 15 degrees by frame 6";

    // With repeat, the frame after the last is the first; without, playback stays at the end.
    for (int f = middle + 1; f <= last + 1; ++f)
        playOneFrame();
    EXPECT_EQ(engine_state::getCurrentTime(), first);
    canvas->setShouldRepeatPlayback(false);
    for (int f = first; f <= last + 3; ++f)
        playOneFrame();
    EXPECT_EQ(engine_state::getCurrentTime(), last);
    const int changes = log.counts[MAIN_NOTIFY_FRAME_CHANGE];
    drawFrame();
    EXPECT_EQ(log.counts[MAIN_NOTIFY_FRAME_CHANGE], changes + 1) << "posted on every drawn frame at the end";
    canvas->setShouldPlayback(false);
}

TEST_F(RigCanvasCharacter, AnEditBakesOnceWithItsThreeNotifications)
{
    start();
    showFrame(2);
    const glm::vec2 bodyBefore = posedRegionMiddle("body");

    // The body's motor turns it 30 degrees at frame 2 instead of 5.
    meshBonesMotor* sway = engine_state::getGlobalBonesMotorManager()->findMotorByName("sway");
    ASSERT_NE(sway, nullptr);
    auto* angle = dynamic_cast<bezierPathSplineInterpolator*>(sway->getInterpolator("angle"));
    ASSERT_NE(angle, nullptr);
    angle->setKey(2.0f, 30.0f);

    recomputeLog log;
    canvas->setRecomputeCache(true);
    drawUntilBaked();
    EXPECT_EQ(log.counts[MAIN_NOTIFY_ANIM_START_PLAYING], 1);
    EXPECT_EQ(log.counts[MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE], 1);
    EXPECT_EQ(log.counts[MAIN_NOTIFY_ANIM_END_PLAYING], 1);
    EXPECT_NEAR(bakedAngle("root", 2.0f), 30.0f, 1.0f);
    frameCameraOnFrames(2, 2);
    // The bones draw over the character; close up they would cover it.
    canvas->showBoneRenders(false);
    const QImage after = showFrame(2);
    ASSERT_TRUE(after.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_edited.png").string())));
    expectDrawnAsBaked(after, 2.0f);
    EXPECT_GT(glm::distance(posedRegionMiddle("body"), bodyBefore), 1.0f) << "the body turned further";

    // An observer of the notifications may ask for another bake: no deadlock, and it runs.
    int observer = 0;
    bool asked = false;
    tvk::NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&](const tvk::Notification&) {
            if (asked) return;
            asked = true;
            canvas->setRecomputeCache(true);
            canvas->setRunBlockRecomputeCache(true);
        },
        MAIN_NOTIFY_ANIM_END_PLAYING);
    canvas->setRunBlockRecomputeCache(true);
    drawUntilBaked();
    drawUntilBaked();
    tvk::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_TRUE(asked);
    EXPECT_EQ(log.counts[MAIN_NOTIFY_ANIM_START_PLAYING], 3) << "both requests of one frame bake once";
    EXPECT_EQ(log.counts[MAIN_NOTIFY_ANIM_END_PLAYING], 3);
}

// A long clip bakes in the background: the window goes on drawing and shows the progress. The
// bake is held from starting while the window is watched, so what is seen does not depend on
// how fast the build bakes.
TEST_F(RigCanvasCharacter, ALongBakeLeavesTheWindowDrawingAndShowsItsProgress)
{
    start();
    canvas->startDrawing(RigRenderView::kDisplayTimerMs);
    engine_state::setGlobalTimeRange(0, 60000);
    // The first bake's last progress, still queued, is not this bake's.
    QCoreApplication::processEvents();

    std::vector<float> progress;
    QObject::connect(canvas, &RigRenderView::progressValueChanged, [&](float value) { progress.push_back(value); });
    recomputeLog log;
    {
        tvk::test::globalQueueHold hold;
        ASSERT_TRUE(hold.everyWorkerTaken());
        canvas->setRecomputeCache(true);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return canvas->isRecomputing(); }));
        const int frames = canvas->paintedFrames();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return canvas->paintedFrames() > frames + 3 && window->getProgressIndicatorShown();
        })) << canvas->paintedFrames() - frames << " frames while baking";
        EXPECT_TRUE(canvas->isRecomputing());
        EXPECT_FALSE(canvas->getPreviewRender()->enabled) << "the preview inset poses the bones the bake poses";
        window->grab().save(QString::fromStdString(tvk::test::screenshotPath("main_window_baking.png").string()));
    }
    bool previewWhileBaking = false;
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        previewWhileBaking = previewWhileBaking || (canvas->isRecomputing() && canvas->getPreviewRender()->enabled);
        return !canvas->isRecomputing();
    }));
    // The bake's last progress and its end reach the window through the event loop.
    tvk::test::runQueued();
    EXPECT_FALSE(previewWhileBaking);
    EXPECT_FALSE(window->getProgressIndicatorShown());
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0.0f) << "shown from the bake's start";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << testing::PrintToString(progress);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_FLOAT_EQ(window->getProgressValue(), 1.0f);
    EXPECT_EQ(log.counts[MAIN_NOTIFY_ANIM_END_PLAYING], 1);
    EXPECT_TRUE(character()->getBoneCacheManager()->isAllReady());
}

// Modes change what the canvas shows; the edit modes come only with their set-up.
TEST_F(RigCanvasCharacter, ModesShowTheirPartsAndCaptions)
{
    start();
    struct modeCase {
        int32_t mode;
        bool bones, paths, fields;
        const char* caption;
    };
    const modeCase cases[] = {
        {100, true, false, false, "Bone Mode"},   {102, false, false, false, "Region Mode"},
        {103, false, true, false, "Path Mode"},   {108, false, false, true, "Force Field Mode"},
        {105, false, false, false, "Guide Mode"}, {106, false, false, false, "Mesh Warp Mode"},
        {100, true, false, false, "Bone Mode"},   {105, true, false, false, "Guide Mode"},
        {110, true, false, false, "Bone Record Mode"},
    };
    for (const modeCase& c : cases) {
        ASSERT_TRUE(canvas->setRigMode(c.mode)) << c.mode;
        EXPECT_EQ(canvas->getRigMode(), c.mode);
        EXPECT_EQ(canvas->getBoneRendersShown(), c.bones) << c.mode;
        EXPECT_EQ(canvas->getPathRendersShown(), c.paths) << c.mode;
        EXPECT_EQ(canvas->getForceFieldRendersShown(), c.fields) << c.mode;
        EXPECT_EQ(canvas->getModeCaption(), c.caption);
    }
    engine_state::getSkinSwapCollection()->enabled = true;
    canvas->setRigMode(108);
    EXPECT_EQ(canvas->getModeCaption(), "Force Field Mode -Skin On");
    engine_state::getSkinSwapCollection()->enabled = false;

    // Edit modes: each switch lands back in its plain mode, whatever came before; 101 cannot
    // be set without a motor to edit, 104 and 107 are entered through their switches.
    recomputeLog log;
    int switches = 0;
    int observer = 0;
    for (const char* name : {MAIN_NOTIFY_RIG_DEFORM_MODE_SWITCH, MAIN_NOTIFY_RIG_PATH_MODE_SWITCH,
                             MAIN_NOTIFY_RIG_WARP_MODE_SWITCH, MAIN_NOTIFY_RIG_MODE_SWITCH})
        tvk::NotificationCenter::defaultCenter().addObserver(&observer, [&](const tvk::Notification&) { ++switches; },
                                                             name);
    canvas->setRigMode(100);
    EXPECT_FALSE(canvas->setRigMode(101));
    EXPECT_EQ(canvas->getRigMode(), 100);
    // Deform editing works on the selected region: without one nothing changes.
    engine_state::getSelectedRegions().clear();
    canvas->switchToDeformEditRender(true, "meshDeformFlapMotor");
    EXPECT_EQ(canvas->getRigMode(), 100);
    EXPECT_TRUE(character()->visible);
    engine_state::getSelectedRegions().push_back(character()->getRenderCompositions().front()->getRegions().front());
    canvas->switchToDeformEditRender(true, "meshDeformFlapMotor");
    EXPECT_EQ(canvas->getRigMode(), 101);
    EXPECT_FALSE(character()->visible);
    canvas->switchToDeformEditRender(false, "");
    EXPECT_EQ(canvas->getRigMode(), 102);
    EXPECT_TRUE(character()->visible);

    ASSERT_TRUE(canvas->setRigMode(104));
    EXPECT_EQ(canvas->getRigMode(), 104);
    EXPECT_FALSE(canvas->getBoneRendersShown());
    canvas->switchToPathEditRender(false);
    EXPECT_EQ(canvas->getRigMode(), 103);

    // Warp editing works on the selected warp: without one nothing changes.
    engine_state::setSelectedWarpMotor(nullptr);
    canvas->switchToWarpEditRender(true);
    EXPECT_EQ(canvas->getRigMode(), 103);
    canvas->addWarp();
    engine_state::setSelectedWarpMotor(engine_state::getWarpMotorManager()->getMotors().back());
    engine_state::setCurrentTime(7);
    ASSERT_TRUE(canvas->setRigMode(107));
    EXPECT_EQ(canvas->getRigMode(), 107);
    tvk::test::runQueued();
    EXPECT_EQ(engine_state::getCurrentTime(), engine_state::getGlobalTimeRange().first) << "warps are edited from the first frame";
    canvas->switchToWarpEditRender(false);
    EXPECT_EQ(canvas->getRigMode(), 106);
    EXPECT_TRUE(canvas->getRecomputeCache());
    tvk::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(switches, 6);
    engine_state::setSelectedWarpMotor(nullptr);
    drawUntilBaked();
}

TEST_F(RigCanvasCharacter, RegionsDimAndHideAndOnionSkinsFollowTheSteps)
{
    start();
    // The regions' own pixels: the bones drawn over their middles are left out.
    canvas->showBoneRenders(false);
    frameCameraOnFrames(0, 2);
    const QImage all = showFrame(1);
    meshRenderRegion* arm = character()->getRenderCompositions().front()->getRegionsMap().at("arm");
    meshRenderRegion* body = character()->getRenderCompositions().front()->getRegionsMap().at("body");
    const QPointF bodyAt = toScreen(posedRegionMiddle("body"));
    ASSERT_TRUE(isCharacterPixel(all.pixelColor(bodyAt.toPoint())));

    ASSERT_TRUE(isCharacterPixel(all.pixelColor(bodyAt.toPoint())));

    // The arm selected: the body fades; hidden in the outline, the arm goes whatever the selection.
    const auto alphaOf = [&](const meshRenderRegion* region) {
        return character()->getColors()[4 * region->getStartPtIndex() + 3];
    };
    const float opaque = alphaOf(arm);
    ASSERT_GT(opaque, 0.9f);
    engine_state::getSelectedRegions() = {arm};
    canvas->showSelectedRegions();
    const QImage selected = drawFrame();
    ASSERT_TRUE(
        selected.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_arm_selected.png").string())));
    EXPECT_NEAR(alphaOf(body), 0.1f * opaque, 1e-4f);
    EXPECT_FLOAT_EQ(alphaOf(arm), opaque);
    EXPECT_FALSE(isCharacterPixel(selected.pixelColor(bodyAt.toPoint()))) << "faded into the background";
    engine_state::setItemVisible("animateRegions", "arm", false);
    canvas->showSelectedRegions();
    drawFrame();
    EXPECT_EQ(alphaOf(arm), 0.0f);
    engine_state::getSelectedRegions().clear();
    canvas->showSelectedRegions();
    drawFrame();
    EXPECT_EQ(alphaOf(arm), 0.0f);
    EXPECT_FLOAT_EQ(alphaOf(body), opaque) << "no selection: every visible region at full colour";
    engine_state::setItemVisible("animateRegions", "arm", true);
    canvas->showAllRegions();
    drawFrame();
    EXPECT_FLOAT_EQ(alphaOf(arm), opaque);

    canvas->enableGhostingRender(2, 1, 3);
    EXPECT_EQ(character()->getGhostOffsets(), (std::vector<float>{-3.0f, -6.0f, 3.0f}));
    EXPECT_TRUE(canvas->getGhostingEnable());
    // One frame either side, within the clip.
    canvas->enableGhostingRender(1, 1, 1);
    const QImage ghosts = drawFrame();
    ASSERT_TRUE(ghosts.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_onion_skins.png").string())));
    EXPECT_GT(changedPixels(all, ghosts), 50) << "tinted neighbours drawn";
    canvas->clearGhostingRender();
    EXPECT_TRUE(character()->getGhostOffsets().empty());
    EXPECT_FALSE(canvas->getGhostingEnable());
}

// The preview inset loops the clip at the top left in the bones mode while playback is
// stopped, and leaves the character's points and colours as the canvas draws them (the
// region and playback tests above read them after frames that drew the inset).
TEST_F(RigCanvasCharacter, ThePreviewInsetShowsInTheBonesModeWhileStopped)
{
    start();
    ASSERT_NE(canvas->getPreviewRender(), nullptr);
    // The inset's white border, halfway down its right edge.
    const auto insetShown = [&] {
        const QImage image = drawFrame();
        const QColor border = image.pixelColor(image.width() / 5 - 1, image.height() / 10);
        return std::min({border.red(), border.green(), border.blue()}) > 200;
    };
    const QImage shot = drawFrame();
    ASSERT_TRUE(shot.save(QString::fromStdString(tvk::test::screenshotPath("rig_canvas_preview.png").string())));
    EXPECT_TRUE(insetShown());
    const float played = canvas->getPreviewRender()->frame;
    const int32_t now = engine_state::getCurrentTime();
    drawFrame();
    EXPECT_NE(canvas->getPreviewRender()->frame, played) << "it plays on its own";
    EXPECT_EQ(engine_state::getCurrentTime(), now) << "the canvas stays where it is";

    canvas->setShouldPlayback(true);
    EXPECT_FALSE(insetShown()) << "playing";
    canvas->setShouldPlayback(false);
    engine_state::setAnimPreview(false);
    EXPECT_FALSE(insetShown()) << "preference off";
    engine_state::setAnimPreview(true);
    ASSERT_TRUE(canvas->setRigMode(rigModes::kRegions));
    EXPECT_FALSE(insetShown()) << "regions mode";
    ASSERT_TRUE(canvas->setRigMode(rigModes::kBones));
    EXPECT_TRUE(insetShown());
}

// Without the flap, nothing turns triangles over: back faces are culled again.
TEST_F(RigCanvasCharacter, BackFacesAreCulledUnlessADeformerMayMirrorThem)
{
    start();
    ASSERT_FALSE(canvas->getCullBackFaces());
    meshDeformMotorManager* deform = engine_state::getGlobalDeformMotorManager();
    ASSERT_EQ(deform->getMotors().size(), 1u);
    meshDeformMotor* flap = deform->getMotors().front();
    deform->removeMotor(flap);
    canvas->setRecomputeCache(true);
    drawUntilBaked();
    EXPECT_TRUE(canvas->getCullBackFaces());
    deform->addMotor(flap);
}

// Nothing weighted: the user is told why nothing shows, once the frame that built the
// character is over.
TEST_F(RigCanvasCharacter, AnUnweightedCharacterIsReportedOutsideTheFrame)
{
    start();
    for (meshTriPackage* region : engine_state::getGlobalBoneComposition()->getTriPackages())
        for (auto& [bone, weights] : region->getWeightMap())
            std::fill(weights.begin(), weights.end(), 0.0f);

    tvk::test::InstalledQtHost bridge;
    tvk::qt::installMainQueuePump();
    // Asked while the alert is up: whether it was opened from inside the drawn frame.
    std::optional<bool> insideFrame;
    std::string message, informative;
    tvk::test::answerNextModal<alertDialog>("the OK to the alert about weighting", [&](alertDialog& dialog) {
        insideFrame = canvas->isInsideDrawnFrame();
        message = dialog.findChild<QLabel*>("alertMessage")->text().toStdString();
        informative = dialog.findChild<QLabel*>("alertInformativeText")->text().toStdString();
        dialog.accept();
    });
    canvas->tryInstantCreatePose();
    ASSERT_TRUE(tvk::test::processEventsUntil([&] { return insideFrame.has_value(); }));
    EXPECT_EQ(message, "No Bone Weighting");
    EXPECT_EQ(informative,
              "No region is weighted to a bone yet, so the posed character has nothing to show. On the Rig "
              "page choose "
              "Bone, then Weight, and weight the regions to the bones (Smart weights them all at once).");
    EXPECT_FALSE(*insideFrame);
    ASSERT_NE(character(), nullptr) << "the character stays";
    drawUntilBaked();
}

// A project whose regions are not weighted yet, opened and played: the frame counter moves as
// stepping moves it, though the character shows nothing.
TEST_F(RigCanvasCharacter, PlayMovesTheFrameOfAnUnweightedProject)
{
    start();
    for (meshTriPackage* region : engine_state::getGlobalBoneComposition()->getTriPackages())
        region->getWeightMap().clear();
    const std::string saved = (folder / "unweighted.tvkProj").string();
    ASSERT_TRUE(window->saveProjectFromPath(saved));

    tvk::test::InstalledQtHost bridge;
    tvk::qt::installMainQueuePump();
    const auto warned = tvk::test::answerNextAlert("OK", QString(), "No Bone Weighting");
    ASSERT_TRUE(window->loadProjectFromPath(saved, false));
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        drawFrame();
        return warned->shown;
    }));
    drawUntilBaked();
    const auto range = engine_state::getGlobalTimeRange();
    const int32_t first = range.first, last = range.second;
    ASSERT_LT(first + 3, last);
    ASSERT_EQ(engine_state::getCurrentTime(), first);

    PlaybackView* bar = window->getPlaybackView();
    // Playback's clock moves a frame's time on with each drawn frame, whatever the machine's load.
    double seconds = 0.0;
    canvas->setPlaybackClock([&] { return seconds; });
    QTest::mouseClick(bar->playBtn, Qt::LeftButton);
    ASSERT_TRUE(canvas->getShouldPlayback());
    ASSERT_TRUE(tvk::test::processEventsUntil([&] {
        seconds += 1.0001 / 60.0;
        drawFrame();
        return engine_state::getCurrentTime() >= first + 3;
    })) << "the frame stayed at " << engine_state::getCurrentTime();
    ASSERT_TRUE(tvk::test::processEventsUntil(
        [&] { return bar->timeCurrentBtn->text().toInt() >= first + 3; }));
    QTest::mouseClick(bar->playBtn, Qt::LeftButton);
    EXPECT_FALSE(canvas->getShouldPlayback());
}

// Widgets drawn over the canvas (the force-field dial) ask for a bake through the bridge.
TEST_F(RigCanvasCharacter, TheBridgeAsksTheCanvasForABake)
{
    start();
    tvk::test::InstalledQtHost bridge;
    ASSERT_FALSE(canvas->getRecomputeCache());
    tvk::ui_bridge::setRigViewRecomputeCache();
    EXPECT_TRUE(canvas->getRecomputeCache());
    drawUntilBaked();
    EXPECT_FALSE(canvas->getRecomputeCache());
}
