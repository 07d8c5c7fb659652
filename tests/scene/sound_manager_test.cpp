// The game sound manager on OpenAL's null device (ALSOFT_DRIVERS=null) with WAV files made
// here.
#include "platform/platform_services.h"
#include "platform/user_defaults.h"
#include "scene/sound_manager.h"
#include "support/report_capture.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a 16-bit PCM sine wave. Five seconds at 22050 Hz, for example, are 110250 frames. A
// failed assertion here leaves only this helper, so the caller carries on.
void writeTone(const fs::path& path, int channels, double seconds, int rate = 22050)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = sf_count_t(seconds * rate);
    std::vector<short> samples(size_t(frames) * size_t(channels));
    // Samples are interleaved, and dividing the index by the channel count gives the frame number,
    // so all channels of a frame carry the same value.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(8000.0 * std::sin(double(i / size_t(channels)) * 0.05));
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

// Gives each test a fresh folder of sounds and removes it afterwards. The long files last five
// seconds so that their sources stay busy while a test counts them.
class SoundManagerTest : public testing::Test {
protected:
    // The final 0 leaves a driver already chosen in the environment as it is. The variable has to
    // be set before OpenAL is first used.
    static void SetUpTestSuite()
    {
        // Also when the program is run by hand.
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
    void SetUp() override
    {
        // Per process: the test programs run side by side.
        folder = tvk::test::scratchPath("sounds");
        fs::create_directories(folder);
        writeTone(folder / "long.wav", 1, 5.0);
        writeTone(folder / "stereo.wav", 2, 5.0);
        writeTone(folder / "blip.wav", 1, 0.05);
        // Three channels, one more than the loader accepts.
        writeTone(folder / "surround.wav", 3, 0.1);
        std::ofstream(folder / "noise.wav") << "not a sound";
        setResourceFolder(folder.string());
    }
    // The shared instance outlives a test unless it is destroyed here, and its sources and volumes
    // would then carry over into the next one. The capture around it keeps its shutdown messages
    // out of the test output.
    void TearDown() override
    {
        tvk::test::captureReports();
        GameSoundManager::destroyInstance();
        tvk::test::takeReports();
        setResourceFolder("");
        fs::remove_all(folder);
    }
    // Runs the callable with reports captured and returns them, for matching or simply to keep the
    // output quiet.
    static std::string quietly(const std::function<void()>& run)
    {
        tvk::test::captureReports();
        run();
        return tvk::test::takeReports();
    }

    fs::path folder;
};

} // namespace

TEST_F(SoundManagerTest, EffectsPlayFromThePoolWithinTheirRange)
{
    // A local manager, independent of the shared game instance, so its pool of 30 sources starts
    // empty.
    SoundManager sounds;
    std::string out = quietly([&] { sounds.initAudio(); });
    ASSERT_TRUE(sounds.hasDevice());
    ASSERT_EQ(sounds.getSources().size(), 30u);
    EXPECT_NE(out.find("Initializing sound source: "), std::string::npos);

    out = quietly([&] {
        sounds.loadSoundWithKey(1, "long", "wav", 22050);
        sounds.loadSoundWithKey(2, "stereo", "wav", 44100);
        sounds.loadSoundWithKey(3, "surround", "wav", 22050);
        sounds.loadSoundWithKey(4, "noise", "wav", 22050);
        sounds.loadSoundWithKey(5, "absent", "wav", 22050);
    });
    EXPECT_TRUE(sounds.hasBuffer(1));
    EXPECT_TRUE(sounds.hasBuffer(2));
    EXPECT_FALSE(sounds.hasBuffer(3)) << "more than two channels are refused";
    EXPECT_FALSE(sounds.hasBuffer(4));
    EXPECT_FALSE(sounds.hasBuffer(5));
    EXPECT_NE(out.find("Unsupported Format, channel count is greater than stereo"), std::string::npos);
    EXPECT_NE(out.find("ERROR SoundEngine: Cannot load sound: noise"), std::string::npos);
    EXPECT_NE(out.find("Loaded sound: long"), std::string::npos);

    out = quietly([&] {
        // Key 0 is passed over without a word, while an unknown key is reported; neither takes a
        // source.
        sounds.playSound(0, -1, -1, 1.0f, 1.0f);
        sounds.playSound(9, -1, -1, 1.0f, 1.0f);
    });
    EXPECT_EQ(out, "Invalid sound key 9\n");
    EXPECT_TRUE(sounds.getPlaying().empty());

    // A range picks its first free source; bounds out of the pool stand for its ends.
    sounds.playSound(2, 28, 29, 1.0f, 1.0f);
    sounds.playSound(2, 28, 29, 1.0f, 1.0f);
    sounds.playSound(2, 28, 29, 1.0f, 1.0f);
    ASSERT_EQ(sounds.getPlaying().size(), 2u);
    EXPECT_EQ(sounds.getPlaying().front().second, sounds.getSources()[28]);
    EXPECT_EQ(sounds.getPlaying().back().second, sounds.getSources()[29]);
    sounds.playSound(1, 5, 3, 1.0f, 1.0f);
    EXPECT_EQ(sounds.getPlaying().size(), 2u) << "an empty range plays nothing";
    // Two sources are already busy, so 28 of these 30 plays succeed and fill sources 0 to 27 in
    // order. The last two are dropped without disturbing a sound that is running.
    for (int i = 0; i < 30; ++i)
        sounds.playSound(1, -1, 99, 1.0f, 1.0f);
    EXPECT_EQ(sounds.getPlaying().size(), 30u) << "a full pool plays nothing more";
    EXPECT_EQ(sounds.getPlaying().back().second, sounds.getSources()[27]);

    EXPECT_TRUE(sounds.isPlaying(2));
    // Stopping works by key, so both plays of key 2 end together and the count falls from 30 to
    // 28.
    sounds.stopSound(2);
    EXPECT_FALSE(sounds.isPlaying(2));
    EXPECT_EQ(sounds.getPlaying().size(), 28u);
    // Shutting down releases the sources and the buffers, so loaded keys are gone as well.
    out = quietly([&] { sounds.shutdownAudio(); });
    EXPECT_NE(out.find("Deleting sound buffer: "), std::string::npos);
    EXPECT_TRUE(sounds.getSources().empty());
    EXPECT_FALSE(sounds.hasBuffer(1));
}

TEST_F(SoundManagerTest, AFinishedSoundCountsUntilTheNextPlay)
{
    SoundManager sounds;
    quietly([&] {
        sounds.initAudio();
        sounds.loadSoundWithKey(1, "blip", "wav", 22050);
        sounds.loadSoundWithKey(2, "long", "wav", 22050);
    });
    sounds.playSound(1, -1, -1, 1.0f, 1.0f);
    const soundSourceId first = sounds.getPlaying().front().second;
    // The blip lasts 50 ms; once the null device's mixer has played it through it stays
    // listed, until the next play frees its source.
    ASSERT_TRUE(tvk::test::waitUntil([&] {
        ALint state = AL_PLAYING;
        alGetSourcei(first, AL_SOURCE_STATE, &state);
        return state != AL_PLAYING;
    })) << "the blip never finished";
    EXPECT_TRUE(sounds.isPlaying(1));
    // Any play clears finished entries, even one for another key. Naming source 29 alone keeps
    // this play off the blip's source, so that the last check can see it reused.
    sounds.playSound(2, 29, 29, 1.0f, 1.0f);
    sounds.stopSound(2);
    EXPECT_FALSE(sounds.isPlaying(1)) << "the blip never finished";
    sounds.playSound(1, -1, -1, 1.0f, 1.0f);
    EXPECT_EQ(sounds.getPlaying().back().second, first) << "its source is free again";
}

TEST_F(SoundManagerTest, ComponentsUseTwentyEightSourcesAndTheirRules)
{
    GameSoundManager* sounds = nullptr;
    const std::string out = quietly([&] {
        // The first getInstance call creates and initializes the shared manager; later calls
        // return the same pointer. TearDown destroys it, so it is not deleted here.
        sounds = GameSoundManager::getInstance();
        sounds->loadSoundWithKey(7, "long", "wav", 22050);
    });
    EXPECT_NE(out.find("Initializing Game Sound Manager"), std::string::npos);
    EXPECT_FLOAT_EQ(sounds->effectsVolume, 0.35f);
    EXPECT_FLOAT_EQ(sounds->getMusicVolume(), 0.5f);
    EXPECT_EQ(GameSoundManager::getInstance(), sounds);

    // With the flag set, the second play finds key 7 already running and adds nothing.
    GameSoundComponent exclusive(7, 0, true, 1.0f, 1.0f);
    exclusive.play();
    exclusive.play();
    EXPECT_EQ(sounds->getPlaying().size(), 1u);
    // A 100 in the second place keeps this component from playing, whereas the others pass 0
    // there.
    GameSoundComponent skipped(7, 100, false, 1.0f, 1.0f);
    skipped.play();
    EXPECT_EQ(sounds->getPlaying().size(), 1u);
    // A component built without a key plays nothing.
    GameSoundComponent silent;
    silent.play();
    // One source is already in use, so 27 of the 40 plays get through and the total stops at 28.
    GameSoundComponent repeated(7, 0, false, 0.5f, 1.2f);
    for (int i = 0; i < 40; ++i)
        repeated.play();
    EXPECT_EQ(sounds->getPlaying().size(), 28u);
    std::set<soundSourceId> used;
    for (const auto& entry : sounds->getPlaying())
        used.insert(entry.second);
    // Source ids are checked as well as the count, to show that components leave the last two
    // sources of the pool free.
    EXPECT_EQ(used.count(sounds->getSources()[28]) + used.count(sounds->getSources()[29]), 0u);
}

TEST_F(SoundManagerTest, MusicPlaysOnItsOwnSource)
{
    SoundManager sounds;
    std::string out = quietly([&] {
        sounds.initAudio();
        // The missing file is reported when it is loaded and its key is not kept, so playing key 2
        // is then an invalid key.
        sounds.loadMusicWithKey(1, "stereo", "wav");
        sounds.loadMusicWithKey(2, "absent", "mp3");
        sounds.playMusic(2, false, 0);
    });
    EXPECT_NE(out.find("SoundManager::loadMusicWithKey() - Warning. absent not found."), std::string::npos);
    EXPECT_NE(out.find("Invalid sound key 2"), std::string::npos);
    EXPECT_EQ(sounds.getMusicPath(1), (folder / "stereo.wav").string());

    sounds.playMusic(1, false, -1);
    EXPECT_TRUE(sounds.isMusicPlaying());
    EXPECT_EQ(sounds.getCurrentMusic(), 1);
    sounds.stopMusic();
    EXPECT_FALSE(sounds.isMusicPlaying());
    // Stopping does not forget the track: key 1 is still the current one, so a play with the flag
    // set leaves it stopped. With the flag false the same key starts again.
    sounds.playMusic(1, true, 0);
    EXPECT_FALSE(sounds.isMusicPlaying()) << "the current track is kept as it is";
    sounds.playMusic(1, false, 2);
    EXPECT_TRUE(sounds.isMusicPlaying());
    EXPECT_TRUE(sounds.getPlaying().empty()) << "the effects' pool is untouched";
    out = quietly([] {});
}

TEST_F(SoundManagerTest, WithoutADeviceEverythingIsSilent)
{
    SoundManager sounds;
    const std::string out = quietly([&] {
        // A device that cannot be opened leaves the manager without sources. Each later call must
        // then return without reporting, which the empty output at the end confirms.
        sounds.initAudio("no such device");
        sounds.loadSoundWithKey(1, "long", "wav", 22050);
        sounds.playSound(1, -1, -1, 1.0f, 1.0f);
        sounds.loadMusicWithKey(1, "long", "wav");
        sounds.playMusic(1, false, 0);
    });
    EXPECT_FALSE(sounds.hasDevice());
    EXPECT_TRUE(sounds.getSources().empty());
    EXPECT_TRUE(sounds.getPlaying().empty());
    EXPECT_FALSE(sounds.isMusicPlaying());
    EXPECT_EQ(out, "");
}

TEST_F(SoundManagerTest, VolumesAreKeptInTheUserDefaults)
{
    tvk::memoryUserDefaults defaults;
    // The store is installed for the whole program and lives on this test's stack, so it has to be
    // taken out again before the test returns.
    tvk::setStandardUserDefaults(&defaults);
    SoundManager sounds;
    sounds.effectsVolume = 0.8f;
    // With nothing stored, loading keeps the current values, 0.8 as set above and the initial 0.5,
    // and reports each missing entry.
    std::string out = quietly([&] { sounds.loadSettings(); });
    EXPECT_FLOAT_EQ(sounds.effectsVolume, 0.8f);
    EXPECT_FLOAT_EQ(sounds.getMusicVolume(), 0.5f);
    EXPECT_EQ(out, "SoundManager::loadSettings() - No SoundEffects volume found, using default.\n"
                   "SoundManager::loadSettings() - No Music volume found, using default.\n");

    sounds.effectsVolume = 0.25f;
    // 0.75 differs from the initial 0.5, so the second manager can only have read it from the
    // store. No audio is initialized here, as settings do not need a device.
    sounds.setMusicVolume(0.75f);
    sounds.saveSettings();
    EXPECT_FLOAT_EQ(defaults.floatForKey("SOUND_EFFECTS_SERIALIZE_VOLUME"), 0.25f);
    SoundManager restored;
    out = quietly([&] { restored.loadSettings(); });
    EXPECT_FLOAT_EQ(restored.effectsVolume, 0.25f);
    EXPECT_FLOAT_EQ(restored.getMusicVolume(), 0.75f);
    EXPECT_NE(out.find("SoundManager::loadSettings() - Loading Music volume of: 0.75"), std::string::npos);
    tvk::setStandardUserDefaults(nullptr);
}
