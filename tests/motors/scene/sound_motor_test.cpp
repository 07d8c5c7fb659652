/*
 * Steps a sound manager through frames and checks on which ticks a motor starts a sound, when it
 * stays silent, and what its saved section keeps. A curve maps frames to sound ids; the manager is
 * reset to a start frame, then given a time and run once per tick. The tests listen through
 * getLastPlayed, so no audio is needed. A null asset manager or an empty curve leaves that value
 * at -1.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motors/framework/basic_interpolator.h"
#include "motors/scene/sound_motor.h"
#include "motors/scene/sound_motor_manager.h"
#include "section_text.h"
#include "sound/sound_asset_manager.h"
#include "support/report_capture.h"

namespace {

// Plays the range from its first frame after a recompute, as the rig canvas does, and
// returns the ticks (numbered from 1) at which a sound started (asset ids start at 1).
std::vector<int> playbackStarts(const std::vector<std::pair<int, int>>& keys, int rangeStart, int rangeEnd,
                                int ticks)
{
    // Declared before the manager, which keeps a pointer to it, so it is destroyed after the
    // manager.
    soundAssetManager assets;
    soundMotorManager mgr;
    mgr.setSoundAssets(&assets);
    auto* motor = new soundMotor();
    for (const auto& [frame, sound] : keys)
        motor->getSoundCurve()->setValue(frame, sound);
    mgr.addMotor(motor);

    mgr.resetForPlayback(float(rangeStart));
    std::vector<int> starts;
    int frame = rangeStart;
    for (int tick = 1; tick <= ticks; ++tick) {
        // The frame advances before the step, so the first tick shows rangeStart + 1, unless the
        // range is one frame long and wraps onto itself.
        frame = frame >= rangeEnd ? rangeStart : frame + 1;
        // Must be read before the step. A start is seen as a change to a positive id, so a sound
        // restarted while its id is still recorded would not be counted.
        const int before = motor->getLastPlayed();
        mgr.setTime(float(frame));
        mgr.runStep();
        if (motor->getLastPlayed() > 0 && motor->getLastPlayed() != before) starts.push_back(tick);
    }
    return starts;
}

} // namespace

TEST(SoundMotor, PlaybackStartsSoundsWhereTheCurveMovesToThem)
{
    struct playCase {
        const char* what;
        std::vector<std::pair<int, int>> keys;
        int rangeStart, rangeEnd, ticks;
        std::vector<int> starts;
    };
    // A key is heard one tick after its frame: from frame 0, the key at 10 starts its sound on
    // tick 11, at frame 11. With the same sound at 5, 6 and 7, tick 6 starts it and tick 7 clears
    // the record; otherwise tick 8 could not count as a start.
    const std::vector<playCase> cases{
        {"keys at 0 and 10", {{0, 1}, {10, 2}}, 0, 100, 20, {1, 11}},
        {"the same sound at 5 and 6", {{5, 1}, {6, 1}}, 0, 100, 20, {6}},
        {"the same sound at 5, 6 and 7", {{5, 1}, {6, 1}, {7, 1}}, 0, 100, 20, {6, 8}},
        {"a one-frame range repeats one frame", {{0, 1}}, 3, 3, 5, {1}},
        {"a range starting later", {{40, 1}}, 40, 100, 3, {1}},
    };
    for (const playCase& c : cases)
        EXPECT_EQ(playbackStarts(c.keys, c.rangeStart, c.rangeEnd, c.ticks), c.starts) << c.what;
}

TEST(SoundMotor, NothingPlaysWithoutAssetsOrKeys)
{
    soundMotorManager mgr;
    auto* motor = new soundMotor();
    motor->getSoundCurve()->setValue(0, 1);
    mgr.addMotor(motor);
    mgr.resetForPlayback(0.0f);
    mgr.setTime(1.0f);
    mgr.runStep();
    EXPECT_EQ(motor->getLastPlayed(), -1) << "no sound assets";

    soundAssetManager assets;
    mgr.setSoundAssets(&assets);
    motor->getSoundCurve()->values.clear();
    mgr.setTime(2.0f);
    mgr.runStep();
    EXPECT_EQ(motor->getLastPlayed(), -1) << "no keys";
    // The step moves the time on by one frame, from 2 to 3, even when nothing plays.
    EXPECT_EQ(mgr.getTime(), 3);
}

TEST(SoundMotorManager, NamesAndSavedForm)
{
    soundMotorManager mgr;
    // Numbering starts at 0 here, unlike the path names.
    EXPECT_EQ(mgr.makeUniqueName(), "sound_motor_0");
    auto* motor = new soundMotor();
    motor->setName("sound_motor_0");
    motor->getSoundCurve()->setValue(12, 3);
    mgr.addMotor(motor);
    EXPECT_EQ(mgr.makeUniqueName(), "sound_motor_1");
    // Fractions of a frame are cut off, not rounded.
    mgr.setTime(7.9f);
    EXPECT_EQ(mgr.getTime(), 7);

    std::string text = scenetest::sectionText(mgr);
    const std::string marker = R"("motors":{)";
    // Goes in as the first member of the motors object; the trailing comma separates it from
    // sound_motor_0.
    text.insert(text.find(marker) + marker.size(), R"("drum":{"name":"drum","type":"drumMotor"},)");
    rapidjson::Document doc;
    scenetest::parseSection(text, doc);
    soundMotorManager back;
    tvk::test::captureReports();
    back.dataReadBack(doc, doc);
    EXPECT_NE(tvk::test::takeReports().find("drumMotor"), std::string::npos);
    ASSERT_EQ(back.getMotors().size(), 1u);
    soundMotor* read = back.getMotors()[0];
    EXPECT_EQ(read->getName(), "sound_motor_0");
    ASSERT_NE(read->getSoundCurve(), nullptr);
    EXPECT_EQ(read->getSoundCurve()->tag, soundMotor::soundCurveTag);
    EXPECT_EQ(read->getSoundCurve()->values, (std::map<int, int>{{12, 3}}));
    // The entry of unknown type becomes no motor, but is held and written out again on the next
    // save.
    EXPECT_NE(scenetest::sectionText(back).find(R"("drum":{"name":"drum","type":"drumMotor"})"),
              std::string::npos);
}
