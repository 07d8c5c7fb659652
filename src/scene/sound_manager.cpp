/*
 * Plays short effects and one music track through OpenAL. Effects are decoded once into keyed
 * buffers; playSound borrows an idle pool source and notes the key and source in playing. For
 * music only file paths are kept, and playMusic decodes the track anew for a player with its own
 * source. A non-null device marks audio as running, so initAudio has to come before effects are
 * loaded. GameSoundManager makes one such manager on first use, and GameSoundComponent plays
 * through it.
 */
#include "scene/sound_manager.h"

#include "foundation/fast_random.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "platform/user_defaults.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

namespace {

// The volumes are stored under these names; changing one leaves values saved earlier unread.
const char* const effectsVolumeKey = "SOUND_EFFECTS_SERIALIZE_VOLUME";
const char* const musicVolumeKey = "MUSIC_SERIALIZE_VOLUME";

// samples holds frames times channels values, and rate is the file's own rate, which music uses
// but effects replace.
struct decodedSound {
    std::vector<short> samples;
    int channels = 0;
    int rate = 0;
};

// The whole file as interleaved 16-bit samples; false, with the failure printed, when it
// cannot be read or has more than two channels.
bool decodeSoundFile(const std::string& path, decodedSound& out)
{
    // libsndfile expects the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    // A pipe in the sound's place would block the open.
    SNDFILE* file = isRegularFile(path) ? sf_open(path.c_str(), SFM_READ, &info) : nullptr;
    if (!file) {
        tvk::report() << "getOpenALAudioData: ExtAudioFileOpenURL FAILED, Error = "
                      << long(sf_error(nullptr));
        return false;
    }
    bool ok = true;
    if (info.channels > 2 || info.channels < 1) {
        tvk::report() << "getOpenALAudioData - Unsupported Format, channel count is greater than stereo";
        ok = false;
    }
    else if (info.frames <= 0 || info.frames > (sf_count_t(1) << 28)) {
        tvk::report() << "getOpenALAudioData: "
                         "ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = "
                      << long(info.frames);
        ok = false;
    }
    else {
        out.channels = info.channels;
        out.rate = info.samplerate;
        // At most 2^28 frames get here, so the largest stereo sound takes 2^30 bytes, which still
        // fits the ALsizei given to alBufferData.
        out.samples.resize(size_t(info.frames) * size_t(info.channels));
        // The count is in frames, not single samples. A short read fails the whole decode, and out
        // then holds partial data that the callers drop.
        if (sf_readf_short(file, out.samples.data(), info.frames) != info.frames) {
            tvk::report() << "getOpenALAudioData: ExtAudioFileRead FAILED, Error = " << long(sf_error(file));
            ok = false;
        }
    }
    sf_close(file);
    return ok;
}

ALenum pcmFormat(int channels)
{
    // Whatever is not stereo counts as mono, which holds because decodeSoundFile refuses other
    // channel counts.
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

} // namespace

// One music track, decoded whole, on its own source; the same buffer is queued once per play.
class musicTrackPlayer {
public:
    explicit musicTrackPlayer(const decodedSound& sound)
    {
        alGenBuffers(1, &buffer);
        // OpenAL copies the samples, so the decoded sound can be freed once the player is made.
        alBufferData(buffer, pcmFormat(sound.channels), sound.samples.data(),
                     ALsizei(sound.samples.size() * sizeof(short)), sound.rate);
        alGenSources(1, &source);
    }
    ~musicTrackPlayer()
    {
        // OpenAL refuses to delete a buffer that a source still holds, so the source is stopped,
        // emptied and deleted first.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
    }
    musicTrackPlayer(const musicTrackPlayer&) = delete;
    musicTrackPlayer& operator=(const musicTrackPlayer&) = delete;

    void play(int loops)
    {
        // A source accepts a change of buffer only when it is not playing or paused; attaching 0
        // also clears a queue left by an earlier play.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        // Endless play loops a single attached buffer. A finite count queues the buffer instead:
        // loops 2 runs i from 0 to 2, so the track is heard three times, and loops 0 gives one
        // play.
        if (loops < 0) {
            alSourcei(source, AL_BUFFER, ALint(buffer));
            alSourcei(source, AL_LOOPING, AL_TRUE);
        }
        else {
            alSourcei(source, AL_LOOPING, AL_FALSE);
            for (int i = 0; i <= loops; ++i)
                alSourceQueueBuffers(source, 1, &buffer);
        }
        alSourcePlay(source);
    }
    void stop() { alSourceStop(source); }
    void setVolume(float volume) { alSourcef(source, AL_GAIN, volume); }
    bool isPlaying() const
    {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

private:
    ALuint buffer = 0;
    ALuint source = 0;
};

SoundManager::SoundManager()
{
    buffers.rehash(193);
    music.rehash(193);
}

SoundManager::~SoundManager()
{
    // The player's source and buffer belong to the context.
    if (musicPlayer) {
        tvk::report() << "Releasing music player.";
        musicPlayer.reset();
    }
    if (device)
        shutdownAudio();
}

void SoundManager::initAudio(const char* deviceName)
{
    if (device)
        return;
    device = alcOpenDevice(deviceName);
    if (!device)
        return;
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // The half-made state is undone, context before device, so that device is null again and
        // the other methods stay silent.
        if (context)
            alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
        return;
    }
    for (int i = 0; i < poolSize; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // The pool ends at the first source that cannot be made, so it may hold fewer than
        // poolSize; playSound therefore goes by sources.size().
        if (alGetError() != AL_NO_ERROR)
            break;
        tvk::report() << "Initializing sound source: " << int(source);
        sources.push_back(source);
    }
}

void SoundManager::shutdownAudio()
{
    if (!device)
        return;
    // Everything made in the context goes before the context, and sources go before the buffers
    // they may hold. The music paths stay, so after a new initAudio only the effects need loading
    // again.
    musicPlayer.reset();
    currentMusic = 0;
    for (ALuint source : sources) {
        tvk::report() << "Deleting sound source: " << int(source);
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    sources.clear();
    playing.clear();
    for (auto& [key, buffer] : buffers) {
        tvk::report() << "Deleting sound buffer: " << int(buffer);
        alDeleteBuffers(1, &buffer);
    }
    buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    context = nullptr;
    alcCloseDevice(device);
    device = nullptr;
}

void SoundManager::loadSoundWithKey(int key, const std::string& name, const std::string& type, int frequency)
{
    if (!device)
        return;
    tvk::report() << "SoundManager::loadSoundWithKey: " << name;
    decodedSound sound;
    if (frequency <= 0 || !decodeSoundFile(getResourcePathString(name, type), sound)) {
        tvk::report() << "ERROR SoundEngine: Cannot load sound: " << name;
        return;
    }
    ALuint buffer = 0;
    // Clears an error left by an earlier call, so that the check below sees only this upload.
    alGetError();
    alGenBuffers(1, &buffer);
    // The given frequency replaces the file's own rate: a 44100 Hz file loaded with 22050 plays at
    // half speed, an octave lower.
    alBufferData(buffer, pcmFormat(sound.channels), sound.samples.data(),
                 ALsizei(sound.samples.size() * sizeof(short)), frequency);
    // The key's old buffer has not been touched yet, so a failed reload leaves the earlier sound
    // usable.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        tvk::report() << "ERROR SoundEngine: Cannot load sound: " << name;
        return;
    }
    // A key loaded again gives up its old buffer.
    if (const auto old = buffers.find(key); old != buffers.end()) {
        stopSound(key);
        alDeleteBuffers(1, &old->second);
    }
    buffers[key] = buffer;
    tvk::report() << "Loaded sound: " << name;
}

void SoundManager::loadMusicWithKey(int key, const std::string& name, const std::string& type)
{
    // Only the path is stored, so this works without a device, and a file that cannot be decoded
    // shows up first in playMusic. A track not found leaves the key's earlier path in place.
    const std::string path = getResourcePathString(name, type);
    if (path.empty()) {
        tvk::report() << "SoundManager::loadMusicWithKey() - Warning. " << name << " not found.";
        return;
    }
    music[key] = path;
}

std::string SoundManager::getMusicPath(int key) const
{
    const auto found = music.find(key);
    return found == music.end() ? std::string() : found->second;
}

bool SoundManager::isSourcePlaying(soundSourceId source) const
{
    // A failed query leaves this starting value and so counts as not playing, as does a paused
    // source.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SoundManager::playSound(int key, int first, int last, float gain, float pitch)
{
    if (key == 0 || !device)
        return;
    const auto buffer = buffers.find(key);
    if (buffer == buffers.end()) {
        tvk::report() << "Invalid sound key " << key;
        return;
    }
    // Finished entries must go before a source is reused. Otherwise an old entry for key 5 would
    // seem to play again once its source carries key 7.
    playing.remove_if([this](const auto& entry) { return !isSourcePlaying(entry.second); });

    // With 30 sources, bounds of -1 and -1 become 0 and 29, and a first of 40 becomes 0. With an
    // empty pool last becomes -1 and the loop does not run.
    const int lastSource = int(sources.size()) - 1;
    if (first < 0 || first > lastSource)
        first = 0;
    if (last < 0 || last > lastSource)
        last = lastSource;
    for (int i = first; i <= last; ++i) {
        const ALuint source = sources[size_t(i)];
        if (isSourcePlaying(source))
            continue;
        playing.emplace_back(key, source);
        alSourcei(source, AL_BUFFER, 0);
        alSourcei(source, AL_BUFFER, ALint(buffer->second));
        alSourcef(source, AL_PITCH, pitch);
        // The effects volume is applied once, at the start: gain 0.8 with volume 0.35 gives 0.28,
        // and a later change does not reach sounds already playing.
        alSourcef(source, AL_GAIN, gain * effectsVolume);
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSourcePlay(source);
        return;
    }
}

bool SoundManager::isPlaying(int key) const
{
    for (const auto& entry : playing)
        if (entry.first == key)
            return true;
    return false;
}

void SoundManager::stopSound(int key)
{
    // One key may be playing on several sources; the predicate stops each of them as it removes
    // its entry.
    playing.remove_if([this, key](const auto& entry) {
        if (entry.first != key || !isSourcePlaying(entry.second))
            return false;
        alSourceStop(entry.second);
        return true;
    });
}

void SoundManager::playMusic(int key, bool keepIfCurrent, int loops)
{
    const auto path = music.find(key);
    if (path == music.end()) {
        tvk::report() << "Invalid sound key " << key;
        return;
    }
    // currentMusic is not cleared by stopMusic, so a stopped track also counts as current here;
    // pass false to start it again.
    if (keepIfCurrent && key == currentMusic)
        return;
    // The old track ends before the new one is decoded, so two never overlap and the old one stays
    // off even if decoding fails.
    musicPlayer.reset();
    currentMusic = key;
    decodedSound sound;
    if (!device || !decodeSoundFile(path->second, sound))
        return;
    musicPlayer = std::make_unique<musicTrackPlayer>(sound);
    musicPlayer->play(loops);
    // A new source starts at gain 1, so the stored volume has to be applied to each new player.
    musicPlayer->setVolume(musicVolume);
}

void SoundManager::stopMusic()
{
    if (musicPlayer)
        musicPlayer->stop();
}

bool SoundManager::isMusicPlaying() const
{
    return musicPlayer && musicPlayer->isPlaying();
}

void SoundManager::setMusicVolume(float volume)
{
    // Kept even with no player, since playMusic hands it to the next one.
    musicVolume = volume;
    if (musicPlayer)
        musicPlayer->setVolume(volume);
}

void SoundManager::saveSettings() const
{
    tvk::userDefaults& defaults = tvk::standardUserDefaults();
    defaults.setFloat(effectsVolumeKey, effectsVolume);
    defaults.setFloat(musicVolumeKey, musicVolume);
    defaults.synchronize();
}

void SoundManager::loadSettings()
{
    const tvk::userDefaults& defaults = tvk::standardUserDefaults();
    if (defaults.hasObject(effectsVolumeKey)) {
        effectsVolume = defaults.floatForKey(effectsVolumeKey);
        tvk::report() << "SoundManager::loadSettings() - Loading Sound Effects volume of: " << effectsVolume;
    }
    else {
        tvk::report() << "SoundManager::loadSettings() - No SoundEffects volume found, using default.";
    }
    if (defaults.hasObject(musicVolumeKey)) {
        // The setter is used so that a track already playing changes too, while the effects volume
        // counts from the next playSound.
        setMusicVolume(defaults.floatForKey(musicVolumeKey));
        tvk::report() << "SoundManager::loadSettings() - Loading Music volume of: " << musicVolume;
    }
    else {
        tvk::report() << "SoundManager::loadSettings() - No Music volume found, using default.";
    }
}

namespace {
GameSoundManager* gameSoundInstance = nullptr;
} // namespace

GameSoundManager* GameSoundManager::getInstance()
{
    if (!gameSoundInstance) {
        gameSoundInstance = new GameSoundManager();
        tvk::report() << "Initializing Game Sound Manager";
        gameSoundInstance->initAudio();
        // These are starting volumes; saved ones replace them only when loadSettings is called on
        // the instance.
        gameSoundInstance->setMusicVolume(0.5f);
        gameSoundInstance->effectsVolume = 0.35f;
        gameSoundInstance->registerSoundTable(gameType);
    }
    return gameSoundInstance;
}

void GameSoundManager::destroyInstance()
{
    // Pointers from getInstance are invalid after this. The next getInstance builds a new manager
    // with starting volumes and no loaded effects or music paths.
    delete gameSoundInstance;
    gameSoundInstance = nullptr;
}

void GameSoundManager::registerSoundTable(int type)
{
    // The program ships no game sounds: the table of its game type names none.
    if (type == gameType) tvk::report() << "GameSoundManager - Sound table of the scene preview: no sounds.";
}

GameSoundComponent::GameSoundComponent(int key, int skipPercent, bool exclusive, float gain, float pitch)
    : key(key), skipPercent(skipPercent), gain(gain), pitch(pitch), exclusive(exclusive)
{
}

void GameSoundComponent::play()
{
    // Tested before getInstance, so a silent component never opens the audio device.
    if (key == 0)
        return;
    GameSoundManager* sounds = GameSoundManager::getInstance();
    if (exclusive && sounds->isPlaying(key))
        return;
    // With skipPercent 25 a draw of 24 skips the sound and 25 plays it; 0 plays without drawing a
    // number.
    if (skipPercent > 0 && randomIntRange(0, 100) < skipPercent)
        return;
    // The last two sources are kept for sounds played directly.
    sounds->playSound(key, 0, 27, gain, pitch);
}
