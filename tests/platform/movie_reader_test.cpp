// Movies written at test time, read back frame by frame.
#include "platform/movie_reader.h"
#include "support/test_movie.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The counter of an ARGB frame.
int counterOf(const movieFrame& frame)
{
    // A frame stores each pixel as A, R, G, B while readCounter() is given R, G, B, A, so the four
    // bytes are rotated and alpha moves from place 0 to place 3. The i + 3 bound leaves out an
    // incomplete last pixel instead of reading past the end.
    std::vector<std::uint8_t> rgba(frame.argb.size());
    for (std::size_t i = 0; i + 3 < frame.argb.size(); i += 4) {
        rgba[i] = frame.argb[i + 1];
        rgba[i + 1] = frame.argb[i + 2];
        rgba[i + 2] = frame.argb[i + 3];
        rgba[i + 3] = frame.argb[i];
    }
    return tvk::test::readCounter(rgba, frame.width, frame.height);
}

// A local TCP port that listens and never answers; counts who knocked.
class silentListener {
public:
    silentListener()
    {
        socketId = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(socketId, 4);
        // The address was bound with port 0, for which the system picks a free port; getsockname()
        // reads back which one.
        socklen_t length = sizeof(address);
        ::getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::fcntl(socketId, F_SETFL, O_NONBLOCK);
    }
    ~silentListener() { ::close(socketId); }
    bool knocked() const
    {
        // The socket is non-blocking, so accept() returns -1 at once when nobody has connected. A
        // waiting connection is taken off the queue, so each one is reported once.
        const int client = ::accept(socketId, nullptr, nullptr);
        if (client >= 0)
            ::close(client);
        return client >= 0;
    }

    int socketId = -1;
    int port = 0;
};

} // namespace

TEST(MovieReader, ReadsTheFrameOnShowAtAnyTimeInAnyOrder)
{
    const fs::path path = tvk::test::scratchPath("counter.mp4");
    ASSERT_TRUE(tvk::test::writeCounterMovie(path.string(), 30, 10, 64, 48, 5));
    std::string error;
    auto reader = movieReader::open(path.string(), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->getWidth(), 64);
    EXPECT_EQ(reader->getHeight(), 48);
    EXPECT_NEAR(reader->getStartTime(), 0.0, 1e-9);
    EXPECT_NEAR(reader->getDuration(), 3.0, 1e-9);

    // Jumps both ways, steps on, a time inside a frame, and times outside the movie.
    const struct {
        double seconds;
        int counter;
    } reads[] = {{0.0, 0}, {0.7, 7}, {0.3, 3}, {0.4, 4}, {0.45, 4}, {2.2, 22}, {2.9, 29},
                 {1.0, 10}, {float(0.1 * 13), 13}, {5.0, 29}, {-1.0, 0}, {0.6, 6}};
    // A time inside a frame gives the frame that began last: 0.45 s lies between frame 4 at 0.4 s
    // and frame 5 at 0.5 s, so 4 is expected. Times outside clamp to the ends, 5.0 to frame 29 and
    // -1.0 to frame 0. The float value lands just under 1.3 and must still give 13, not 12.
    for (const auto& read : reads) {
        movieFrame frame;
        ASSERT_TRUE(reader->readFrameAt(read.seconds, frame)) << read.seconds;
        EXPECT_EQ(frame.width, 64);
        EXPECT_EQ(frame.argb.size(), 64u * 48u * 4u);
        EXPECT_EQ(counterOf(frame), read.counter) << "at " << read.seconds << " s";
        // The frame carries its own start time, not the time asked for: a read at 0.45 s reports
        // 0.4.
        EXPECT_NEAR(frame.time, read.counter / 10.0, 1e-6);
    }
}

TEST(MovieReader, FramesOfAnotherSizeAreScaledToTheTracksSize)
{
    const fs::path path = tvk::test::scratchPath("resizing.avi");
    ASSERT_TRUE(tvk::test::writeResizingMovie(path.string(), 10, 10, 64, 48));
    std::string error;
    auto reader = movieReader::open(path.string(), error);
    ASSERT_NE(reader, nullptr) << error;
    for (const auto& [seconds, counter] : {std::pair{0.2, 2}, {0.7, 7}, {0.9, 9}}) {
        movieFrame frame;
        ASSERT_TRUE(reader->readFrameAt(seconds, frame));
        EXPECT_EQ(frame.width, 64);
        EXPECT_EQ(frame.height, 48);
        // The counter is read from the scaled picture itself, so a frame with the right dimensions
        // but spoilt contents still fails.
        EXPECT_EQ(counterOf(frame), counter) << "at " << seconds << " s";
    }
}

TEST(MovieReader, OpensOnlyLocalMovieFiles)
{
    std::string error;
    EXPECT_EQ(movieReader::open("", error), nullptr);
    EXPECT_EQ(movieReader::open(tvk::test::scratchPath("missing.mp4").string(), error), nullptr);
    EXPECT_FALSE(error.empty());
    const fs::path text = tvk::test::scratchPath("notes.mp4");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // open() looks at it.
    std::ofstream(text) << "not a movie";
    EXPECT_EQ(movieReader::open(text.string(), error), nullptr);

    // Neither a network address nor a local playlist naming one makes a request.
    silentListener listener;
    // The port is one the listener really holds, so a request would connect and leave a trace for
    // knocked() to find.
    const std::string address = "http://127.0.0.1:" + std::to_string(listener.port);
    EXPECT_EQ(movieReader::open(address + "/movie.mp4", error), nullptr);
    const fs::path playlist = tvk::test::scratchPath("list.m3u8");
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
                            << address << "/part.ts\n#EXT-X-ENDLIST\n";
    EXPECT_EQ(movieReader::open(playlist.string(), error), nullptr);
    // Asked once, after both attempts: the listen queue keeps a connection until accept() collects
    // it, so a request from either shows up here.
    EXPECT_FALSE(listener.knocked());
}

TEST(MovieReader, RefusesPicturesBeyondTheSizeCapBeforeDecodingAny)
{
    // A GIF of three 1 x 1 images on a declared screen of 16000 x 16000: each decoded frame
    // would be the whole screen.
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 0x80, 0x3E, 0x80, 0x3E, 0x80, 0, 0,
                                      0, 0, 0, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 3; ++i)
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0});
    gif.push_back(0x3B);
    const fs::path path = tvk::test::scratchPath("huge_screen.gif");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    std::string error;
    // At four bytes a pixel, one frame of this size would take 1,024,000,000 bytes. The size in
    // the message tells this refusal from one for a file that merely fails to parse.
    EXPECT_EQ(movieReader::open(path.string(), error), nullptr);
    EXPECT_NE(error.find("16000 x 16000"), std::string::npos) << error;
}

TEST(MovieReader, ARequestStopsAtItsDecodingBudgetAndTheNextGoesOn)
{
    // One key frame: frame 25 lies 26 decodes away, the budget allows 10 a request.
    const fs::path path = tvk::test::scratchPath("one_key.mp4");
    ASSERT_TRUE(tvk::test::writeCounterMovie(path.string(), 30, 10, 64, 48, 30));
    std::string error;
    // The budget is counted in pixels: 64 x 48 x 10 is ten frames' worth.
    auto reader = movieReader::open(path.string(), error, 64 * 48 * 10);
    ASSERT_NE(reader, nullptr) << error;
    movieFrame frame;
    // Frame 5 takes six decodes, 0 to 5, which fits in one request.
    ASSERT_TRUE(reader->readFrameAt(0.5, frame));
    EXPECT_EQ(counterOf(frame), 5);
    EXPECT_FALSE(reader->readFrameAt(2.5, frame));
    // Starts at 1 for the failed request just made. Frames 6 to 25 are 20 decodes, or two budgets'
    // worth, so a reader that keeps its place between requests arrives within three. One that went
    // back to the key frame each time would never arrive, and the bound of 10 ends the loop.
    int requests = 1;
    while (!reader->readFrameAt(2.5, frame) && requests < 10)
        ++requests;
    EXPECT_LE(requests, 3);
    EXPECT_EQ(counterOf(frame), 25);
}

TEST(MovieReader, RefusesFilesThatAreNoRegularFiles)
{
    const fs::path fifo = tvk::test::scratchPath("pipe.mp4");
    // mkfifo() fails on a name that exists, so a pipe left by an earlier run goes first.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    // A plain blocking open of a pipe waits for a writer, and none comes here, so a reader that
    // did that would hang instead of returning null.
    EXPECT_EQ(movieReader::open(fifo.string(), error), nullptr);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}
