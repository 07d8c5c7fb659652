#pragma once

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/file_util.h"

// The compact writer of the runtime files, onto any rapidjson output stream: a string buffer,
// or a file through RuntimeFileStream. With full precision off every float is printed with
// four decimals by WriteLowDouble, otherwise as the shortest text that reads back to the same
// double. JSON has no text for NaN or infinity: such a number makes its call return false and
// marks the writer failed, and the output must then be discarded.
template <typename OutputStream> class RuntimeJSONStreamWriter : public rapidjson::Writer<OutputStream> {
public:
    using Base = rapidjson::Writer<OutputStream>;

    RuntimeJSONStreamWriter(OutputStream& out, bool fullPrecision) : Base(out), fullPrecision(fullPrecision) {}

    // Hides the base's Double, which every caller of this class (and Document::Accept with
    // this class as handler) reaches instead.
    bool Double(double d)
    {
        if (!std::isfinite(d)) {
            failed = true;
            return false;
        }
        if (fullPrecision) {
            return Base::Double(d);
        }
        Base::Prefix(rapidjson::kNumberType);
        return Base::EndValue(WriteLowDouble(d));
    }

    // The "%.4f" text of the number, appended to the output; to_chars gives the same digits
    // as printf without depending on the process's locale.
    bool WriteLowDouble(double d)
    {
        // The widest finite double in fixed notation takes 309 digits, a sign and 5 more.
        char text[320];
        const std::to_chars_result result =
            std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 4);
        if (result.ec != std::errc()) {
            failed = true;
            return false;
        }
        const size_t length = size_t(result.ptr - text);
        rapidjson::PutReserve(*Base::os_, length);
        for (size_t i = 0; i < length; ++i) {
            rapidjson::PutUnsafe(*Base::os_, text[i]);
        }
        return true;
    }

    bool hasFailed() const { return failed; }

private:
    bool fullPrecision;
    bool failed = false;
};

using RuntimeJSONWriter = RuntimeJSONStreamWriter<rapidjson::StringBuffer>;

// A rapidjson output stream onto an open file descriptor through a buffer of fixed size, so
// that what a writer holds does not grow with the file. A failed write is kept: later bytes
// are dropped and failed() says so. Used by one thread at a time.
class RuntimeFileStream {
public:
    using Ch = char;
    static constexpr size_t kBufferSize = size_t(1) << 16;

    explicit RuntimeFileStream(int fd) : fd(fd) { buffer.reserve(kBufferSize); }
    RuntimeFileStream(const RuntimeFileStream&) = delete;
    RuntimeFileStream& operator=(const RuntimeFileStream&) = delete;

    void Put(char c)
    {
        if (buffer.size() == kBufferSize) {
            Flush();
        }
        buffer.push_back(c);
    }
    void Flush()
    {
        if (!failedWrite && !buffer.empty()) {
            failedWrite = !writeAll(fd, buffer.data(), buffer.size());
        }
        buffer.clear();
    }
    bool failed() const { return failedWrite; }

private:
    int fd;
    std::vector<char> buffer;
    bool failedWrite = false;
};
