#pragma once

// The recorded frames of an export (one PNG file per frame, all of the record size, frame i
// in entry i) and the writers that turn them into files: the numbered PNG sequence and the
// sprite sheet here, the movie and the GIF beside them. Writers run synchronously on the
// calling background thread, read the frame list without changing it, and report to an
// optional progress target on that thread. A file they write is built beside its target and
// renamed over it once complete, so a refused or stopped write never leaves half a file in
// place of an earlier one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using recordFrameList = std::vector<std::filesystem::path>;

// What a writer asks of the one who started it. Called on the writer's thread.
class appleVideoRecordProtocol {
public:
    virtual ~appleVideoRecordProtocol() = default;
    // True asks the writer to stop after the frame it has just written; the file is still
    // completed with the frames written so far.
    virtual bool shouldStopRecord() = 0;
    // percent = frames written before this one out of all; done comes once, after the file is
    // complete on disk (also after a stop).
    virtual void recordProgress(int percent, bool done) = 0;
    // The writer gave up; nothing replaced an earlier file. No done report follows.
    virtual void recordFailed(const std::string& message) = 0;
};

// One frame file's pixels: RGBA as stored in the file (not premultiplied), rows from the top.
struct frameBitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool empty() const { return rgba.empty(); }
};

// Decodes one frame file; empty (with a printed line) when it cannot be read or is larger
// than any picture this program makes.
frameBitmap appleVideoLoadFrameBitmap(const std::filesystem::path& path);

// The bitmap drawn into a width × height one, scaled to fit when its size differs (nearest
// pixel); the bitmap itself when it already has that size.
frameBitmap fitFrameBitmap(const frameBitmap& frame, int width, int height);

// The progress a writer reports after frame index of count: the whole percent of frames
// before it.
int recordPercent(std::size_t index, std::size_t count);

// The progress step after frame index of count was written: true when the target asks to
// stop. The report of the last frame is held back: the writer sends it, as done, once the
// file is complete (recordDone).
bool recordStep(appleVideoRecordProtocol* target, std::size_t index, std::size_t count);
void recordDone(appleVideoRecordProtocol* target, std::size_t lastIndex, std::size_t count);
// Prints the message and hands it to the target; returns false for the writer to return.
bool recordFailure(appleVideoRecordProtocol* target, const std::string& message);

// folder/Image_<i, five digits at least>.png for every frame. False when a file cannot be
// written (the ones before it stay) or there are no frames.
bool appleVideoWriteImageFrames(const recordFrameList& frames, int width, int height, const std::string& folder,
                                appleVideoRecordProtocol* target);

// Where each frame went on a sprite sheet: its cell's picture rectangle, rows from the top.
struct sheetFramePlace {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};
struct sheetLayout {
    int width = 0, height = 0;
    std::vector<sheetFramePlace> places;
};

// The sheet for count frames of width × height: at most maxPerRow a row (less than 1 puts all
// in one row), padding around each frame, each side raised to a power of two when asked; a
// widened sheet takes as many frames a row as fit. Rows fill from the bottom edge upward, left
// to right, the first frame at the bottom left.
sheetLayout layoutImageSheet(std::size_t count, int width, int height, int maxPerRow, bool powersOfTwo,
                             float padding);

// All frames on one PNG at path, laid out as above, and beside it path with ".json" in place
// of ".png" naming every frame's place. False, with the earlier files kept, when there are no
// frames, the sheet would be too large to read back, or a file cannot be written.
bool appleVideoWriteImageSheet(const recordFrameList& frames, int width, int height, int maxPerRow,
                               bool powersOfTwo, const std::string& path, float padding,
                               appleVideoRecordProtocol* target);

// The JSON written beside a sheet.
std::string imageSheetJsonPath(const std::string& sheetPath);
