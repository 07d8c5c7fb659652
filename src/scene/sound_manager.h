#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// OpenAL handles, spelled without its headers.
struct ALCdevice_struct;
struct ALCcontext_struct;
using soundSourceId = unsigned int;
using soundBufferId = unsigned int;

class musicTrackPlayer;

// The game layer's sounds: short effects from a pool of 30 OpenAL sources with buffers decoded
// from the program's resources, one music track at a time on a source of its own, and the
// effects and music volumes kept in the user defaults. Sounds and tracks are addressed by
// integer keys; key 0 is silence. Without an audio device everything stays silent and quiet.
// Main thread only.
class SoundManager {
public:
    static constexpr int poolSize = 30;

    SoundManager();
    // Shuts OpenAL down when it runs and releases the music.
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the device (the default one when no name is given), makes a context current and
    // fills the pool. Nothing more when the device cannot be opened.
    void initAudio(const char* deviceName = nullptr);
    void shutdownAudio();

    // Decodes the resource name.type to 16-bit samples played at `frequency`.
    void loadSoundWithKey(int key, const std::string& name, const std::string& type, int frequency);
    void loadMusicWithKey(int key, const std::string& name, const std::string& type);
    // Starts the effect on the first source of [first, last] that is not playing (negative or
    // too large bounds stand for the pool's ends); nothing when all of them play.
    virtual void playSound(int key, int first, int last, float gain, float pitch);
    // Whether a started sound of the key is listed; finished ones stay listed until the next
    // playSound.
    bool isPlaying(int key) const;
    void stopSound(int key);
    // Plays the track loops more times (forever when negative); with keepIfCurrent a track
    // already started is left alone.
    void playMusic(int key, bool keepIfCurrent, int loops);
    void stopMusic();
    // Also the volume of the track playing.
    void setMusicVolume(float volume);

    void saveSettings() const;
    // Keeps a volume whose key is missing.
    void loadSettings();

    bool hasDevice() const { return device != nullptr; }
    const std::vector<soundSourceId>& getSources() const { return sources; }
    const std::list<std::pair<int32_t, soundSourceId>>& getPlaying() const { return playing; }
    bool hasBuffer(int key) const { return buffers.count(key) > 0; }
    std::string getMusicPath(int key) const;
    int32_t getCurrentMusic() const { return currentMusic; }
    // Whether the music source is playing.
    bool isMusicPlaying() const;

    float getMusicVolume() const { return musicVolume; }

    // Multiplies every effect's gain.
    float effectsVolume = 1.0f;

private:
    bool isSourcePlaying(soundSourceId source) const;

    ALCcontext_struct* context = nullptr;
    ALCdevice_struct* device = nullptr;
    std::vector<soundSourceId> sources;
    std::list<std::pair<int32_t, soundSourceId>> playing;
    std::unordered_map<int32_t, soundBufferId> buffers;
    std::unordered_map<int32_t, std::string> music;
    float musicVolume = 0.5f;
    std::unique_ptr<musicTrackPlayer> musicPlayer;
    int32_t currentMusic = 0;
};

// The process's sound manager: made on first use with the built-in sound table.
class GameSoundManager : public SoundManager {
public:
    static GameSoundManager* getInstance();
    static void destroyInstance();
    // The game the built-in table is chosen for.
    static constexpr int gameType = 9;

private:
    GameSoundManager() = default;
    void registerSoundTable(int type);
};

// The sound trigger a game object holds.
class GameSoundComponent {
public:
    GameSoundComponent() = default;
    GameSoundComponent(int key, int skipPercent, bool exclusive, float gain, float pitch);
    virtual ~GameSoundComponent() = default;

    // Plays on sources 0 to 27 of the process's manager unless the key is 0, an exclusive
    // sound of the key is playing, or the random skip says no.
    void play();

    int32_t key = 0;
    int32_t skipPercent = 0;
    float gain = 1.0f;
    float pitch = 1.0f;
    bool exclusive = false;
};
