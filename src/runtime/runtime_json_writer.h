#pragma once

#include <charconv>
#include <cmath>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// The compact writer of the runtime files. With full precision off every float is printed
// with four decimals by WriteLowDouble, otherwise as the shortest text that reads back to
// the same double. JSON has no text for NaN or infinity: such a number makes its call return
// false and marks the writer failed, and the output must then be discarded.
class RuntimeJSONWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using Base = rapidjson::Writer<rapidjson::StringBuffer>;

    RuntimeJSONWriter(rapidjson::StringBuffer& out, bool fullPrecision)
        : Base(out), fullPrecision(fullPrecision)
    {
    }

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
        Prefix(rapidjson::kNumberType);
        return EndValue(WriteLowDouble(d));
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
        std::memcpy(os_->Push(length), text, length);
        return true;
    }

    bool hasFailed() const { return failed; }

private:
    bool fullPrecision;
    bool failed = false;
};
