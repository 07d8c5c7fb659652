#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// Writes the Ogawa container: a tree of groups and data blocks addressed by byte offset.
//
// Layout (all integers little-endian):
//   header   "Ogawa", a frozen byte (0x00 while writing, 0xff once complete), the version
//            bytes 0x00 0x01, then the uint64 offset of the root group;
//   data     a uint64 byte count followed by the bytes;
//   group    a uint64 child count followed by one uint64 per child: the child's offset, with
//            the top bit set when the child is data. An empty group or data block is not
//            stored; it is listed as offset 0 (with the data bit for data).
// Blocks are appended in the order they are written, so a group is written after its
// children and a block may be listed by several groups.
class ogawaWriter {
public:
    // A child as a group lists it.
    using childRef = std::uint64_t;
    static constexpr childRef kDataBit = std::uint64_t(1) << 63;
    static constexpr childRef kEmptyGroup = 0;
    static constexpr childRef kEmptyData = kDataBit;
    static constexpr std::size_t kHeaderSize = 16;

    // Writes the unfrozen header to the start of `fd`, a new empty file opened for writing.
    explicit ogawaWriter(int fd);
    ogawaWriter(const ogawaWriter&) = delete;
    ogawaWriter& operator=(const ogawaWriter&) = delete;

    // One data block made of the pieces in order.
    childRef writeData(std::initializer_list<std::span<const std::uint8_t>> pieces);
    childRef writeData(std::span<const std::uint8_t> bytes) { return writeData({bytes}); }
    childRef writeGroup(const std::vector<childRef>& children);
    // Writes the root's offset and the frozen flag; the file is complete when this succeeds.
    bool finish(childRef root);

    // False from the first failed write on; later writes do nothing.
    bool good() const { return failure.empty(); }
    // Why the first write failed.
    const std::string& error() const { return failure; }
    // Bytes written so far, buffered ones included.
    std::uint64_t size() const { return position; }

private:
    void append(const void* bytes, std::size_t count);
    void appendUint64(std::uint64_t value);
    bool flush();
    bool writeAt(std::uint64_t offset, const void* bytes, std::size_t count);
    void fail(const std::string& what);

    int fd;
    std::vector<std::uint8_t> buffer;
    std::uint64_t position = 0;
    std::string failure;
};
