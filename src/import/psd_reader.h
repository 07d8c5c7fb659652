#pragma once

// Our reader of layered PSD files (version 1): the header, the layer records with their Pascal
// and Unicode names, and each layer's channels (raw, PackBits, or deflate with or without
// prediction) in RGB or grey, 8 or 16 bits, decoded to 8-bit RGBA. The files come from outside:
// every length and count is checked against the bytes that are there and against
// kMaxImagePixels before anything is allocated, and a damaged file is refused with a message
// that names the place of the fault. Masks, blend modes, opacity and groups are not applied:
// a group's start and end markers are layers with an empty rectangle.
// Any thread; one document is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace psdReader {

struct psdChannel {
    int16_t id = 0;          // 0, 1, 2 colour (0 alone for grey), -1 transparency, -2 and -3 masks
    std::size_t offset = 0;  // of its compression field in the file
    std::size_t length = 0;  // with the compression field
};

struct psdLayer {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    // The Unicode name (as UTF-8) when the record has one, else the Pascal name's bytes.
    std::string name;
    bool hidden = false;
    std::vector<psdChannel> channels;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

class psdDocument {
public:
    // Reads the header and the layer records from bytes that stay the caller's and must
    // outlive the document. False, with the reason in error, for a file that is no PSD this
    // reader reads or that is damaged; the document is then empty.
    bool parse(const unsigned char* bytes, std::size_t length, std::string& error);

    int32_t getRows() const { return rows; }
    int32_t getColumns() const { return columns; }
    int getDepth() const { return depth; }
    // Topmost layer first: the reverse of the records' order in the file.
    const std::vector<psdLayer>& getLayers() const { return layers; }

    // The layer's pixels as width * height RGBA bytes, rows from the top, no padding; an
    // empty rectangle gives an empty buffer. A missing transparency channel is opaque. False,
    // with the reason in error, when a channel's data is damaged.
    bool decodeLayer(std::size_t index, std::vector<unsigned char>& rgba, std::string& error) const;

private:
    const unsigned char* data = nullptr;
    int32_t rows = 0;
    int32_t columns = 0;
    int depth = 8;
    int colorMode = 3;
    std::vector<psdLayer> layers;
};

} // namespace psdReader
