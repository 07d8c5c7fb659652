/*
 * Encodes recorded frames as a looping GIF89a animation in which every frame carries its own
 * colour table. appleVideoWriteGif opens a stream, appends the frames in order and closes it, with
 * gifFileState carrying the stream, the mapped frame and the reusable quantiser between calls.
 * Each append builds a palette, by k-d split with dithering or by Wu quantisation, and maps the
 * pixels to it. The mapped frame keeps the palette index in the alpha byte, which is where the LZW
 * stage reads it. Index 0 is reserved for transparent pixels throughout, so real colours begin at
 * entry 1.
 */
#include "video/gif_writer.h"

#include "foundation/file_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void putWord(std::FILE* f, int value)
{
    // GIF stores 16-bit numbers low byte first: 300 is written as 0x2c, 0x01. Higher bits are
    // dropped, so values must fit in 16 bits.
    std::fputc(value & 0xff, f);
    std::fputc((value >> 8) & 0xff, f);
}

// ---- k-d split ----

void swapPixels(std::uint8_t* pixels, int a, int b)
{
    std::uint8_t held[4];
    std::memcpy(held, pixels + a * 4, 4);
    std::memcpy(pixels + a * 4, pixels + b * 4, 4);
    std::memcpy(pixels + b * 4, held, 4);
}

// Partitions [left, right) around the pixel at pivot on channel axis; values equal to the
// pivot alternate between the sides so that runs of one value still split.
int gifPartition(std::uint8_t* pixels, int left, int right, int axis, int pivot)
{
    const std::uint8_t pivotValue = pixels[pivot * 4 + axis];
    // Parks the pivot at the end, out of the loop's way; the last swap puts it between the two
    // sides.
    swapPixels(pixels, pivot, right - 1);
    int store = left;
    bool split = false;
    for (int i = left; i < right - 1; ++i) {
        const std::uint8_t value = pixels[i * 4 + axis];
        if (value < pivotValue) {
            swapPixels(pixels, i, store);
            ++store;
        } else if (value == pivotValue) {
            // In a run of five equal values the loop sees four and moves every second one, so the
            // pivot ends at offset 2, the middle. Sending them all to one side would shrink the
            // range by only one pixel a pass.
            if (split) {
                swapPixels(pixels, i, store);
                ++store;
            }
            split = !split;
        }
    }
    swapPixels(pixels, store, right - 1);
    return store;
}

// Orders [left, right) on the axis just enough that the pixel at centre is in its sorted place.
void gifMedianSelect(std::uint8_t* pixels, int left, int right, int axis, int centre)
{
    // A quickselect: only the side holding centre is partitioned further. Afterwards nothing
    // before centre exceeds its value on the axis and nothing after it is smaller.
    while (right - left > 1) {
        const int pivot = gifPartition(pixels, left, right, axis, left + (right - left) / 2);
        if (pivot == centre) return;
        if (centre < pivot)
            right = pivot;
        else
            left = pivot + 1;
    }
}

// Shares the palette entries [first, last) among count pixels, reordering them in place. Nodes are
// numbered as in a heap, with the root at 1 and the children of n at 2n and 2n + 1, so
// gifFindNearest can walk the tree without pointers.
void gifSplitBox(gifColorTable& table, std::uint8_t* pixels, int count, int first, int last, int splitEntry,
                 int splitDistance, int node)
{
    // A box without pixels leaves its entries and nodes untouched.
    if (last <= first || count == 0) return;
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min<int>(low[c], pixels[i * 4 + c]);
            high[c] = std::max<int>(high[c], pixels[i * 4 + c]);
        }
    if (last == first + 1) {
        int colour[3];
        // The first and last colour entries take the lowest and highest channel values of their
        // boxes instead of the mean, which keeps the dark and light ends of the range from being
        // averaged inward.
        if (first == 1) {
            std::copy(low, low + 3, colour);
        } else if (first == (1 << table.bitDepth) - 1) {
            std::copy(high, high + 3, colour);
        } else {
            long long sum[3] = {0, 0, 0};
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
            // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4.
            for (int c = 0; c < 3; ++c) colour[c] = static_cast<int>((sum[c] + count / 2) / count);
        }
        table.r[first] = static_cast<std::uint8_t>(colour[0]);
        table.g[first] = static_cast<std::uint8_t>(colour[1]);
        table.b[first] = static_cast<std::uint8_t>(colour[2]);
        return;
    }
    const int rRange = high[0] - low[0], gRange = high[1] - low[1], bRange = high[2] - low[2];
    // Green wins ties: blue must exceed it, and red must exceed both others, to be chosen.
    int axis = 1;
    if (bRange > gRange) axis = 2;
    if (rRange > bRange && rRange > gRange) axis = 0;

    // Pixels are divided in proportion to the entries on each side. At an 8-bit root, 127 of 255
    // entries lie below 128, so 1000 pixels put 498 in the lower part. splitEntry is below last,
    // which keeps lower a valid pixel index.
    const int lower = static_cast<int>(static_cast<long long>(count) * (splitEntry - first) / (last - first));
    gifMedianSelect(pixels, 0, count, axis, lower);
    table.treeSplitAxis[node] = static_cast<std::uint8_t>(axis);
    // Must follow the selection, which has just put the boundary pixel at this position.
    table.treeSplitValue[node] = pixels[lower * 4 + axis];
    gifSplitBox(table, pixels, lower, first, splitEntry, splitEntry - splitDistance, splitDistance / 2, node * 2);
    gifSplitBox(table, pixels + lower * 4, count - lower, splitEntry, last, splitEntry + splitDistance,
                splitDistance / 2, node * 2 + 1);
}

// ---- LZW ----

struct lzwBits {
    // Codes are packed into bytes from the lowest bit up, and the bytes collect in chunk until a
    // GIF sub-block is full.
    std::FILE* file;
    int bitIndex = 0;
    std::uint8_t byte = 0;
    int chunkLength = 0;
    std::uint8_t chunk[256] = {};

    void writeChunk()
    {
        // The length byte precedes the data. A length of zero would end the image data, so this is
        // called only with bytes waiting. It also clears the partial byte, so it must run on a
        // byte boundary.
        std::fputc(chunkLength, file);
        std::fwrite(chunk, 1, static_cast<std::size_t>(chunkLength), file);
        bitIndex = 0;
        byte = 0;
        chunkLength = 0;
    }
    void writeBit(unsigned bit)
    {
        byte |= static_cast<std::uint8_t>((bit & 1u) << bitIndex);
        if (++bitIndex > 7) {
            chunk[chunkLength++] = byte;
            bitIndex = 0;
            byte = 0;
            // 255 is the most a sub-block's single length byte can state.
            if (chunkLength == 255) writeChunk();
        }
    }
    void writeCode(unsigned code, int length)
    {
        for (int i = 0; i < length; ++i) {
            // The lowest bit goes first: 6 in three bits is sent as 0, 1, 1.
            writeBit(code);
            code >>= 1;
        }
    }
};

void gifWriteLzw(std::FILE* f, const std::vector<std::uint8_t>& frame, int pixelCount, int bitDepth)
{
    const int minCodeSize = bitDepth;
    // At 8 bits the clear code is 256, the end code is 257 and strings are numbered from 258. No
    // string can have code 0, which is why 0 can mark an absent entry in the tree.
    const unsigned clearCode = 1u << bitDepth;
    std::fputc(minCodeSize, f);

    // Entry [code][byte]: the code of that string followed by the byte, 0 when absent.
    std::vector<std::uint16_t> tree(4096 * 256, 0);
    // Negative means that no string has been started yet.
    int current = -1;
    int codeSize = minCodeSize + 1;
    unsigned maxCode = clearCode + 1;
    lzwBits bits{f};
    // Opens with a clear so that the decoder starts from an empty dictionary.
    bits.writeCode(clearCode, codeSize);
    for (int i = 0; i < pixelCount; ++i) {
        const std::uint8_t value = frame[static_cast<std::size_t>(i) * 4 + 3];
        if (current < 0) {
            current = value;
        } else if (const std::uint16_t next = tree[static_cast<std::size_t>(current) * 256 + value]) {
            current = next;
        } else {
            // The string cannot be extended, so its code goes out and the longer one is recorded.
            // For three pixels of index 5, the second writes 5 and records 5,5 as 258; the third
            // finds 258, which is written after the loop.
            bits.writeCode(static_cast<unsigned>(current), codeSize);
            ++maxCode;
            tree[static_cast<std::size_t>(current) * 256 + value] = static_cast<std::uint16_t>(maxCode);
            // Widens once the newest code no longer fits: at 8 bits, code 512 takes the size from
            // 9 to 10.
            if (maxCode >= (1u << codeSize)) ++codeSize;
            // GIF codes end at 12 bits, so the dictionary is emptied here. The clear code still
            // uses the old width because the decoder changes width only after reading it.
            if (maxCode == 4095) {
                bits.writeCode(clearCode, codeSize);
                std::fill(tree.begin(), tree.end(), 0);
                codeSize = minCodeSize + 1;
                maxCode = clearCode + 1;
            }
            current = value;
        }
    }
    // Sends the string still open at the end. It relies on at least one pixel, as current would
    // otherwise be negative.
    bits.writeCode(static_cast<unsigned>(current), codeSize);
    bits.writeCode(clearCode, codeSize);
    // The clear just before resets the width, so the end code uses the starting one.
    bits.writeCode(clearCode + 1, minCodeSize + 1);
    while (bits.bitIndex) bits.writeBit(0);
    // Tested after the padding, since completing the last byte may itself have filled and sent the
    // chunk.
    if (bits.chunkLength) bits.writeChunk();
    // A sub-block of length zero ends the image data.
    std::fputc(0, f);
}

void gifWriteImageBlock(std::FILE* f, const std::vector<std::uint8_t>& frame, const gifColorTable& table,
                        int width, int height, int delay)
{
    // Graphic control: restore to previous, transparent index 0.
    std::fputc(0x21, f);
    std::fputc(0xf9, f);
    std::fputc(4, f);
    // Because the canvas is restored after each frame, transparent pixels do not show the frame
    // before.
    std::fputc(0x0d, f);
    putWord(f, delay);
    std::fputc(0, f);
    std::fputc(0, f);

    std::fputc(0x2c, f);
    putWord(f, 0);
    putWord(f, 0);
    putWord(f, width);
    putWord(f, height);
    // The high bit announces a local colour table and the low bits hold its depth less one: 8
    // gives 0x87, meaning 256 entries.
    std::fputc(0x80 + table.bitDepth - 1, f);
    // These three zeros are entry 0 of the table, so the loop starts at 1.
    std::fputc(0, f);
    std::fputc(0, f);
    std::fputc(0, f);
    for (int i = 1; i < (1 << table.bitDepth); ++i) {
        std::fputc(table.r[i], f);
        std::fputc(table.g[i], f);
        std::fputc(table.b[i], f);
    }
    gifWriteLzw(f, frame, width * height, table.bitDepth);
}

} // namespace

void gifBuildSplitTable(gifColorTable& table, const std::uint8_t* pixels, int pixelCount, int bitDepth)
{
    table.bitDepth = bitDepth;
    // Splitting reorders pixels, so it works on a copy and leaves the picture intact for the
    // mapping.
    std::vector<std::uint8_t> copy(pixels, pixels + static_cast<std::size_t>(pixelCount) * 4);
    const int entries = 1 << bitDepth;
    gifSplitBox(table, copy.data(), pixelCount, 1, entries, entries / 2, entries / 4, 1);
    // The leftmost path is one level short: its last node gets entries 0 and 1 as children,
    // split at red 0, so the search finds entry 1 there and never the transparent entry.
    table.treeSplitAxis[entries / 2] = 0;
    table.treeSplitValue[entries / 2] = 0;
    table.r[0] = table.g[0] = table.b[0] = 0;
}

void gifFindNearest(const gifColorTable& table, int r, int g, int b, int& bestIndex, int& bestDifference, int node)
{
    const int entries = 1 << table.bitDepth;
    // Nodes from entries upward are leaves: at 8 bits, node 256 + e stands for palette entry e.
    if (node >= entries) {
        const int entry = node - entries;
        if (entry == 0) return;
        const int difference = std::abs(r - table.r[entry]) + std::abs(g - table.g[entry]) + std::abs(b - table.b[entry]);
        // The caller presets both best values; on a tie the entry found first stays.
        if (difference < bestDifference) {
            bestIndex = entry;
            bestDifference = difference;
        }
        return;
    }
    const int values[3] = {r, g, b};
    const int value = values[table.treeSplitAxis[node]];
    const int split = table.treeSplitValue[node];
    if (split > value) {
        gifFindNearest(table, r, g, b, bestIndex, bestDifference, node * 2);
        // Colours across the split differ by at least the distance to it on this axis alone. With
        // value 100, split 110 and a best of 6, the far side cannot win and is skipped.
        if (bestDifference > split - value) gifFindNearest(table, r, g, b, bestIndex, bestDifference, node * 2 + 1);
    } else {
        gifFindNearest(table, r, g, b, bestIndex, bestDifference, node * 2 + 1);
        if (bestDifference > value - split) gifFindNearest(table, r, g, b, bestIndex, bestDifference, node * 2);
    }
}

void gifDitherFrame(const gifColorTable& table, const std::uint8_t* pixels, int width, int height, std::uint8_t* out)
{
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<int> held(count * 4);
    // Channels are kept in 256ths so that small shares of the error are not lost between pixels.
    for (std::size_t i = 0; i < count * 4; ++i) held[i] = pixels[i] * 256;

    for (std::size_t i = 0; i < count; ++i) {
        int* pixel = &held[i * 4];
        // A fully transparent pixel drops any error passed to it and keeps index 0. Other alpha
        // values are treated as opaque.
        if (pixel[3] == 0) {
            pixel[0] = pixel[1] = pixel[2] = 0;
            continue;
        }
        int best = 0, difference = 1000000;
        // Converts back to whole channel values, rounding to nearest: 385 becomes 2 and 384
        // becomes 1.
        gifFindNearest(table, (pixel[0] + 127) / 256, (pixel[1] + 127) / 256, (pixel[2] + 127) / 256, best,
                       difference);
        const int error[3] = {pixel[0] - table.r[best] * 256, pixel[1] - table.g[best] * 256,
                              pixel[2] - table.b[best] * 256};
        pixel[0] = table.r[best];
        pixel[1] = table.g[best];
        pixel[2] = table.b[best];
        pixel[3] = best;
        // No test for row edges: the share of the pixel past a row's end goes to the next row.
        const std::size_t w = static_cast<std::size_t>(width);
        const std::size_t places[4] = {i + 1, i + w - 1, i + w, i + w + 1};
        // The Floyd-Steinberg weights in sixteenths: right, below left, below and below right.
        const int shares[4] = {7, 3, 5, 1};
        for (int k = 0; k < 4; ++k) {
            if (places[k] >= count) continue;
            int* neighbour = &held[places[k] * 4];
            // The share is limited so that a channel cannot fall below zero. An error of -1600 at
            // weight 7 gives -700, but a neighbour at 500 loses only 500.
            for (int c = 0; c < 3; ++c) neighbour[c] += std::max(error[c] * shares[k] / 16, -neighbour[c]);
        }
    }
    for (std::size_t i = 0; i < count * 4; ++i) out[i] = static_cast<std::uint8_t>(held[i] & 0xff);
}

void gifBuildWuTable(gifColorTable& table, ColorQuant::WuColorQuant& quantiser, const std::uint8_t* pixels,
                     int pixelCount, int bitDepth)
{
    table.bitDepth = bitDepth;
    // 255 colours are requested, leaving one entry for transparency; they move up by one in the
    // table. The number is fixed, so bitDepth has to be 8 here.
    quantiser.buildPalette(pixels, static_cast<std::size_t>(pixelCount) * 4, 255);
    for (int i = 0; i < 255; ++i) quantiser.getPaletteColor(i, table.r[i + 1], table.g[i + 1], table.b[i + 1]);
    table.r[0] = table.g[0] = table.b[0] = 0;
}

// Needs the quantiser that built this table, because its palette index plus one is used as the
// table index.
void gifMapFrameWu(const gifColorTable& table, const ColorQuant::WuColorQuant& quantiser, const std::uint8_t* pixels,
                   int pixelCount, std::uint8_t* out)
{
    for (int i = 0; i < pixelCount; ++i) {
        const std::uint8_t* pixel = pixels + static_cast<std::size_t>(i) * 4;
        int index = 0;
        if (pixel[3] != 0) index = quantiser.getPaletteIndex(pixel[0], pixel[1], pixel[2]) + 1;
        std::uint8_t* mapped = out + static_cast<std::size_t>(i) * 4;
        mapped[0] = table.r[index];
        mapped[1] = table.g[index];
        mapped[2] = table.b[index];
        mapped[3] = static_cast<std::uint8_t>(index);
    }
}

bool gifOpenStream(gifFileState& state, std::FILE* stream, int width, int height, int delay)
{
    state.file = stream;
    if (!stream) return false;
    std::fputs("GIF89a", stream);
    putWord(stream, width);
    putWord(stream, height);
    // A global table of two black entries, which no frame uses.
    std::fputc(0xf0, stream);
    std::fputc(0, stream);
    std::fputc(0, stream);
    for (int i = 0; i < 6; ++i) std::fputc(0, stream);
    // A delay other than zero also adds the looping extension, whose repeat count of 0 means
    // without end.
    if (delay != 0) {
        std::fputc(0x21, stream);
        std::fputc(0xff, stream);
        std::fputc(11, stream);
        std::fputs("NETSCAPE2.0", stream);
        std::fputc(3, stream);
        std::fputc(1, stream);
        std::fputc(0, stream);
        std::fputc(0, stream);
        std::fputc(0, stream);
    }
    state.firstFrame = true;
    // Sized once here; gifAppendFrame refuses a frame whose pixel count differs.
    state.frame.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return true;
}

bool gifOpenFile(gifFileState& state, const std::string& path, int width, int height, int delay)
{
    return gifOpenStream(state, std::fopen(path.c_str(), "wb"), width, height, delay);
}

bool gifAppendFrame(gifFileState& state, const std::uint8_t* pixels, int width, int height, int delay,
                    int bitDepth, bool dither)
{
    if (!state.file) return false;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (state.frame.size() != count * 4) return false;
    std::vector<std::uint8_t> copy(pixels, pixels + count * 4);
    // Clears colours hidden under full transparency so that they do not claim palette entries of
    // their own.
    for (std::size_t i = 0; i < count; ++i)
        if (copy[i * 4 + 3] == 0) std::memset(&copy[i * 4], 0, 4);

    gifColorTable table;
    if (dither) {
        gifBuildSplitTable(table, copy.data(), static_cast<int>(count), bitDepth);
        gifDitherFrame(table, copy.data(), width, height, state.frame.data());
    } else {
        // Made at the first frame without dithering, then reused until the file is closed.
        if (!state.quantiser) state.quantiser = std::make_unique<ColorQuant::WuColorQuant>();
        gifBuildWuTable(table, *state.quantiser, copy.data(), static_cast<int>(count), bitDepth);
        gifMapFrameWu(table, *state.quantiser, copy.data(), static_cast<int>(count), state.frame.data());
    }
    gifWriteImageBlock(state.file, state.frame, table, width, height, delay);
    state.firstFrame = false;
    // The stream's error flag stays set, so a failure in an earlier write shows here too.
    return std::ferror(state.file) == 0;
}

bool gifCloseFile(gifFileState& state)
{
    if (!state.file) return false;
    std::fputc(0x3b, state.file);
    // Read before fclose, after which the stream may not be touched. The close is checked
    // separately because flushing buffered bytes can still fail.
    const bool written = std::ferror(state.file) == 0;
    const bool closed = std::fclose(state.file) == 0;
    state.file = nullptr;
    state.frame.clear();
    state.frame.shrink_to_fit();
    state.firstFrame = true;
    state.quantiser.reset();
    return written && closed;
}

bool appleVideoWriteGif(const recordFrameList& frames, int width, int height, bool dither, const std::string& path,
                        appleVideoRecordProtocol* target)
{
    constexpr int kDelay = 2;
    if (frames.empty()) return recordFailure(target, "There are no recorded frames to write.");
    // The GIF header and image blocks store each side in 16 bits.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return recordFailure(target, "A GIF cannot hold frames of " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels.");
    std::size_t last = 0, appended = 0;
    const bool written = replaceFile(path, [&](int fd) {
        // fclose will close the descriptor it owns, so the stream gets a duplicate and the one
        // passed in stays open for replaceFile. If fdopen fails, the duplicate has to be closed by
        // hand.
        const int own = ::dup(fd);
        std::FILE* stream = own < 0 ? nullptr : ::fdopen(own, "wb");
        if (!stream && own >= 0) ::close(own);
        gifFileState state;
        if (!gifOpenStream(state, stream, width, height, kDelay)) return false;
        bool ok = true;
        for (std::size_t i = 0; i < frames.size() && ok; ++i) {
            last = i;
            const frameBitmap frame = appleVideoLoadFrameBitmap(frames[i]);
            if (!frame.empty()) {
                const frameBitmap fitted = fitFrameBitmap(frame, width, height);
                ok = gifAppendFrame(state, fitted.rgba.data(), width, height, kDelay, 8, dither);
                ++appended;
            }
            // Leaving the loop still reaches gifCloseFile, so a stopped recording ends with a
            // proper trailer.
            if (recordStep(target, i, frames.size())) break;
        }
        // The close comes first in the condition so that it runs even after a failed append. With
        // no frame appended the result is false.
        return gifCloseFile(state) && ok && appended > 0;
    });
    if (!written)
        return recordFailure(target, appended == 0 ? "None of the recorded frames could be read."
                                                   : "Could not write " + path);
    // Sent only once replaceFile has reported success.
    recordDone(target, last, frames.size());
    return true;
}
