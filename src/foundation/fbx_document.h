#pragma once

// The element tree of an FBX file and its codec. A file is a list of named elements, each
// with a list of typed values and a list of child elements; the scene objects of
// foundation/fbx_scene.h are built on top of it. Files are read in the binary layout and
// written in it or in the text layout.
//
// The binary layout (little-endian): the 23-byte magic, a uint32 version, the top elements,
// a null record and a footer. An element record is its end offset, value count and value
// bytes (uint32 each, uint64 from version 7500), a one-byte name length and the name, the
// values, the children and, when it has children or no values, a null record. Array values
// carry their length, an encoding (0 plain, 1 zlib) and their stored byte count.
//
// The reader takes outside input: every offset and length is checked against the bytes it
// has, arrays inflate to exactly the size their length announces, and nesting, element count
// and inflated bytes have caps; a damaged file is refused with a message saying where.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fbx {

// One value of an element. Integers and booleans are held in `integer`, floats and doubles in
// `number`, strings and raw bytes in `text`; arrays in `integers` or `numbers`. The type
// letter is the one the file stores, so a value is written back as it was read.
struct Property {
    char type = 'I';
    int64_t integer = 0;
    double number = 0.0;
    std::string text;
    std::vector<int64_t> integers;
    std::vector<double> numbers;

    static Property int16(int16_t v) { return withInteger('Y', v); }
    static Property boolean(bool v) { return withInteger('C', v ? 1 : 0); }
    static Property int32(int32_t v) { return withInteger('I', v); }
    static Property int64(int64_t v) { return withInteger('L', v); }
    static Property float32(float v) { return withNumber('F', v); }
    static Property float64(double v) { return withNumber('D', v); }
    static Property string(std::string_view v);
    static Property raw(std::string_view bytes);
    static Property int32Array(std::vector<int64_t> v);
    static Property int64Array(std::vector<int64_t> v);
    static Property float32Array(std::vector<double> v);
    static Property float64Array(std::vector<double> v);

    bool isInteger() const;
    bool isNumber() const { return type == 'F' || type == 'D' || isInteger(); }
    bool isString() const { return type == 'S' || type == 'R'; }
    bool isIntegerArray() const { return type == 'i' || type == 'l' || type == 'b'; }
    bool isNumberArray() const { return type == 'f' || type == 'd'; }
    // Any numeric value as a double (0 for strings and arrays).
    double asNumber() const;

private:
    static Property withInteger(char type, int64_t v);
    static Property withNumber(char type, double v);
};

struct Element {
    std::string name;
    std::vector<Property> values;
    std::vector<Element> children;
    // Written with a child block even when it has no children (objects whose readers expect
    // one); read as true when the file has one.
    bool block = false;

    // Appends a child and gives it, for building trees in order.
    Element& add(std::string childName, std::vector<Property> childValues = {});
    // The first child of that name, or null.
    const Element* child(std::string_view childName) const;
};

struct Document {
    uint32_t version = 7400;
    std::vector<Element> elements;
};

// Caps on what a file may ask of the reader.
struct ReadLimits {
    size_t maxDepth = 64;
    size_t maxElements = 8u << 20;
    // Values of every element together, arrays counted as one: each is held in a Property
    // of about a hundred bytes, whatever the one to nine bytes it takes in the file.
    size_t maxValues = 16u << 20;
    // The bytes every array of the file holds once read, together: eight a value (an int64 or
    // a double), whatever the value's size in the file.
    size_t maxArrayBytes = size_t(1) << 30;
};

// The whole file. Arrays of more than a few values are stored zlib-compressed.
std::vector<uint8_t> writeBinary(const Document& document);

// The whole file in the text layout of the same version, as the common text files are written:
// a comment header, then each element as "Name: value,value {" with its children indented by
// a tab and "}", a comma between values and a space after it only before a string
// ("A",-1,0,0). The top level holds blocks only: the FileId, CreationTime and Creator lines of
// binary files are left out (the header block names the creator). Strings are quoted
// ("&quot;" stands for a quote inside one) and object names "name\0\1Class" become
// "Class::name"; arrays are written "*count { a: v,v,... }"; booleans as T or F, raw bytes as
// a quoted base64 string. Numbers are written shortest that reads back to the same value.
std::string writeText(const Document& document);

// False, with the reason in error, for a file that is not binary FBX or is damaged.
bool readBinary(std::span<const uint8_t> bytes, Document& document, std::string& error,
                const ReadLimits& limits = {});

// Whether the bytes start as a binary FBX file.
bool hasBinaryMagic(std::span<const uint8_t> bytes);

} // namespace fbx
