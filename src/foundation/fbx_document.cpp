/*
 * Turns a Document into the bytes of a binary or text FBX file, and reads the binary form back.
 * The byte writer appends to one buffer that begins with the file's magic, so buffer positions are
 * the offsets stored in records, and end offsets are patched once the content behind them is
 * written. The byte reader walks the same records recursively, each bounded by its parent's end,
 * and charges elements, values and array bytes to running totals held against ReadLimits. Its
 * first failure sets the message and unwinds the walk. The text writer goes over the same tree
 * with no counterpart for reading.
 */
#include "foundation/fbx_document.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace fbx {

namespace {

// The literal carries its own zero bytes, so its length has to come from kFbxMagicSize: strlen
// would stop at the first zero after the two spaces.
constexpr char kFbxMagic[] = "Kaydara FBX Binary  \0\x1a\0";
// 20 characters of text and the three bytes 0, 0x1a, 0; the terminator the compiler adds to the
// literal is not counted and must not reach the file.
constexpr size_t kFbxMagicSize = 23;
constexpr uint64_t kFbxMaxInflateRatio = 1032;
// Arrays of fewer bytes are stored as they are: compressing them would not pay.
constexpr size_t kFbxCompressFrom = 128;
// The closing block the format puts after the last element.
constexpr uint8_t kFbxFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                      0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
// Written as the last 16 bytes of the file. The reader stops at the null record after the top
// elements and does not look at it.
constexpr uint8_t kFbxFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                         0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Bytes one array item takes in the file, not in memory, where items are held as int64 or double.
// The default serves 'b', whose items are single bytes; 10 items of type 'i' take 40 bytes, 10 of
// type 'b' take 10.
size_t arrayItemSize(char type)
{
    switch (type) {
    case 'd':
    case 'l':
        return 8;
    case 'f':
    case 'i':
        return 4;
    default:
        return 1;
    }
}

// ---- Writing ----

class fbxByteWriter {
public:
    // From version 7500 the three size fields of a record are 64 bits wide: 7400 gives 4-byte
    // fields, 7500 gives 8-byte ones. The reader applies the same test, so the two must change
    // together.
    explicit fbxByteWriter(uint32_t version) : wide(version >= 7500) {}

    // Copies the value in the byte order of the host. The format is little-endian and nothing is
    // swapped here, so this relies on a little-endian machine; memcpy is used because positions in
    // the buffer are not aligned.
    template <typename T> void put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    void putBytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // Overwrites bytes already put and does not grow the buffer, so at + sizeof(T) must lie within
    // it.
    template <typename T> void patch(size_t at, T value)
    {
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    // An offset or count field, 32 or 64 bits by the version.
    size_t putField(uint64_t value)
    {
        // The position is handed back so that a field whose value is not known yet can be put as 0
        // and filled by patchField later.
        const size_t at = bytes.size();
        if (wide)
            put<uint64_t>(value);
        else
            put<uint32_t>(uint32_t(value));
        return at;
    }
    // Must write the same width that putField reserved, or it would overwrite the field that
    // follows.
    void patchField(size_t at, uint64_t value)
    {
        if (wide)
            patch<uint64_t>(at, value);
        else
            patch<uint32_t>(at, uint32_t(value));
    }
    // A record header of zeros: three size fields and the name length byte, so 3 * 8 + 1 = 25
    // bytes when wide and 3 * 4 + 1 = 13 otherwise.
    void putNullRecord() { bytes.resize(bytes.size() + (wide ? 25 : 13), 0); }

    // Flattens the items to their file width first, then stores count, encoding, stored size and
    // data. The count is the number of items, while the stored size is in bytes after any
    // compression, so the two differ for most types.
    void putArray(const Property& p)
    {
        std::vector<uint8_t> plain;
        // 'f' and 'd' live in numbers, the integer and bool arrays in integers; the other vector
        // is not looked at.
        const size_t count = p.isNumberArray() ? p.numbers.size() : p.integers.size();
        plain.reserve(count * arrayItemSize(p.type));
        auto append = [&plain](auto v) {
            const auto* b = reinterpret_cast<const uint8_t*>(&v);
            plain.insert(plain.end(), b, b + sizeof(v));
        };
        for (size_t i = 0; i < count; ++i) {
            // Values are narrowed to the type letter here, so what integers or numbers holds must
            // fit it: an 'i' array keeps the low 32 bits of each int64, and a 'b' array turns any
            // nonzero value into 1.
            switch (p.type) {
            case 'f':
                append(float(p.numbers[i]));
                break;
            case 'd':
                append(p.numbers[i]);
                break;
            case 'i':
                append(int32_t(p.integers[i]));
                break;
            case 'l':
                append(p.integers[i]);
                break;
            default:
                append(uint8_t(p.integers[i] != 0));
                break;
            }
        }
        put<uint32_t>(uint32_t(count));
        // 15 doubles make 120 bytes and are stored plain with encoding 0; 16 make 128 and go on to
        // zlib.
        if (plain.size() < kFbxCompressFrom) {
            put<uint32_t>(0);
            put<uint32_t>(uint32_t(plain.size()));
            putBytes(plain.data(), plain.size());
            return;
        }
        // compressBound gives the worst case, so data that does not shrink still has room.
        // packedSize goes in as the capacity and comes back as the length written, which is why
        // the stored size and the copy use it and not packed.size().
        uLongf packedSize = compressBound(uLong(plain.size()));
        std::vector<uint8_t> packed(packedSize);
        compress2(packed.data(), &packedSize, plain.data(), uLong(plain.size()), Z_DEFAULT_COMPRESSION);
        put<uint32_t>(1);
        put<uint32_t>(uint32_t(packedSize));
        putBytes(packed.data(), packedSize);
    }

    // Puts the type letter and then the payload. A letter not listed here is taken for an array,
    // so p.type must be one of those readValue knows for the file to be read back.
    void putValue(const Property& p)
    {
        put<char>(p.type);
        switch (p.type) {
        case 'Y':
            put<int16_t>(int16_t(p.integer));
            break;
        case 'C':
            put<uint8_t>(p.integer ? 1 : 0);
            break;
        case 'I':
            put<int32_t>(int32_t(p.integer));
            break;
        case 'L':
            put<int64_t>(p.integer);
            break;
        case 'F':
            put<float>(float(p.number));
            break;
        case 'D':
            put<double>(p.number);
            break;
        case 'S':
        case 'R':
            put<uint32_t>(uint32_t(p.text.size()));
            putBytes(p.text.data(), p.text.size());
            break;
        default:
            putArray(p);
            break;
        }
    }

    // Writes one record and, by recursion, its subtree. The end offset and the size of the values
    // are put as 0 and patched, because both follow from content not yet written. With 32-bit
    // fields, an element "A" at offset 27 with one int32 takes 13 bytes of header, 1 of name and 5
    // of value: its end offset is 46 and its value size 5.
    void putElement(const Element& e)
    {
        const size_t endAt = putField(0);
        putField(e.values.size());
        const size_t valueBytesAt = putField(0);
        // The name length is a single byte, so a longer name is cut to 255 bytes; the length and
        // the copy must use the same limit.
        put<uint8_t>(uint8_t(std::min<size_t>(e.name.size(), 255)));
        putBytes(e.name.data(), std::min<size_t>(e.name.size(), 255));
        const size_t valuesStart = bytes.size();
        for (const Property& p : e.values)
            putValue(p);
        // Has to come before the children are put, since the field covers the values alone.
        patchField(valueBytesAt, bytes.size() - valuesStart);
        for (const Element& c : e.children)
            putElement(c);
        // An element with values and no children ends right after its values unless block asks for
        // a child list. One with neither values nor children gets a null record too, and so reads
        // back with block set.
        if (e.block || !e.children.empty() || e.values.empty()) putNullRecord();
        // The end is an absolute offset from the start of the file, and it takes in the children
        // and the null record.
        patchField(endAt, bytes.size());
    }

    std::vector<uint8_t> bytes;

private:
    bool wide;
};

// ---- Reading ----

class fbxByteReader {
public:
    fbxByteReader(std::span<const uint8_t> bytes, uint32_t version, const ReadLimits& limits)
        : bytes(bytes), wide(version >= 7500), limits(limits)
    {
    }

    // The top elements, up to the null record that ends them.
    bool readTop(size_t from, std::vector<Element>& out)
    {
        // Position 0 is the start of the file and not of the first element, because end offsets
        // inside the records are absolute.
        size_t at = from;
        while (at < bytes.size()) {
            bool ended = false;
            Element e;
            if (!readElement(at, bytes.size(), 0, e, ended)) return false;
            // What follows the null record is the footer, which is left unread.
            if (ended) return true;
            out.push_back(std::move(e));
        }
        // Files that stop without the closing null record are common enough to accept.
        return true;
    }

    std::string error;

private:
    // Keeps the first message, so the innermost cause with its own position wins over those added
    // while the calls return. It gives false so that callers can write "return fail(...)".
    bool fail(size_t at, const std::string& what)
    {
        if (error.empty()) error = "byte " + std::to_string(at) + ": " + what;
        return false;
    }

    template <typename T> bool get(size_t& at, size_t end, T& value)
    {
        // The first test matters: with at beyond end, the unsigned subtraction would wrap to a
        // huge size and let the read through.
        if (at > end || end - at < sizeof(T)) return fail(at, "the file ends inside a record");
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    // Widens a 32-bit field to 64 bits, so the checks in readElement are the same for both
    // layouts.
    bool getField(size_t& at, size_t end, uint64_t& value)
    {
        if (wide) return get<uint64_t>(at, end, value);
        uint32_t v = 0;
        if (!get<uint32_t>(at, end, v)) return false;
        value = v;
        return true;
    }

    // Reads one record and its children, moving at to the record's end. The end passed in is the
    // parent's, so a child cannot reach into its parent's siblings. A null record sets nullRecord,
    // leaves e empty and is no failure.
    bool readElement(size_t& at, size_t end, size_t depth, Element& e, bool& nullRecord)
    {
        const size_t start = at;
        // Bounds the recursion, and so the stack it uses. The top elements have depth 0, so the
        // default limit of 64 lets through depths 0 to 64.
        if (depth > limits.maxDepth)
            return fail(at, "elements nest deeper than " + std::to_string(limits.maxDepth));
        // Counted before the header is read, so null records count as well.
        if (++elementCount > limits.maxElements)
            return fail(at, "more than " + std::to_string(limits.maxElements) + " elements");
        uint64_t endOffset = 0, valueCount = 0, valueBytes = 0;
        uint8_t nameLength = 0;
        if (!getField(at, end, endOffset) || !getField(at, end, valueCount) ||
            !getField(at, end, valueBytes) || !get<uint8_t>(at, end, nameLength))
            return false;
        // The four fields must be zero together; a zero end offset beside any other content falls
        // through to the range check below and is refused there.
        if (endOffset == 0 && valueCount == 0 && valueBytes == 0 && nameLength == 0) {
            nullRecord = true;
            return true;
        }
        // The record holds at least its own header.
        if (endOffset < at || endOffset > end) return fail(start, "an element ends outside its parent");
        // The end is now known to lie between at and the parent's end, so it fits size_t and
        // recordEnd - at cannot wrap in the tests that follow.
        const size_t recordEnd = size_t(endOffset);
        if (recordEnd - at < nameLength) return fail(at, "an element name runs past its record");
        e.name.assign(reinterpret_cast<const char*>(bytes.data() + at), nameLength);
        at += nameLength;
        if (valueBytes > recordEnd - at)
            return fail(at, "the values of \"" + e.name + "\" run past its record");
        const size_t valuesEnd = at + size_t(valueBytes);
        // Every value takes at least two bytes: a count beyond that is a lie.
        if (valueCount > valueBytes / 2 + 1) return fail(at, "\"" + e.name + "\" announces too many values");
        // valueTotal grows only after this test, so it stays at or below maxValues and the
        // subtraction cannot wrap.
        if (valueCount > limits.maxValues - valueTotal)
            return fail(at, "more than " + std::to_string(limits.maxValues) + " values");
        valueTotal += size_t(valueCount);
        // The count has been held against both the bytes of the record and the cap by now, which
        // keeps a false count from asking for a huge reservation.
        e.values.reserve(size_t(valueCount));
        for (uint64_t i = 0; i < valueCount; ++i) {
            Property p;
            if (!readValue(at, valuesEnd, p)) return fail(at, "in the values of \"" + e.name + "\"");
            e.values.push_back(std::move(p));
        }
        // Values that stop short of their announced size would leave the children starting at the
        // wrong place, so an exact fit is required.
        if (at != valuesEnd) return fail(at, "the values of \"" + e.name + "\" do not fill their bytes");
        // Bytes left after the values mean a child list, even if it holds nothing but a null
        // record. That keeps an empty block a block when the tree is written again.
        e.block = at < recordEnd;
        while (at < recordEnd) {
            bool ended = false;
            Element c;
            if (!readElement(at, recordEnd, depth + 1, c, ended)) return false;
            if (ended) break;
            e.children.push_back(std::move(c));
        }
        // The children may also fill the record exactly without a null record; bytes behind one
        // are refused.
        if (at != recordEnd) return fail(at, "\"" + e.name + "\" holds bytes after its null record");
        return true;
    }

    // Reads the type letter and the payload that goes with it. Small types are read into a local
    // of their file width and then widened, so that a negative int16 or int32 keeps its sign in
    // the int64.
    bool readValue(size_t& at, size_t end, Property& p)
    {
        if (!get<char>(at, end, p.type)) return false;
        switch (p.type) {
        case 'Y': {
            int16_t v = 0;
            if (!get(at, end, v)) return false;
            p.integer = v;
            return true;
        }
        case 'C': {
            uint8_t v = 0;
            if (!get(at, end, v)) return false;
            p.integer = v != 0;
            return true;
        }
        case 'I': {
            int32_t v = 0;
            if (!get(at, end, v)) return false;
            p.integer = v;
            return true;
        }
        case 'L':
            return get(at, end, p.integer);
        case 'F': {
            float v = 0;
            if (!get(at, end, v)) return false;
            p.number = v;
            return true;
        }
        case 'D':
            return get(at, end, p.number);
        case 'S':
        case 'R': {
            uint32_t length = 0;
            if (!get(at, end, length)) return false;
            // at does not pass end after a successful get, so end - at cannot wrap; comparing
            // lengths this way also avoids an overflow in at + length.
            if (length > end - at) return fail(at, "a string runs past its element");
            p.text.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
            at += length;
            return true;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b':
            return readArray(at, end, p);
        default:
            // at has moved past the letter already, so the message goes back one byte to point at
            // it.
            return fail(at - 1, std::string("unknown value type '") + p.type + "'");
        }
    }

    // Reads the three-field array header, decodes the data if packed and widens the items into
    // integers or numbers. The size checks come before anything is allocated, because count is the
    // file's own claim.
    bool readArray(size_t& at, size_t end, Property& p)
    {
        uint32_t count = 0, encoding = 0, stored = 0;
        if (!get(at, end, count) || !get(at, end, encoding) || !get(at, end, stored)) return false;
        if (stored > end - at) return fail(at, "an array runs past its element");
        const size_t item = arrayItemSize(p.type);
        // In 64 bits: the largest uint32 count times 8 still fits, where a 32-bit product would
        // wrap and pass the checks below.
        const uint64_t plainSize = uint64_t(count) * item;
        // Held as int64 or double: a bool array takes eight times its inflated bytes.
        const uint64_t heldSize = uint64_t(count) * 8;
        // arrayBytes runs over all arrays of the file, so many middling arrays are caught as well
        // as one large one. A bool array of 1000 values counts 8000 here. The total grows only
        // after the test, so the subtraction cannot wrap.
        if (heldSize > limits.maxArrayBytes - arrayBytes)
            return fail(at, "arrays larger than " + std::to_string(limits.maxArrayBytes >> 20) +
                                " MiB once read (" + std::to_string(count) + " values in one)");
        arrayBytes += size_t(heldSize);
        std::vector<uint8_t> inflated;
        const uint8_t* data = bytes.data() + at;
        if (encoding == 0) {
            if (stored != plainSize) return fail(at, "an array's length does not match its bytes");
        } else if (encoding == 1) {
            // Deflate shrinks at most about 1032 to 1: a larger claim is a lie, refused before
            // anything is allocated for it.
            if (plainSize > uint64_t(stored) * kFbxMaxInflateRatio + 64)
                return fail(at, "a compressed array announces more than its bytes can hold");
            // With 10 stored bytes the test above lets at most 10 * 1032 + 64 = 10384 bytes be
            // allocated here.
            inflated.resize(size_t(plainSize));
            uLongf got = uLongf(plainSize);
            // An empty destination still needs a valid pointer.
            uint8_t spare = 0;
            const int rc = uncompress(plainSize ? inflated.data() : &spare, &got, data, stored);
            // Z_OK alone is not enough: a stream that ends early also gives it, with got below the
            // size asked for, and the loop below would then read zeros as data.
            if (rc != Z_OK || got != plainSize)
                return fail(at, "a compressed array does not inflate to its announced length");
            // From here on data points into inflated instead of the file, so inflated has to live
            // until the loop below is done.
            data = inflated.data();
        } else {
            return fail(at, "unknown array encoding " + std::to_string(encoding));
        }
        at += stored;
        if (p.isNumberArray())
            p.numbers.resize(count);
        else
            p.integers.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Items need not be aligned in the file, so each is copied out with memcpy and not
            // read through a cast pointer.
            const uint8_t* v = data + i * item;
            switch (p.type) {
            case 'f': {
                float x;
                std::memcpy(&x, v, 4);
                // Float to double is exact, so narrowing the value again in putArray gives back
                // the same bits for ordinary numbers.
                p.numbers[i] = x;
                break;
            }
            case 'd':
                std::memcpy(&p.numbers[i], v, 8);
                break;
            case 'i': {
                int32_t x;
                std::memcpy(&x, v, 4);
                p.integers[i] = x;
                break;
            }
            case 'l':
                std::memcpy(&p.integers[i], v, 8);
                break;
            default:
                p.integers[i] = *v != 0;
                break;
            }
        }
        return true;
    }

    std::span<const uint8_t> bytes;
    bool wide;
    ReadLimits limits;
    size_t elementCount = 0;
    size_t valueTotal = 0;
    size_t arrayBytes = 0;
};

} // namespace

// The letter decides how integer is written later, so it must be one of 'Y', 'C', 'I' or 'L'. The
// remaining fields keep their defaults.
Property Property::withInteger(char type, int64_t v)
{
    Property p;
    p.type = type;
    p.integer = v;
    return p;
}

Property Property::withNumber(char type, double v)
{
    Property p;
    p.type = type;
    p.number = v;
    return p;
}

Property Property::string(std::string_view v)
{
    Property p;
    p.type = 'S';
    p.text = std::string(v);
    return p;
}

// Differs from string only in the letter: in binary both are a length and bytes, but in text an
// 'R' becomes base64 and an 'S' a quoted string.
Property Property::raw(std::string_view bytes)
{
    Property p = string(bytes);
    p.type = 'R';
    return p;
}

// The vector holds int64 because both integer array types share it; the values must fit 32 bits,
// since the binary writer narrows them.
Property Property::int32Array(std::vector<int64_t> v)
{
    Property p;
    p.type = 'i';
    p.integers = std::move(v);
    return p;
}

Property Property::int64Array(std::vector<int64_t> v)
{
    Property p = int32Array(std::move(v));
    p.type = 'l';
    return p;
}

// Takes doubles but is stored as floats: both writers narrow each value to float when they put it.
Property Property::float32Array(std::vector<double> v)
{
    Property p;
    p.type = 'f';
    p.numbers = std::move(v);
    return p;
}

Property Property::float64Array(std::vector<double> v)
{
    Property p = float32Array(std::move(v));
    p.type = 'd';
    return p;
}

// Booleans count as integers, so isNumber and asNumber accept them too, as 0 or 1.
bool Property::isInteger() const
{
    return type == 'Y' || type == 'C' || type == 'I' || type == 'L';
}

double Property::asNumber() const
{
    if (isInteger()) return double(integer);
    if (type == 'F' || type == 'D') return number;
    return 0.0;
}

// The reference points into the children vector, so the next add to the same element may leave it
// dangling. Finish with one child, its own children included, before adding the next sibling.
Element& Element::add(std::string childName, std::vector<Property> childValues)
{
    children.push_back(Element{std::move(childName), std::move(childValues), {}, false});
    return children.back();
}

const Element* Element::child(std::string_view childName) const
{
    for (const Element& c : children)
        if (c.name == childName) return &c;
    return nullptr;
}

namespace {

// ---- Writing the text layout ----

class fbxTextWriter {
public:
    std::string out;

    // Writes one element, indented by depth, with its line break. An element without values opens
    // with two spaces, as in "Objects:  {", one from after the colon and one from before the
    // brace.
    void putElement(const Element& e, int depth)
    {
        out.append(size_t(depth), '\t');
        out += e.name;
        out += ": ";
        for (size_t i = 0; i < e.values.size(); ++i) {
            // As the common text files have it: a space after the comma only before a string
            // ("A",-1,0,0); readers that split property lines at '",' take " -1" for no number.
            if (i > 0) out += e.values[i].isString() ? ", " : ",";
            putValue(e.values[i], depth);
        }
        // The same rule as in the binary putElement: only an element that has values, no children
        // and no block flag goes without braces.
        if (!e.block && e.children.empty() && !e.values.empty()) {
            out += '\n';
            return;
        }
        out += " {\n";
        for (const Element& c : e.children)
            putElement(c, depth + 1);
        out.append(size_t(depth), '\t');
        out += "}\n";
    }

private:
    template <typename T> void putNumber(T value)
    {
        // Shortest form, with no dependence on the locale, so the decimal sign is a point
        // everywhere. 64 bytes are more than the longest int64 or double takes, and to_chars adds
        // no terminator, hence the end pointer.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }

    void putReal(double value, bool single)
    {
        // Text has no spelling of infinities or NaN that readers agree on.
        if (!std::isfinite(value)) value = 0.0;
        // The float overload finds the shortest text for a float: 0.1f gives 0.1, while the same
        // value passed as a double would give 0.10000000149011612.
        if (single)
            putNumber(float(value));
        else
            putNumber(value);
    }

    // Turns the stored name "Cube\0\1Model" into "Model::Cube" and quotes the result. A string
    // without the separator is written as it is.
    void putString(const std::string& text)
    {
        // "name\0\1Class" is how binary files join an object's name to its class.
        std::string shown = text;
        // The separator is built with its length given, because a plain literal would end at its
        // leading zero byte.
        if (const size_t cut = text.find(std::string("\0\1", 2)); cut != std::string::npos)
            shown = text.substr(cut + 2) + "::" + text.substr(0, cut);
        out += '"';
        for (char c : shown) {
            if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        out += '"';
    }

    // Every three bytes become four digits, and a short last group is filled up with '='. The
    // single byte 0x4D gives n = 1 and a chunk of 0x4D0000, so digits 19 and 16 are put and then
    // two signs: "TQ==".
    void putBase64(const std::string& bytes)
    {
        static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        out += '"';
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const size_t n = std::min<size_t>(3, bytes.size() - i);
            uint32_t chunk = 0;
            // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended over the rest
            // of the chunk.
            for (size_t k = 0; k < 3; ++k)
                chunk = chunk << 8 | (k < n ? uint8_t(bytes[i + k]) : 0u);
            for (size_t k = 0; k < 4; ++k)
                out += k <= n ? kDigits[(chunk >> (18 - 6 * k)) & 63] : '=';
        }
        out += '"';
    }

    // Puts the closing brace at the element's own depth and no line break after it; putElement
    // adds that.
    void putArray(const Property& p, int depth)
    {
        const bool integral = p.isIntegerArray();
        const size_t count = integral ? p.integers.size() : p.numbers.size();
        out += '*';
        putNumber(count);
        out += " {\n";
        out.append(size_t(depth + 1), '\t');
        out += "a: ";
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) out += ',';
            // Items of a bool array are 1 and 0, unlike a single boolean, which putValue writes as
            // T or F.
            if (p.type == 'b')
                out += p.integers[i] != 0 ? '1' : '0';
            else if (integral)
                putNumber(p.integers[i]);
            else
                putReal(p.numbers[i], p.type == 'f');
        }
        out += '\n';
        out.append(size_t(depth), '\t');
        out += '}';
    }

    void putValue(const Property& p, int depth)
    {
        switch (p.type) {
        case 'C':
            out += p.integer ? 'T' : 'F';
            break;
        case 'Y':
        case 'I':
        case 'L':
            putNumber(p.integer);
            break;
        case 'F':
        case 'D':
            putReal(p.number, p.type == 'F');
            break;
        case 'S':
            putString(p.text);
            break;
        case 'R':
            putBase64(p.text);
            break;
        default:
            putArray(p, depth);
            break;
        }
    }
};

// The file id, time and creator lines that binary files carry beside the header block: text
// files have the header block alone, and their readers take nothing but blocks at the top.
bool isBinaryOnly(const Element& top)
{
    return top.name == "FileId" || top.name == "CreationTime" || top.name == "Creator";
}

} // namespace

std::string writeText(const Document& document)
{
    // The version digits are split for the title line: 7400 gives 7.4.0 and 7530 gives 7.5.3.
    fbxTextWriter writer;
    const uint32_t v = document.version;
    writer.out = "; FBX " + std::to_string(v / 1000) + "." + std::to_string(v / 100 % 10) + "." +
                 std::to_string(v % 100 / 10) + " project file\n" +
                 "; ----------------------------------------------------\n\n";
    for (const Element& e : document.elements)
        if (!isBinaryOnly(e)) writer.putElement(e, 0);
    // A member is not moved out by a plain return, so without the move the whole text would be
    // copied.
    return std::move(writer.out);
}

bool hasBinaryMagic(std::span<const uint8_t> bytes)
{
    // The length test comes first, so memcmp does not read past a short input.
    return bytes.size() >= kFbxMagicSize && std::memcmp(bytes.data(), kFbxMagic, kFbxMagicSize) == 0;
}

// The magic has to be the first thing in the buffer, since the records store buffer positions as
// file offsets. After the top elements come their null record and the footer.
std::vector<uint8_t> writeBinary(const Document& document)
{
    fbxByteWriter out(document.version);
    out.putBytes(kFbxMagic, kFbxMagicSize);
    out.put<uint32_t>(document.version);
    for (const Element& e : document.elements)
        out.putElement(e);
    out.putNullRecord();
    out.putBytes(kFbxFooterId, sizeof kFbxFooterId);
    // Pads with zeros to the next multiple of 16: a size of 100 becomes 112, and 96 stays 96.
    out.bytes.resize((out.bytes.size() + 15) & ~size_t(15), 0);
    out.put<uint32_t>(0);
    out.put<uint32_t>(document.version);
    out.bytes.resize(out.bytes.size() + 120, 0);
    out.putBytes(kFbxFooterMagic, sizeof kFbxFooterMagic);
    return std::move(out.bytes);
}

// Checks the header and hands the rest to the byte reader. The document is reset first, so nothing
// from before the call remains. After a failure its elements are empty, but version may keep the
// number that was read.
bool readBinary(std::span<const uint8_t> bytes, Document& document, std::string& error,
                const ReadLimits& limits)
{
    document = Document{};
    if (!hasBinaryMagic(bytes)) {
        // "; FBX" is how writeText begins its title line, so a text file gets a message of its
        // own.
        error = bytes.size() >= 5 && std::memcmp(bytes.data(), "; FBX", 5) == 0
                    ? "this is a text FBX file; only binary FBX files are read"
                    : "not a binary FBX file";
        return false;
    }
    if (bytes.size() < kFbxMagicSize + 4) {
        error = "the file ends inside its header";
        return false;
    }
    std::memcpy(&document.version, bytes.data() + kFbxMagicSize, 4);
    // Tested before the reader is made, because the version decides the width of the record fields
    // and a wrong guess would misread all of them.
    if (document.version < 7000 || document.version >= 8000) {
        error = "FBX version " + std::to_string(document.version) + " is not read (7000 to 7999 are)";
        return false;
    }
    fbxByteReader reader(bytes, document.version, limits);
    if (!reader.readTop(kFbxMagicSize + 4, document.elements)) {
        error = reader.error;
        document.elements.clear();
        return false;
    }
    return true;
}

} // namespace fbx
