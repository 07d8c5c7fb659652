#pragma once

// Looping animated GIFs of the recorded frames, written by our own encoder: every frame whole,
// with a 256-entry colour table of its own (entry 0 the transparent colour), built either by a
// k-d split of the frame's colours with error-diffusion dithering or by Wu's quantiser with a
// direct mapping, and LZW-coded. Pixel buffers are RGBA rows from the top, width × height
// exactly. One state and its tables belong to one thread.

#include "video/frame_writers.h"
#include "video/wu_color_quant.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct gifFileState {
    std::FILE* file = nullptr;
    // The last appended frame's mapped pixels: red, green, blue, palette index.
    std::vector<std::uint8_t> frame;
    bool firstFrame = true;
    // Made on the first frame mapped without dither and kept for the next: every build starts
    // from cleared tables, so reuse only saves allocating 84 MiB a frame.
    std::unique_ptr<ColorQuant::WuColorQuant> quantiser;
};

struct gifColorTable {
    int bitDepth = 8;
    std::uint8_t r[256] = {}, g[256] = {}, b[256] = {};
    // A k-d tree over RGB in heap order: node 1 the root, 2k and 2k + 1 its children, nodes up
    // to 2^depth - 1 internal (axis 0 red, 1 green, 2 blue, and the value split at), node
    // 2^depth + j the leaf of entry j.
    std::uint8_t treeSplitAxis[256] = {}, treeSplitValue[256] = {};
};

// Opens path for writing and writes the header and, when delay is not 0, the looping block.
bool gifOpenFile(gifFileState& state, const std::string& path, int width, int height, int delay);
// The same on a stream the state takes over (closed by gifCloseFile).
bool gifOpenStream(gifFileState& state, std::FILE* stream, int width, int height, int delay);
// Appends one frame shown for delay hundredths of a second; false without an open file.
bool gifAppendFrame(gifFileState& state, const std::uint8_t* pixels, int width, int height, int delay,
                    int bitDepth, bool dither);
// Writes the trailer and closes; false when no file was open or a write failed.
bool gifCloseFile(gifFileState& state);

// The k-d table of the pixels (alpha-0 pixels already zeroed) and its nearest-entry search.
void gifBuildSplitTable(gifColorTable& table, const std::uint8_t* pixels, int pixelCount, int bitDepth);
void gifFindNearest(const gifColorTable& table, int r, int g, int b, int& bestIndex, int& bestDifference,
                    int node = 1);
// Maps pixels into out (red, green, blue, index) with error diffusion through the k-d table.
void gifDitherFrame(const gifColorTable& table, const std::uint8_t* pixels, int width, int height,
                    std::uint8_t* out);
// The Wu table (at most 255 colours, from entry 1) and the direct mapping through it.
void gifBuildWuTable(gifColorTable& table, ColorQuant::WuColorQuant& quantiser, const std::uint8_t* pixels,
                     int pixelCount, int bitDepth);
void gifMapFrameWu(const gifColorTable& table, const ColorQuant::WuColorQuant& quantiser,
                   const std::uint8_t* pixels, int pixelCount, std::uint8_t* out);

// The whole frame list at path, every frame shown 2/100 s, looping forever; frames that cannot
// be read are left out and frames of another size are scaled to the record size. False, with
// any earlier file kept, when there is nothing to write or the file cannot be written.
bool appleVideoWriteGif(const recordFrameList& frames, int width, int height, bool dither, const std::string& path,
                        appleVideoRecordProtocol* target);
