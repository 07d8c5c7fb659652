#pragma once

// A valid grey PNG of the given size, all black: a few dozen kilobytes for millions of pixels,
// some hundred for a picture of 100 million rows. For the readers' limits on picture sizes.

#include <algorithm>
#include <string>
#include <vector>

#include <zlib.h>

namespace tvk::test {

inline std::string blackPng(unsigned width, unsigned height)
{
    const auto be32 = [](unsigned v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        return be32(unsigned(data.size())) + body +
               be32(unsigned(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    // Each row is a filter byte and black pixels, all zero: the rows go to the packer many at a
    // time.
    const std::size_t rowBytes = std::size_t(width) + 1;
    const std::size_t rowsAtOnce = std::max<std::size_t>(1, (std::size_t(1) << 20) / rowBytes);
    const std::vector<unsigned char> rows(rowsAtOnce * rowBytes, 0);
    z_stream z{};
    deflateInit(&z, 9);
    std::string packed;
    std::vector<unsigned char> out(1 << 16);
    for (std::size_t y = 0; y <= height;) {
        const std::size_t count = std::min<std::size_t>(rowsAtOnce, height - y);
        z.next_in = const_cast<Bytef*>(rows.data());
        z.avail_in = uInt(count * rowBytes);
        const int flush = count > 0 ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        y += count > 0 ? count : 1;
    }
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

} // namespace tvk::test
