#include "platform/platform_services.h"

#include "platform/platform_services.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kBufferCount = 4;
// Samples (all channels) a buffer holds at most, whatever rate and channel count the file's
// header claims: a quarter second of 48 kHz 8-channel sound fits.
constexpr sf_count_t kMaxBufferSamples = 1 << 17;

// One file being played, read a quarter second at a time (at most kMaxBufferSamples) while it
// plays.
struct Stream {
    SNDFILE* file = nullptr;
    int channels = 0;
    int rate = 0;
    ALenum format = AL_FORMAT_MONO16;
    ALuint source = 0;
    ALuint buffers[kBufferCount] = {};
    bool ended = false;
    std::vector<short> samples;
    std::vector<short> mixed;
};

// Plays fire-and-forget sounds on a worker thread that owns its own OpenAL device and a
// context current on that thread only, so it never disturbs another OpenAL user.
class SoundPlayer {
public:
    static SoundPlayer& instance()
    {
        static SoundPlayer player;
        return player;
    }

    void play(const std::string& path)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (unavailable_)
                return;
            pending_.push_back(path);
            ++unfinished_;
        }
        wake_.notify_one();
    }

    int unfinished() const { return unfinished_; }

    ~SoundPlayer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

private:
    SoundPlayer() : worker_([this] { run(); }) {}

    void run()
    {
        ALCdevice* device = alcOpenDevice(nullptr);
        ALCcontext* context = nullptr;
        auto setThreadContext = device && alcIsExtensionPresent(device, "ALC_EXT_thread_local_context")
            ? reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(device, "alcSetThreadContext"))
            : nullptr;
        if (setThreadContext)
            context = alcCreateContext(device, nullptr);
        if (!context || !setThreadContext(context)) {
            // No audio device: every request is dropped silently.
            if (context)
                alcDestroyContext(context);
            if (device)
                alcCloseDevice(device);
            std::lock_guard<std::mutex> lock(mutex_);
            unavailable_ = true;
            unfinished_ -= int(pending_.size());
            pending_.clear();
            return;
        }

        std::list<Stream> streams;
        for (;;) {
            std::deque<std::string> requests;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                const auto ready = [this] { return stopping_ || !pending_.empty(); };
                if (streams.empty())
                    wake_.wait(lock, ready);
                else
                    wake_.wait_for(lock, std::chrono::milliseconds(20), ready);
                if (stopping_)
                    break;
                requests.swap(pending_);
            }
            for (const std::string& path : requests)
                if (!start(path, streams))
                    --unfinished_;
            for (auto it = streams.begin(); it != streams.end();) {
                if (service(*it)) {
                    ++it;
                } else {
                    close(*it);
                    it = streams.erase(it);
                    --unfinished_;
                }
            }
        }

        for (Stream& s : streams)
            close(s);
        setThreadContext(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    // False when the file cannot be played.
    static bool start(const std::string& path, std::list<Stream>& streams)
    {
        SF_INFO info{};
        // A pipe in a sound's place would block the open.
        SNDFILE* file = isRegularFile(path) ? sf_open(path.c_str(), SFM_READ, &info) : nullptr;
        if (!file)
            return false;
        if (info.channels < 1 || info.samplerate <= 0) {
            sf_close(file);
            return false;
        }
        Stream& s = streams.emplace_back();
        s.file = file;
        s.channels = info.channels;
        s.rate = info.samplerate;
        // More than two channels are mixed down to one.
        s.format = info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alGetError();
        alGenSources(1, &s.source);
        alGenBuffers(kBufferCount, s.buffers);
        if (alGetError() != AL_NO_ERROR) {
            close(s);
            streams.pop_back();
            return false;
        }
        for (ALuint buffer : s.buffers)
            if (fill(s, buffer))
                alSourceQueueBuffers(s.source, 1, &buffer);
        alSourcePlay(s.source);
        return true;
    }

    // Reads the next piece of the file into buffer; false at the end of the file.
    static bool fill(Stream& s, ALuint buffer)
    {
        if (s.ended)
            return false;
        const sf_count_t frames =
            std::max<sf_count_t>(1, std::min<sf_count_t>(std::max(1024, s.rate / 4), kMaxBufferSamples / s.channels));
        s.samples.resize(size_t(frames) * size_t(s.channels));
        const sf_count_t got = sf_readf_short(s.file, s.samples.data(), frames);
        if (got <= 0) {
            s.ended = true;
            return false;
        }
        const short* data = s.samples.data();
        size_t count = size_t(got) * size_t(s.channels);
        if (s.channels > 2) {
            s.mixed.resize(size_t(got));
            for (sf_count_t f = 0; f < got; ++f) {
                int sum = 0;
                for (int c = 0; c < s.channels; ++c)
                    sum += s.samples[size_t(f) * size_t(s.channels) + size_t(c)];
                s.mixed[size_t(f)] = short(sum / s.channels);
            }
            data = s.mixed.data();
            count = size_t(got);
        }
        alBufferData(buffer, s.format, data, ALsizei(count * sizeof(short)), s.rate);
        return true;
    }

    // Refills played buffers; false once everything has been played.
    static bool service(Stream& s)
    {
        ALint processed = 0;
        alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(s.source, 1, &buffer);
            if (fill(s, buffer))
                alSourceQueueBuffers(s.source, 1, &buffer);
        }
        ALint queued = 0, state = 0;
        alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
        if (queued == 0)
            return false;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
            alSourcePlay(s.source); // ran dry before a refill: carry on
        return true;
    }

    static void close(Stream& s)
    {
        if (s.source) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
        }
        alDeleteBuffers(kBufferCount, s.buffers);
        sf_close(s.file);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> pending_;
    bool stopping_ = false;
    bool unavailable_ = false;
    // Requested and neither played through nor dropped.
    std::atomic<int> unfinished_{0};
    std::thread worker_; // last: it starts once everything above exists
};

} // namespace

void playSoundFile(const std::string& path)
{
    SoundPlayer::instance().play(path);
}

int unfinishedSoundFiles()
{
    return SoundPlayer::instance().unfinished();
}

bool canDecodeSoundFile(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = isRegularFile(path) ? sf_open(path.c_str(), SFM_READ, &info) : nullptr;
    if (!file)
        return false;
    bool readable = info.channels >= 1 && info.samplerate > 0 && info.frames > 0;
    if (readable) {
        std::vector<short> first(std::size_t(info.channels) * 64);
        readable = sf_readf_short(file, first.data(), 64) > 0;
    }
    sf_close(file);
    return readable;
}
