/*
 * Loads an Ogawa file into memory and turns it into a tree of objects and properties that a test
 * can compare with what it wrote. ogawaFile resolves references to groups and data blocks, cursor
 * decodes the fields inside a block, and the archive constructor walks down from the root group
 * using both. Headers are decoded during construction, while sample values stay in the file's
 * bytes until sample() asks for them. The metadata table has to be filled before the walk, because
 * object and property headers refer to it by index.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/file_util.h"

// A small reader of Alembic scenes on the Ogawa container, for checking what the writer
// stores. It follows the layout byte by byte and throws on anything out of place, so that a
// test fails with the reason rather than reading past the file.
namespace abcread {

// A child reference is a file offset whose top bit marks a data block; without the bit it names a
// group. An offset part of 0 stands for an empty block or an empty group.
constexpr std::uint64_t kDataBit = std::uint64_t(1) << 63;

struct ogawaFile {
    std::vector<std::uint8_t> bytes;

    explicit ogawaFile(const std::string& path) : bytes(readFileToVector(path))
    {
        // The size test comes first so that bytes 5 to 7 can be indexed directly below.
        if (bytes.size() < 16 || std::memcmp(bytes.data(), "Ogawa", 5) != 0) {
            throw std::runtime_error("not an Ogawa file");
        }
        if (bytes[5] != 0xff) {
            throw std::runtime_error("the file is not frozen (it was not finished)");
        }
        if (bytes[6] != 0 || bytes[7] != 1) {
            throw std::runtime_error("unknown Ogawa version");
        }
    }

    // The low byte is stored first, so the loop starts from the highest one. group() refuses the
    // data bit and data() strips it, which keeps at + 8 from wrapping round.
    std::uint64_t u64(std::uint64_t at) const
    {
        if (at + 8 > bytes.size()) {
            throw std::runtime_error("offset " + std::to_string(at) + " past the end");
        }
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) {
            v = (v << 8) | bytes[at + i];
        }
        return v;
    }

    std::uint64_t root() const { return u64(8); }

    std::vector<std::uint64_t> group(std::uint64_t ref) const
    {
        if (ref & kDataBit) {
            throw std::runtime_error("expected a group, found data");
        }
        if (ref == 0) {
            return {};
        }
        const std::uint64_t count = u64(ref);
        // u64(ref) has already shown that 8 bytes exist at ref, so the subtraction cannot go below
        // zero. Dividing the remaining bytes, rather than multiplying the count, keeps a huge
        // count from overflowing its way past the check.
        if (count > (bytes.size() - ref) / 8) {
            throw std::runtime_error("group count past the end");
        }
        std::vector<std::uint64_t> children;
        for (std::uint64_t i = 0; i < count; ++i) {
            children.push_back(u64(ref + 8 + 8 * i));
        }
        return children;
    }

    // A block is an 8-byte size followed by that many bytes. The returned span points into
    // `bytes`, so it holds only while this ogawaFile lives and its bytes stay unchanged.
    std::span<const std::uint8_t> data(std::uint64_t ref) const
    {
        if (!(ref & kDataBit)) {
            throw std::runtime_error("expected data, found a group");
        }
        const std::uint64_t at = ref & ~kDataBit;
        if (at == 0) {
            return {};
        }
        const std::uint64_t size = u64(at);
        // The size is compared with what is left after the size field instead of being added to
        // the offset, since that sum could wrap.
        if (size > bytes.size() - at - 8) {
            throw std::runtime_error("data size past the end");
        }
        return {bytes.data() + at + 8, size};
    }
};

// Reads little-endian values from a block, throwing when it runs short.
struct cursor {
    // A view, not a copy: the file it was taken from must outlive the cursor.
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    bool done() const { return at >= bytes.size(); }
    // Accepts widths of 1 to 8 bytes. A read that does not fit throws before `at` moves.
    std::uint64_t uint(int width)
    {
        if (at + width > bytes.size()) {
            throw std::runtime_error("header cut short");
        }
        std::uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) {
            v = (v << 8) | bytes[at + i];
        }
        at += width;
        return v;
    }
    std::string text(std::size_t size)
    {
        if (at + size > bytes.size()) {
            throw std::runtime_error("text cut short");
        }
        std::string s(reinterpret_cast<const char*>(bytes.data() + at), size);
        at += size;
        return s;
    }
    double float64()
    {
        const std::uint64_t bits = uint(8);
        double v;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

// One property header and, for a compound, the properties below it. A compound leaves the sample
// fields at their defaults.
struct property {
    int kind = 0; // 0 compound, 1 scalar, 2 array
    // True for a scalar, and for an array whose header type is 3 rather than 2.
    bool scalarLike = false;
    bool homogenous = false;
    int pod = 0;
    int extent = 0;
    std::uint32_t numSamples = 0;
    // The first and last sample that differ from the one before. A firstChanged of 0 means that
    // sample 0 serves for all indices.
    std::uint32_t firstChanged = 0;
    std::uint32_t lastChanged = 0;
    std::string name;
    std::string metaData;
    // Reference to the group holding the sample blocks, or the child properties of a compound. It
    // must be set before readCompound() runs on this property.
    std::uint64_t group = 0;
    std::vector<property> children;

    const property& child(const std::string& childName) const
    {
        for (const property& p : children) {
            if (p.name == childName) {
                return p;
            }
        }
        throw std::runtime_error("no property " + childName + " in " + name);
    }
    bool has(const std::string& childName) const
    {
        for (const property& p : children) {
            if (p.name == childName) {
                return true;
            }
        }
        return false;
    }
};

struct object {
    std::string name;
    std::string metaData;
    property props;
    std::vector<object> children;
};

struct archive {
    ogawaFile file;
    std::int32_t fileVersion = 0;
    std::int32_t libraryVersion = 0;
    std::string archiveMetaData;
    // One entry is present from the start, so the first string read from the file gets index 1.
    std::vector<std::string> metaDataTable{""};
    std::uint32_t maxSamples = 0;
    double timePerCycle = 0.0;
    std::vector<double> sampleTimes;
    object top;

    explicit archive(const std::string& path) : file(path)
    {
        const auto root = file.group(file.root());
        if (root.size() < 6) {
            throw std::runtime_error("the root group holds " + std::to_string(root.size()) + " children");
        }
        fileVersion = std::int32_t(cursor{file.data(root[0])}.uint(4));
        libraryVersion = std::int32_t(cursor{file.data(root[1])}.uint(4));
        archiveMetaData = cursor{file.data(root[3])}.text(file.data(root[3]).size());
        // Layout of the block: sample count (4 bytes), seconds per cycle (8), number of times (4),
        // then 8 bytes for each time. Bytes left over mean a second sampling, which is refused.
        cursor ts{file.data(root[4])};
        maxSamples = std::uint32_t(ts.uint(4));
        timePerCycle = ts.float64();
        const std::uint64_t times = ts.uint(4);
        for (std::uint64_t i = 0; i < times; ++i) {
            sampleTimes.push_back(ts.float64());
        }
        if (!ts.done()) {
            throw std::runtime_error("more than the default time sampling");
        }
        cursor table{file.data(root[5])};
        while (!table.done()) {
            metaDataTable.push_back(table.text(table.uint(1)));
        }
        top.name = "ABC";
        top.metaData = archiveMetaData;
        readObject(root[2], top);
    }

    // An object's group holds its property compound first, its child objects next and the block of
    // child headers last. The child list is completed before the recursion, so the references into
    // it stay valid.
    void readObject(std::uint64_t ref, object& into)
    {
        const auto children = file.group(ref);
        if (children.empty()) {
            throw std::runtime_error("object " + into.name + " has no header block");
        }
        into.props.group = children.front();
        readCompound(into.props);
        const auto headers = file.data(children.back());
        if (headers.size() < 32) {
            throw std::runtime_error("object " + into.name + " headers lack their hashes");
        }
        // The last 32 bytes are hashes, not headers, and would be misread as another child.
        cursor c{headers.first(headers.size() - 32)};
        while (!c.done()) {
            object child;
            // The inner call reads the length and advances the cursor before text() starts, so the
            // text begins right behind its length.
            child.name = c.text(c.uint(4));
            const std::uint64_t index = c.uint(1);
            // Index 0xff means that the text itself follows in the header; other values look it up
            // in the table, and at() throws for one that is too large.
            child.metaData = index == 0xff ? c.text(c.uint(4)) : metaDataTable.at(index);
            into.children.push_back(child);
        }
        if (into.children.size() + 2 != children.size()) {
            throw std::runtime_error("object " + into.name + " lists " + std::to_string(into.children.size()) +
                                     " headers for " + std::to_string(children.size() - 2) + " children");
        }
        for (std::size_t i = 0; i < into.children.size(); ++i) {
            readObject(children[i + 1], into.children[i]);
        }
    }

    // The compound's group lists one entry per property and then the header block, which has to be
    // read first to tell compounds from sampled properties.
    void readCompound(property& into)
    {
        const auto children = file.group(into.group);
        if (children.empty()) {
            return;
        }
        cursor c{file.data(children.back())};
        while (!c.done()) {
            property p;
            const auto info = std::uint32_t(c.uint(4));
            const int hint = int((info >> 2) & 3);
            // This width serves the sample counts, the change indices and the text lengths of this
            // one header, so a wrong value shifts everything read after it.
            const int width = hint == 0 ? 1 : (hint == 1 ? 2 : 4);
            const int type = int(info & 3);
            p.kind = type == 0 ? 0 : (type == 1 ? 1 : 2);
            const std::uint32_t metaIndex = (info >> 20) & 0xff;
            if (p.kind != 0) {
                p.scalarLike = p.kind == 1 || (info & 1) != 0;
                p.pod = int((info >> 4) & 0xf);
                p.extent = int((info >> 12) & 0xff);
                p.homogenous = (info & 0x400) != 0;
                p.numSamples = std::uint32_t(c.uint(width));
                if (info & 0x200) {
                    p.firstChanged = std::uint32_t(c.uint(width));
                    p.lastChanged = std::uint32_t(c.uint(width));
                } else if (info & 0x800) {
                    p.firstChanged = p.lastChanged = 0;
                } else {
                    p.firstChanged = 1;
                    // With no samples this wraps to the largest value, which does no harm because
                    // sample() rejects all indices first. With one sample the range 1 to 0 is
                    // empty and index 0 still maps to block 0.
                    p.lastChanged = p.numSamples - 1;
                }
                if (info & 0x100) {
                    throw std::runtime_error("a time sampling other than the default");
                }
            }
            p.name = c.text(c.uint(width));
            p.metaData = metaIndex == 0xff ? c.text(c.uint(width)) : metaDataTable.at(metaIndex);
            into.children.push_back(p);
        }
        if (into.children.size() + 1 != children.size()) {
            throw std::runtime_error("compound " + into.name + " has headers for " +
                                     std::to_string(into.children.size()) + " of " +
                                     std::to_string(children.size() - 1) + " properties");
        }
        for (std::size_t i = 0; i < into.children.size(); ++i) {
            into.children[i].group = children[i];
            if (into.children[i].kind == 0) {
                readCompound(into.children[i]);
            }
        }
    }

    // The values of sample `index` (after the 16-byte key) as T, mapped onto the stored samples.
    template <class T>
    std::vector<T> sample(const property& p, std::uint32_t index) const
    {
        if (p.kind == 0 || index >= p.numSamples) {
            throw std::runtime_error("no sample " + std::to_string(index) + " of " + p.name);
        }
        std::uint32_t stored = 0;
        // Indices before the first change share stored sample 0, and those after the last change
        // share the final one. With changes from 2 to 4, indices 0 to 5 map to 0, 0, 1, 2, 3, 3.
        if (p.firstChanged != 0 && index >= p.firstChanged) {
            stored = std::min(index, p.lastChanged) - p.firstChanged + 1;
        }
        const auto blocks = file.group(p.group);
        // An array stores a value block and a dimension block per sample, a scalar just the value
        // block.
        const std::size_t perSample = p.kind == 2 ? 2 : 1;
        if ((stored + 1) * perSample > blocks.size()) {
            throw std::runtime_error(p.name + " stores too few samples");
        }
        if (p.kind == 2 && !file.data(blocks[stored * 2 + 1]).empty()) {
            throw std::runtime_error(p.name + " has dimensions other than a plain list");
        }
        const auto bytes = file.data(blocks[stored * perSample]);
        if (bytes.empty()) {
            return {};
        }
        // T must be a plain type of the stored element's size. The remainder test catches some
        // mismatches, but p.pod is not compared with T.
        if (bytes.size() < 16 || (bytes.size() - 16) % sizeof(T) != 0) {
            throw std::runtime_error(p.name + " sample of an odd size");
        }
        std::vector<T> values((bytes.size() - 16) / sizeof(T));
        std::memcpy(values.data(), bytes.data() + 16, bytes.size() - 16);
        return values;
    }
};

} // namespace abcread
