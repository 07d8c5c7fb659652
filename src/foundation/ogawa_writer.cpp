/*
 * Builds an Ogawa file front to back. Blocks pass through a memory buffer to the descriptor while
 * a running byte count supplies the offsets that parents list. Children must therefore be written
 * before their group, and the root goes to finish, which patches the header in place. The first
 * failure is kept and turns later writes into no-ops, so callers may check once at the end.
 */
#include "foundation/ogawa_writer.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "foundation/file_util.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t(1) << 20;
constexpr std::uint8_t kFrozen = 0xff;
constexpr std::size_t kFrozenAt = 5;
constexpr std::size_t kRootAt = 8;

void storeUint64(std::uint8_t* out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        out[i] = std::uint8_t(value >> (8 * i));
    }
}

} // namespace

ogawaWriter::ogawaWriter(int fd) : fd(fd)
{
    buffer.reserve(kBufferSize);
    // The frozen byte stays 0 until finish: a reader can tell a file cut short.
    const std::uint8_t header[kHeaderSize] = {'O', 'g', 'a', 'w', 'a', 0x00, 0x00, 0x01};
    append(header, sizeof header);
}

// The reference is the offset of the count, not of the bytes. Five bytes written right after the
// header sit at 16 and take 8 + 5, so the next block starts at 29.
ogawaWriter::childRef ogawaWriter::writeData(std::initializer_list<std::span<const std::uint8_t>> pieces)
{
    std::uint64_t total = 0;
    for (const auto& piece : pieces) {
        total += piece.size();
    }
    if (total == 0) {
        return kEmptyData;
    }
    const std::uint64_t at = position;
    appendUint64(total);
    for (const auto& piece : pieces) {
        append(piece.data(), piece.size());
    }
    return at | kDataBit;
}

ogawaWriter::childRef ogawaWriter::writeGroup(const std::vector<childRef>& children)
{
    if (children.empty()) {
        return kEmptyGroup;
    }
    const std::uint64_t at = position;
    appendUint64(children.size());
    for (const childRef child : children) {
        appendUint64(child);
    }
    return at;
}

bool ogawaWriter::finish(childRef root)
{
    if (!flush()) {
        return false;
    }
    std::uint8_t rootAt[8];
    storeUint64(rootAt, root);
    // The root offset goes in before the frozen byte, so the file is not marked complete while its
    // root is still unset.
    return writeAt(kRootAt, rootAt, sizeof rootAt) && writeAt(kFrozenAt, &kFrozen, 1);
}

void ogawaWriter::append(const void* bytes, std::size_t count)
{
    if (!good() || count == 0) {
        return;
    }
    position += count;
    if (buffer.size() + count <= kBufferSize) {
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        buffer.insert(buffer.end(), from, from + count);
        return;
    }
    // Large blocks go straight to the file rather than through the buffer.
    if (flush() && !writeAll(fd, bytes, count)) {
        fail("cannot write");
    }
}

void ogawaWriter::appendUint64(std::uint64_t value)
{
    std::uint8_t bytes[8];
    storeUint64(bytes, value);
    append(bytes, sizeof bytes);
}

bool ogawaWriter::flush()
{
    if (good() && !buffer.empty() && !writeAll(fd, buffer.data(), buffer.size())) {
        fail("cannot write");
    }
    buffer.clear();
    return good();
}

bool ogawaWriter::writeAt(std::uint64_t offset, const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    while (good() && count > 0) {
        const ssize_t n = ::pwrite(fd, from, count, off_t(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("cannot write the header");
            break;
        }
        from += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
    return good();
}

// Reads errno, so call it straight after the failed call.
void ogawaWriter::fail(const std::string& what)
{
    if (good()) {
        failure = what + ": " + std::strerror(errno);
    }
}
