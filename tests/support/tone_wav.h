#pragma once

// A short sound file for the tests that import or play a sound asset: a tenth of a second of
// a 440 Hz tone, 16-bit mono WAV.

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace tvk::test {

inline bool writeToneWav(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> samples(2205);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(8000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 22050.0));
    const bool written = sf_writef_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    sf_close(file);
    return written;
}

} // namespace tvk::test
