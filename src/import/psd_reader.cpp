/*
 * Turns the bytes of a layered picture into a list of layers, then into pixels one layer at a
 * time. parse walks the file from front to back and keeps just the rectangles, names, flags and
 * channel positions; decodeLayer returns to those positions later, so it needs the same bytes
 * still in place. Reading is bounded by psdCursor, whose sections narrow the readable range yet
 * count positions from the start of the file, so an offset noted deep inside a section still
 * serves afterwards. The helpers throw psdFault, and the two public methods turn it into false and
 * a message.
 */
#include "import/psd_reader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <zlib.h>

#include "platform/picture_limits.h"

namespace psdReader {

namespace {

// Thrown inside the reader only; parse and decodeLayer turn it into their error text.
class psdFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Big-endian reads that never pass the end of their range.
struct psdCursor {
    const unsigned char* data;
    // Counted from data, not from the start of a section. It must not pass end: left() is an
    // unsigned difference and would wrap to a huge number.
    std::size_t pos;
    std::size_t end;

    std::size_t left() const { return end - pos; }
    // Compares n with the bytes left instead of adding it to pos, so a huge length cannot wrap
    // round and pass. The reading methods call it before they move, so a failed read leaves pos
    // where it was.
    void need(std::size_t n, const std::string& what) const
    {
        if (left() < n) throw psdFault(what + " is cut short");
    }
    void skip(std::size_t n, const std::string& what)
    {
        need(n, what);
        pos += n;
    }
    uint8_t u8(const std::string& what)
    {
        need(1, what);
        return data[pos++];
    }
    uint16_t u16(const std::string& what)
    {
        need(2, what);
        const uint16_t v = uint16_t(data[pos] << 8 | data[pos + 1]);
        pos += 2;
        return v;
    }
    uint32_t u32(const std::string& what)
    {
        need(4, what);
        // Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as a plain
        // int would run into the sign bit.
        const uint32_t v = uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 | uint32_t(data[pos + 2]) << 8 |
                           uint32_t(data[pos + 3]);
        pos += 4;
        return v;
    }
    // Layer edges may lie left of or above the canvas: FF FF FF F6 is read as 4294967286 and
    // becomes -10.
    int32_t i32(const std::string& what) { return int32_t(u32(what)); }
    std::string tag(const std::string& what)
    {
        need(4, what);
        std::string t(reinterpret_cast<const char*>(data + pos), 4);
        pos += 4;
        return t;
    }
    // A sub-range of length n starting here; the cursor moves past it.
    psdCursor section(std::size_t n, const std::string& what)
    {
        // Callers write c.section(c.u32(...)): the argument is evaluated before this body runs, so
        // the section starts just after its own length field. Whatever is later read from the
        // inner cursor, the outer one already stands behind the section.
        need(n, what);
        psdCursor inner{data, pos, pos + n};
        pos += n;
        return inner;
    }
};

constexpr std::size_t kPsdMaxChannels = 56;
// The format's own limit on a side; also keeps every product below inside 64 bits.
constexpr int64_t kPsdMaxSide = 300000;
// Four sides, a channel count, blend signature and key, four flag bytes and the extra length.
constexpr std::size_t kPsdMinLayerRecord = 16 + 2 + 8 + 4 + 4;

// Checked both in front of a layer's blend mode and in front of each tagged block.
bool isBlockSignature(const std::string& sig)
{
    return sig == "8BIM" || sig == "8B64";
}

// Picks the length by the size of the code point: U+00E9 takes the two-byte branch and gives C3
// A9. The largest value a surrogate pair can form is 0x10FFFF, so four bytes are enough for what
// readUnicodeLayerName passes in.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A "luni" block: a count of UTF-16 code units, big-endian, then the units. A lone surrogate
// becomes U+FFFD; a trailing NUL that some writers add is dropped.
std::string readUnicodeLayerName(psdCursor c, const std::string& where)
{
    const uint32_t count = c.u32(where + " Unicode name");
    // Dividing the bytes left, not doubling count, keeps the test free of overflow, and it comes
    // before the vector is sized, so a false count cannot ask for gigabytes.
    if (count > c.left() / 2) throw psdFault(where + " Unicode name of " + std::to_string(count) + " characters is cut short");
    std::vector<uint16_t> units(count);
    for (uint16_t& unit : units) unit = c.u16(where);
    while (!units.empty() && units.back() == 0) units.pop_back();
    std::string name;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        // A high half counts only with a low half right after it. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600, and the extra step of i keeps the low half from being read
        // again as a lone one.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            appendUtf8(name, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            appendUtf8(name, 0xFFFD);
        } else {
            appendUtf8(name, u);
        }
    }
    return name;
}

// Takes the cursor by reference and leaves it at the next record, so the records have to be read
// in file order. index is the position in the file, bottom layer first, and serves only the
// messages.
psdLayer readLayerRecord(psdCursor& c, std::size_t index)
{
    const std::string where = "layer record " + std::to_string(index);
    psdLayer layer;
    layer.top = c.i32(where);
    layer.left = c.i32(where);
    layer.bottom = c.i32(where);
    layer.right = c.i32(where);
    // Subtracted in 64 bits because the edges can be any 32-bit values. Once the limits below
    // hold, the 32-bit width() and height() cannot overflow for this layer.
    const int64_t w = int64_t(layer.right) - layer.left;
    const int64_t h = int64_t(layer.bottom) - layer.top;
    if (w < 0 || h < 0) throw psdFault(where + " has an inverted rectangle");
    // The sides are tested before the product, so w * h is at most 300000 * 300000 = 9e10. Zero
    // passes, as markers and empty layers have such rectangles.
    if (w > kPsdMaxSide || h > kPsdMaxSide || w * h > kMaxImagePixels)
        throw psdFault(where + " is " + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels, larger than this program reads");
    const uint16_t channelCount = c.u16(where);
    if (channelCount > kPsdMaxChannels)
        throw psdFault(where + " has " + std::to_string(channelCount) + " channels, more than a PSD file can");
    layer.channels.resize(channelCount);
    for (psdChannel& channel : layer.channels) {
        // Read as signed: FF FF is -1, the transparency channel.
        channel.id = int16_t(c.u16(where));
        channel.length = c.u32(where);
    }
    if (!isBlockSignature(c.tag(where))) throw psdFault(where + " has no blend mode signature");
    c.skip(4 + 2, where);  // blend mode key, opacity, clipping
    layer.hidden = (c.u8(where) & 0x02) != 0;
    c.skip(1, where);
    // The next record starts behind this section, however much of it the lines below use.
    psdCursor extra = c.section(c.u32(where), where + " extra data");
    extra.skip(extra.u32(where + " mask data"), where + " mask data");
    extra.skip(extra.u32(where + " blending ranges"), where + " blending ranges");
    const uint8_t nameLength = extra.u8(where + " name");
    // The name is copied straight from the buffer, so its length has to be checked by hand here.
    extra.need(nameLength, where + " name");
    layer.name.assign(reinterpret_cast<const char*>(extra.data + extra.pos), nameLength);
    // The Pascal string with its length byte is padded to a multiple of four.
    const std::size_t padded = (std::size_t(nameLength) + 1 + 3) / 4 * 4 - 1;
    // For 5 name bytes padded is (5 + 1 + 3) / 4 * 4 - 1 = 7, the name and two filler bytes; for
    // an empty name it is 3. A record that ends without its filler is accepted, hence the minimum.
    extra.pos += std::min(padded, extra.left());
    // Twelve bytes are a signature, a key and a length, the least a block can have. Fewer are left
    // unread.
    while (extra.left() >= 12) {
        if (!isBlockSignature(extra.tag(where))) break;  // unknown trailing bytes carry nothing we read
        const std::string key = extra.tag(where);
        psdCursor block = extra.section(extra.u32(where + " block " + key), where + " block " + key);
        // Replaces the Pascal name set above, so the order of the two matters.
        if (key == "luni") layer.name = readUnicodeLayerName(block, where);
    }
    return layer;
}

// The layer count, the records and the channel data that follows them. Records come
// bottom layer first; the list is turned round at the end.
std::vector<psdLayer> readLayerInfo(psdCursor c)
{
    const int16_t signedCount = int16_t(c.u16("layer count"));
    // The sign is dropped and only the amount used. Widening before negating lets -32768 become
    // 32768.
    const std::size_t count = std::size_t(signedCount < 0 ? -int32_t(signedCount) : signedCount);
    // A record takes at least 34 bytes, so 3 layers need 102. Testing this before the reserve
    // keeps the allocation in proportion to the bytes present.
    if (count * kPsdMinLayerRecord > c.left())
        throw psdFault("layer count " + std::to_string(count) + " does not fit the layer section");
    std::vector<psdLayer> layers;
    layers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) layers.push_back(readLayerRecord(c, i));
    // The channel data of all layers follows after the last record, in record order, so this needs
    // a second pass and must run before the list is reversed. The skip also proves that each
    // channel lies inside the section, which decodeChannelPlane relies on.
    for (std::size_t i = 0; i < count; ++i) {
        for (psdChannel& channel : layers[i].channels) {
            channel.offset = c.pos;
            c.skip(channel.length, "channel " + std::to_string(channel.id) + " data of layer record " + std::to_string(i));
        }
    }
    std::reverse(layers.begin(), layers.end());
    return layers;
}

// One PackBits row into exactly out.size() bytes.
void unpackBitsRow(psdCursor src, unsigned char* out, std::size_t outSize, const std::string& where)
{
    std::size_t n = 0;
    while (src.left() > 0) {
        // A head of 0 to 127 copies head + 1 bytes, one of -127 to -1 repeats the next byte 1 -
        // head times, and -128 does nothing. FE AA 01 10 20 unpacks to AA AA AA 10 20.
        const int8_t head = int8_t(src.u8(where));
        if (head >= 0) {
            const std::size_t run = std::size_t(head) + 1;
            src.need(run, where);
            // Has to come before the copy, since out points into a plane shared with the rows
            // after it.
            if (n + run > outSize) throw psdFault(where + " gives more bytes than the row holds");
            std::memcpy(out + n, src.data + src.pos, run);
            src.pos += run;
            n += run;
        } else if (head != -128) {
            const std::size_t run = std::size_t(1 - head);
            const uint8_t value = src.u8(where);
            if (n + run > outSize) throw psdFault(where + " gives more bytes than the row holds");
            std::memset(out + n, value, run);
            n += run;
        }
    }
    // A short row is refused too; otherwise its tail would stay zero unnoticed.
    if (n != outSize) throw psdFault(where + " gives " + std::to_string(n) + " bytes, not " + std::to_string(outSize));
}

// A channel's samples, rowBytes * rows bytes as stored (big-endian for 16 bits).
std::vector<unsigned char> decodeChannelPlane(const unsigned char* data, const psdChannel& channel, std::size_t rowBytes,
                                              std::size_t rows, int bytesPerSample, const std::string& where)
{
    // Built without a check of its own: offset and length were proved to lie within the file by
    // readLayerInfo.
    psdCursor c{data, channel.offset, channel.offset + channel.length};
    const uint16_t compression = c.u16(where + " compression");
    const std::size_t planeSize = rowBytes * rows;
    std::vector<unsigned char> plane;
    if (compression == 0) {
        c.need(planeSize, where + " raw data");
        plane.assign(c.data + c.pos, c.data + c.pos + planeSize);
    } else if (compression == 1) {
        c.need(2 * rows, where + " PackBits row lengths");
        std::vector<std::size_t> lengths(rows);
        std::size_t total = 0;
        // The table of row lengths stands before the first row. Reading it whole lets the sum be
        // tested before the plane is allocated.
        for (std::size_t& length : lengths) total += length = c.u16(where);
        if (total > c.left()) throw psdFault(where + " PackBits row lengths add up to more than the channel holds");
        plane.resize(planeSize);
        for (std::size_t r = 0; r < rows; ++r) {
            unpackBitsRow(c.section(lengths[r], where), plane.data() + r * rowBytes, rowBytes,
                          where + " PackBits row " + std::to_string(r));
        }
    } else if (compression == 2 || compression == 3) {
        plane.resize(planeSize);
        // Goes in as the room available and comes back as the bytes written. Data that would
        // overrun the plane gives a status other than Z_OK, and data that falls short is caught by
        // comparing the size.
        uLongf produced = uLongf(planeSize);
        const int status = uncompress(plane.data(), &produced, c.data + c.pos, uLong(c.left()));
        if (status != Z_OK || produced != planeSize) throw psdFault(where + " deflate data is damaged");
        if (compression == 3) {
            // Each sample was stored as its difference from the one to its left.
            for (std::size_t r = 0; r < rows; ++r) {
                unsigned char* row = plane.data() + r * rowBytes;
                if (bytesPerSample == 1) {
                    // Runs left to right because each sum needs the finished neighbour. It wraps
                    // at 256: 250 followed by a stored 10 becomes 4. The first sample of a row is
                    // stored whole.
                    for (std::size_t x = 1; x < rowBytes; ++x) row[x] = uint8_t(row[x] + row[x - 1]);
                } else {
                    for (std::size_t x = 2; x + 1 < rowBytes; x += 2) {
                        // Added as whole big-endian samples so that the carry reaches the high
                        // byte: 00 FF followed by 00 02 gives 01 01.
                        const uint16_t sum = uint16_t((row[x] << 8 | row[x + 1]) + (row[x - 2] << 8 | row[x - 1]));
                        row[x] = uint8_t(sum >> 8);
                        row[x + 1] = uint8_t(sum);
                    }
                }
            }
        }
    } else {
        throw psdFault(where + " uses compression " + std::to_string(compression) + ", which this reader does not know");
    }
    return plane;
}

} // namespace

bool psdDocument::parse(const unsigned char* bytes, std::size_t length, std::string& error)
{
    *this = psdDocument();
    try {
        psdCursor c{bytes, 0, length};
        if (c.tag("header") != "8BPS") throw psdFault("not a PSD file (no 8BPS signature)");
        const uint16_t version = c.u16("header");
        if (version == 2) throw psdFault("a large-document (PSB) file, which this reader does not read");
        if (version != 1) throw psdFault("PSD version " + std::to_string(version) + " is unknown");
        c.skip(6, "header");
        const uint16_t channels = c.u16("header");
        const uint32_t h = c.u32("header");
        const uint32_t w = c.u32("header");
        const uint16_t bits = c.u16("header");
        const uint16_t mode = c.u16("header");
        if (channels < 1 || channels > kPsdMaxChannels)
            throw psdFault("header gives " + std::to_string(channels) + " channels");
        // The limits on the sides come first and the product is taken in 64 bits, so it cannot
        // wrap before it is compared.
        if (w < 1 || h < 1 || w > kPsdMaxSide || h > kPsdMaxSide || int64_t(w) * h > kMaxImagePixels)
            throw psdFault("canvas of " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels is larger than this program reads");
        if (bits != 8 && bits != 16) throw psdFault(std::to_string(bits) + "-bit channels are not read (8 and 16 are)");
        if (mode != 1 && mode != 3)
            throw psdFault("colour mode " + std::to_string(mode) + " is not read (RGB and grey are)");
        c.skip(c.u32("colour mode data"), "colour mode data");
        c.skip(c.u32("image resources"), "image resources");
        // Collected apart from the members, which are set only once all the reading has succeeded.
        std::vector<psdLayer> found;
        {
            psdCursor section = c.section(c.u32("layer and mask section"), "layer and mask section");
            // An empty section is no fault: the document then has its canvas size and no layers.
            if (section.left() >= 4) {
                psdCursor info = section.section(section.u32("layer info"), "layer info");
                if (info.left() > 0) found = readLayerInfo(info);
            }
            if (section.left() >= 4) section.skip(section.u32("global mask info"), "global mask info");
            // Deeper files may keep their layers in a block of their own after the mask info.
            while (found.empty() && section.left() >= 12 && isBlockSignature(section.tag("block"))) {
                const std::string key = section.tag("block");
                psdCursor block = section.section(section.u32("block " + key), "block " + key);
                if (key == "Lr16") found = readLayerInfo(block);
            }
        }
        data = bytes;
        rows = int32_t(h);
        columns = int32_t(w);
        depth = bits;
        colorMode = mode;
        layers = std::move(found);
        return true;
    } catch (const psdFault& fault) {
        *this = psdDocument();
        error = fault.what();
        return false;
    }
}

bool psdDocument::decodeLayer(std::size_t index, std::vector<unsigned char>& rgba, std::string& error) const
{
    rgba.clear();
    if (index >= layers.size()) {
        error = "no layer " + std::to_string(index);
        return false;
    }
    const psdLayer& layer = layers[index];
    const std::size_t w = std::size_t(layer.width());
    const std::size_t h = std::size_t(layer.height());
    if (w == 0 || h == 0) return true;
    const int bytesPerSample = depth / 8;
    try {
        std::vector<unsigned char> out(w * h * 4, 0);
        // Colour starts at 0 and alpha at 255, so a colour channel the layer lacks stays black.
        for (std::size_t p = 0; p < w * h; ++p) out[p * 4 + 3] = 255;
        for (const psdChannel& channel : layer.channels) {
            // Grey spreads its one channel over red, green and blue; masks are not applied.
            int first = -1, last = -1;
            if (channel.id == -1) first = last = 3;
            else if (colorMode == 1 && channel.id == 0) first = 0, last = 2;
            else if (colorMode == 3 && channel.id >= 0 && channel.id <= 2) first = last = channel.id;
            // Skipped before decoding, so damaged mask data does not make the layer fail.
            if (first < 0) continue;
            const std::string where = "layer \"" + layer.name + "\" channel " + std::to_string(channel.id);
            const std::vector<unsigned char> plane =
                decodeChannelPlane(data, channel, w * bytesPerSample, h, bytesPerSample, where);
            // 16-bit samples keep their high byte.
            for (std::size_t p = 0; p < w * h; ++p) {
                // The stored order is big-endian, so the first byte of a sample is the high one:
                // 80 FF gives 0x80.
                const unsigned char v = plane[p * bytesPerSample];
                for (int k = first; k <= last; ++k) out[p * 4 + k] = v;
            }
        }
        // Handed over after the last channel; a failure on the way leaves rgba empty, not half
        // filled.
        rgba = std::move(out);
        return true;
    } catch (const psdFault& fault) {
        error = fault.what();
        return false;
    }
}

} // namespace psdReader
