// A movie file: opened, then frames read at times forward, backward and past the end, then
// one after another.

#include <initializer_list>

#include "fuzz_support.h"
#include "platform/movie_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "movie");
    std::string error;
    // A budget of a few frames keeps one input quick; larger budgets only decode further.
    auto reader = movieReader::open(path, error, 4LL * 1024 * 1024);
    if (!reader) return 0;
    const double start = reader->getStartTime(), length = reader->getDuration();
    movieFrame frame;
    for (double at : {0.0, 0.5, 1.0, 0.25, 2.0, -1.0})
        reader->readFrameAt(start + at * length, frame);
    // Then on in decode order from the first frame.
    for (int i = 0; i < 3 && reader->readNextFrame(frame); ++i) {
    }
    return 0;
}
