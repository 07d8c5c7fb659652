/*
 * Converts single members of a JSON object to and from C++ values. A reader hands its default and
 * a converter to readMember, which finds the key, runs the converter and returns either the
 * converted value or the default. A writer builds a value with the document's allocator and passes
 * it to putMember, which replaces any member found under the key. Damage goes through
 * reportDamage, which prints it and records it in the watches alive on the thread. parseJson comes
 * first when the text is from outside, since it bounds the nesting before the recursive parser
 * runs.
 */
#include "foundation/json_read_write.h"
#include "platform/report.h"

#include <cmath>
#include <limits>
#include <sstream>

#include <box2d/b2_math.h>
#include <glm/gtc/type_ptr.hpp>
#include <rapidjson/error/en.h>

namespace dataExSerialize {

using rapidjson::Document;
using rapidjson::Value;

// Scans the raw text once with a counter instead of recursion, so the check itself cannot exhaust
// the stack. With maxDepth 2, the text [[[ gives 2, the offset of the third bracket. Stray closing
// brackets may take the counter below zero, which does no harm: the parser stops with an error at
// the first of them.
std::ptrdiff_t findTooDeepJson(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. A backslash as the
            // last character moves i past the end, which ends the loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The bracket is counted before the comparison, so exactly maxDepth open levels still
            // pass.
            if (++depth > maxDepth) return std::ptrdiff_t(i);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return -1;
}

// On success why is left untouched, so callers must go by the return value and not by whether why
// is empty.
bool parseJson(Document& doc, std::string_view text, std::string* why)
{
    // Has to run before Parse, which recurses once per level and could overflow the stack on deep
    // input.
    const std::ptrdiff_t tooDeep = findTooDeepJson(text);
    if (tooDeep >= 0) {
        doc.SetNull();
        if (why)
            *why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels (at byte " +
                   std::to_string(tooDeep) + ")";
        return false;
    }
    // The length is passed along because a string_view need not end in a null character.
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) {
        if (why)
            *why = std::string(rapidjson::GetParseError_En(doc.GetParseError())) + " (at byte " +
                   std::to_string(doc.GetErrorOffset()) + ")";
        // Gives callers one known state after a failure, whatever the parser had stored by then.
        doc.SetNull();
        return false;
    }
    return true;
}

namespace {
// Head of a linked list of the live watches on this thread, chained through outer; null when
// nobody is watching.
thread_local damageWatch* innermostWatch = nullptr;
} // namespace

damageWatch::damageWatch() : outer(innermostWatch)
{
    innermostWatch = this;
}

// Unlinks by restoring the previous head, so watches must end in the reverse order of their
// creation and on the same thread, as local variables do.
damageWatch::~damageWatch()
{
    innermostWatch = outer;
}

void reportDamage(const std::string& message)
{
    tvk::report() << message;
    // Walks from the innermost watch outwards and gives each its own copy, so an enclosing watch
    // also learns of damage found inside a nested one.
    for (damageWatch* watch = innermostWatch; watch; watch = watch->outer)
        watch->reports.push_back(message);
}

// Works on a view of message and copies only the remainder. For example, "load() - ERROR! reader()
// - no frames." loses everything through the mark, then "reader() - ", then the full stop, leaving
// "no frames". A message without a mark only loses trailing full stops and spaces.
std::string withoutReaderName(const std::string& message)
{
    std::string_view text = message;
    for (const std::string_view mark : {"ERROR! ", "WARNING! "}) {
        const std::size_t at = text.find(mark);
        if (at == std::string_view::npos) continue;
        text.remove_prefix(at + mark.size());
        // "ERROR! reader() - what": the reader's name follows the mark.
        const std::size_t call = text.find("() - ");
        // The text before "() - " is dropped only when it consists of identifier characters and
        // colons, so an ordinary sentence that happens to contain "() - " stays whole. The 5 is
        // the length of "() - ".
        if (call != std::string_view::npos &&
            text.substr(0, call).find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:") == std::string_view::npos)
            text.remove_prefix(call + 5);
        // Only one mark is removed, and "ERROR! " is looked for before "WARNING! ", wherever each
        // stands in the text.
        break;
    }
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

bool numberAsFloat(const Value& v, float& out)
{
    // The comparison is written as a negated <= so that NaN, for which every comparison is false,
    // is refused too. The range must be checked before the cast, while the value is still a
    // double.
    if (!v.IsNumber() || !(std::fabs(v.GetDouble()) <= double(std::numeric_limits<float>::max()))) return false;
    out = static_cast<float>(v.GetDouble());
    return true;
}

bool isObjectElement(const Value& element, const std::string& reader, const std::string& what)
{
    if (element.IsObject()) return true;
    reportDamage(reader + " - ERROR! " + what + " is not an object; it is left out.");
    return false;
}

// With members a, b, c, d, writing b gives a, d, c, b. The target must already be an object, value
// must have been built with doc's allocator, and value is null afterwards because AddMember moves
// it. If the key occurs twice, only the first occurrence is removed.
void putMember(Document& doc, Value& target, const std::string& key, Value& value)
{
    auto& alloc = doc.GetAllocator();
    auto found = target.FindMember(key);
    if (found != target.MemberEnd()) target.RemoveMember(found);
    // The key is copied into the document's allocator, so it may outlive the caller's string.
    target.AddMember(Value(key, alloc), value, alloc);
}

namespace {

// The converters from here on share one contract with readMember: return true with out filled, or
// false when the value does not fit, in which case out may be half written and must be discarded.
bool asBool(const Value& v, bool& out)
{
    if (!v.IsBool()) return false;
    out = v.GetBool();
    return true;
}

bool asInt(const Value& v, int& out)
{
    // IsInt refuses numbers written with a fraction, such as 3.0, and those outside the range of
    // int, such as 3000000000. Nothing is rounded or cut.
    if (!v.IsInt()) return false;
    out = v.GetInt();
    return true;
}

// A number a float holds: beyond ±FLT_MAX it would become infinite, which no later arithmetic
// and no save could carry.
bool fitsFloat(const Value& v)
{
    float unused = 0.0f;
    return numberAsFloat(v, unused);
}

bool asFloat(const Value& v, float& out)
{
    return numberAsFloat(v, out);
}

// The first number of the value (a number, or the elements or members of an array or object)
// that no float holds; null when there is none.
const Value* numberBeyondFloat(const Value& v)
{
    // Looks one level deep only, which matches the flat arrays and maps the readers accept;
    // numbers inside nested containers are not examined.
    if (v.IsNumber()) return fitsFloat(v) ? nullptr : &v;
    if (v.IsArray()) {
        for (const Value& element : v.GetArray())
            if (element.IsNumber() && !fitsFloat(element)) return &element;
    } else if (v.IsObject()) {
        for (const auto& member : v.GetObject())
            if (member.value.IsNumber() && !fitsFloat(member.value)) return &member.value;
    }
    return nullptr;
}

bool asString(const Value& v, std::string& out)
{
    if (!v.IsString()) return false;
    // Copies by length, so a string with an embedded null character is kept whole.
    out.assign(v.GetString(), v.GetStringLength());
    return true;
}

// One unsuitable element fails the entire array: [1, "x"] read as ints returns false with out
// already resized, and readMember then drops it for the default.
template <class T, class Element> bool asArray(const Value& v, std::vector<T>& out, Element element)
{
    if (!v.IsArray()) return false;
    out.resize(v.Size());
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        T item{};
        if (!element(v[i], item)) return false;
        out[i] = std::move(item);
    }
    return true;
}

// A name stored twice ends with its later value.
template <class T, class Element> bool asMap(const Value& v, std::map<std::string, T>& out, Element element)
{
    if (!v.IsObject()) return false;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        T item{};
        if (!element(m->value, item)) return false;
        out[std::string(m->name.GetString(), m->name.GetStringLength())] = std::move(item);
    }
    return true;
}

// Numbers of a flat array, up to `count` of them; missing ones stay as they are.
bool asFloats(const Value& v, float* out, rapidjson::SizeType count)
{
    if (!v.IsArray()) return false;
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        // Elements past count are checked as well, though not stored: with count 2, [1, 2, "x"] is
        // refused while [1, 2, 3] gives 1 and 2.
        if (!fitsFloat(v[i])) return false;
        if (i < count) out[i] = static_cast<float>(v[i].GetDouble());
    }
    return true;
}

template <class Point> bool asPointArray(const Value& v, std::vector<Point>& out)
{
    std::vector<float> flat;
    if (!asArray(v, flat, asFloat)) return false;
    out.clear();
    out.reserve(flat.size() / 2);
    // Starts at the second number of each pair, so an odd number at the end is dropped: five
    // numbers give i = 1 and 3, hence two points.
    for (std::size_t i = 1; i < flat.size(); i += 2)
        out.push_back(Point(flat[i - 1], flat[i]));
    return true;
}

// The first member of the key converted by `convert`; the warning and `fallback` when there is
// none or it holds another type. A number too large for a float is damage: read as infinity it
// would leave a project that draws nothing and can never be saved.
template <class T, class Convert>
T readMember(const Value& obj, const std::string& key, const char* prefix, T fallback, Convert convert)
{
    // FindMember may only be called on an object, so any other value of obj falls through to the
    // warning.
    if (obj.IsObject()) {
        auto found = obj.FindMember(key);
        if (found != obj.MemberEnd()) {
            // Starts from the default, so a converter that fills only part of its output, such as
            // asFloats on a short array, leaves the rest at the default.
            T result = fallback;
            if (convert(found->value, result)) return result;
            // The conversion failed, so this separates an oversized number, which is damage, from
            // a mere difference of type, which gets the warning below.
            if (const Value* number = numberBeyondFloat(found->value)) {
                const std::string_view reader(prefix);
                std::ostringstream message;
                // Keeps the part of prefix before " - ", so "readFloat() - Warning, " yields
                // "readFloat()" and the message has the form withoutReaderName can strip.
                message << reader.substr(0, reader.find(" - ")) << " - ERROR! \"" << key << "\" holds "
                        << number->GetDouble() << ", more than the largest number a value can have ("
                        << std::numeric_limits<float>::max() << ")";
                reportDamage(message.str());
                return fallback;
            }
        }
    }
    // Printed but not passed to reportDamage: a missing or wrongly typed member does not mark the
    // file as damaged for a damageWatch.
    tvk::report() << prefix << key << " not found!";
    return fallback;
}

template <class T, class Element>
Value makeArray(Document& doc, const std::vector<T>& values, Element element)
{
    auto& alloc = doc.GetAllocator();
    Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(values.size()), alloc);
    for (const T& item : values)
        array.PushBack(element(item), alloc);
    return array;
}

// The map is walked in key order, so equal maps give the same member order in the file.
template <class T, class Element>
Value makeMap(Document& doc, const std::map<std::string, T>& values, Element element)
{
    auto& alloc = doc.GetAllocator();
    Value object(rapidjson::kObjectType);
    for (const auto& [name, item] : values) {
        Value v = element(item);
        object.AddMember(Value(name, alloc), v, alloc);
    }
    return object;
}

// Stores x0, y0, x1, y1 and so on, the layout asPointArray reads. Widening a float to double is
// exact, so casting back gives the same float.
template <class Point> Value makeFlatPoints(Document& doc, const std::vector<Point>& points)
{
    auto& alloc = doc.GetAllocator();
    Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(points.size() * 2), alloc);
    for (const Point& p : points) {
        array.PushBack(static_cast<double>(p.x), alloc);
        array.PushBack(static_cast<double>(p.y), alloc);
    }
    return array;
}

// The caller guarantees count readable floats at values; with count 0 the pointer is never read,
// so an empty vector's data() will do.
Value makeFloats(Document& doc, const float* values, rapidjson::SizeType count)
{
    auto& alloc = doc.GetAllocator();
    Value array(rapidjson::kArrayType);
    array.Reserve(count, alloc);
    for (rapidjson::SizeType i = 0; i < count; ++i)
        array.PushBack(static_cast<double>(values[i]), alloc);
    return array;
}

} // namespace

void writeBool(Document& doc, Value& target, const std::string& key, bool value)
{
    Value v(value);
    putMember(doc, target, key, v);
}

void writeInt(Document& doc, Value& target, const std::string& key, int value)
{
    Value v(value);
    putMember(doc, target, key, v);
}

void writeFloat(Document& doc, Value& target, const std::string& key, float value)
{
    Value v(static_cast<double>(value));
    putMember(doc, target, key, v);
}

void writeString(Document& doc, Value& target, const std::string& key, const std::string& value)
{
    Value v(value, doc.GetAllocator());
    putMember(doc, target, key, v);
}

void writeIntArray(Document& doc, Value& target, const std::string& key, const std::vector<int>& values)
{
    Value v = makeArray(doc, values, [](int i) { return Value(i); });
    putMember(doc, target, key, v);
}

void writeFloatArray(Document& doc, Value& target, const std::string& key, const std::vector<float>& values)
{
    Value v = makeFloats(doc, values.data(), static_cast<rapidjson::SizeType>(values.size()));
    putMember(doc, target, key, v);
}

void writeStringArray(Document& doc, Value& target, const std::string& key,
                      const std::vector<std::string>& values)
{
    auto& alloc = doc.GetAllocator();
    // Each string is copied into the document's allocator, so the document does not depend on the
    // vector staying alive.
    Value v = makeArray(doc, values, [&alloc](const std::string& s) { return Value(s, alloc); });
    putMember(doc, target, key, v);
}

void writeStringMap(Document& doc, Value& target, const std::string& key,
                    const std::map<std::string, std::string>& values)
{
    auto& alloc = doc.GetAllocator();
    Value v = makeMap(doc, values, [&alloc](const std::string& s) { return Value(s, alloc); });
    putMember(doc, target, key, v);
}

void writeFloatMap(Document& doc, Value& target, const std::string& key,
                   const std::map<std::string, float>& values)
{
    Value v = makeMap(doc, values, [](float f) { return Value(static_cast<double>(f)); });
    putMember(doc, target, key, v);
}

void writeIntMap(Document& doc, Value& target, const std::string& key,
                 const std::map<std::string, int>& values)
{
    Value v = makeMap(doc, values, [](int i) { return Value(i); });
    putMember(doc, target, key, v);
}

void writeb2Vec2(Document& doc, Value& target, const std::string& key, const b2Vec2& value)
{
    // Gathers the two members into an array, which makeFloats needs.
    const float xy[2] = {value.x, value.y};
    Value v = makeFloats(doc, xy, 2);
    putMember(doc, target, key, v);
}

void writeb2Vec2Array(Document& doc, Value& target, const std::string& key, const std::vector<b2Vec2>& values)
{
    Value v = makeFlatPoints(doc, values);
    putMember(doc, target, key, v);
}

void writeGlmVec2(Document& doc, Value& target, const std::string& key, const glm::vec2& value)
{
    Value v = makeFloats(doc, glm::value_ptr(value), 2);
    putMember(doc, target, key, v);
}

void writeGlmVec2Array(Document& doc, Value& target, const std::string& key,
                       const std::vector<glm::vec2>& values)
{
    Value v = makeFlatPoints(doc, values);
    putMember(doc, target, key, v);
}

void writeGlmVec3(Document& doc, Value& target, const std::string& key, const glm::vec3& value)
{
    Value v = makeFloats(doc, glm::value_ptr(value), 3);
    putMember(doc, target, key, v);
}

void writeGlmVec4(Document& doc, Value& target, const std::string& key, const glm::vec4& value)
{
    Value v = makeFloats(doc, glm::value_ptr(value), 2);
    putMember(doc, target, key, v);
}

void writeMat4(Document& doc, Value& target, const std::string& key, const glm::mat4& value)
{
    // Element 12 of the stored array is value[3][0], the x of the fourth column; readMat4 fills
    // its matrix in the same order.
    Value v = makeFloats(doc, glm::value_ptr(value), 16);
    putMember(doc, target, key, v);
}

bool readBool(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readBool() - Warning, ", false, asBool);
}

int readInt(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readInt() - Warning, ", 0, asInt);
}

float readFloat(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readFloat() - Warning, ", 0.0f, asFloat);
}

std::string readString(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readString() - Warning, ", std::string(), asString);
}

std::vector<int> readIntArray(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readIntArray() - Warning, ", std::vector<int>(),
                      [](const Value& v, std::vector<int>& out) { return asArray(v, out, asInt); });
}

std::vector<float> readFloatArray(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readFloatArray() - Warning, ", std::vector<float>(),
                      [](const Value& v, std::vector<float>& out) { return asArray(v, out, asFloat); });
}

std::vector<std::string> readStringArray(const Value& obj, const std::string& key)
{
    return readMember(
        obj, key, "readStringArray() - Warning, ", std::vector<std::string>(),
        [](const Value& v, std::vector<std::string>& out) { return asArray(v, out, asString); });
}

std::map<std::string, std::string> readStringMap(const Value& obj, const std::string& key)
{
    using Map = std::map<std::string, std::string>;
    return readMember(obj, key, "readStringMap() - Warning, ", Map(),
                      [](const Value& v, Map& out) { return asMap(v, out, asString); });
}

std::map<std::string, float> readFloatMap(const Value& obj, const std::string& key)
{
    using Map = std::map<std::string, float>;
    return readMember(obj, key, "readFloatMap() - Warning, ", Map(),
                      [](const Value& v, Map& out) { return asMap(v, out, asFloat); });
}

std::map<std::string, int> readIntMap(const Value& obj, const std::string& key)
{
    using Map = std::map<std::string, int>;
    return readMember(obj, key, "readIntMap() - Warning, ", Map(),
                      [](const Value& v, Map& out) { return asMap(v, out, asInt); });
}

b2Vec2 readb2Vec2(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readb2Vec2() - Warning, ", b2Vec2(0.0f, 0.0f),
                      [](const Value& v, b2Vec2& out) {
                          // A short array keeps zero for what it lacks: [5] reads as (5, 0).
                          float xy[2] = {0.0f, 0.0f};
                          if (!asFloats(v, xy, 2)) return false;
                          out.Set(xy[0], xy[1]);
                          return true;
                      });
}

std::vector<b2Vec2> readb2Vec2Array(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readb2Vec2Array() - Warning, ", std::vector<b2Vec2>(), asPointArray<b2Vec2>);
}

glm::vec2 readGlmVec2(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readGlmVec2() - Warning, ", glm::vec2(0.0f),
                      [](const Value& v, glm::vec2& out) { return asFloats(v, glm::value_ptr(out), 2); });
}

// Warns with the same text as readb2Vec2Array.
std::vector<glm::vec2> readGlmVec2Array(const Value& obj, const std::string& key)
{
    // The shared text also feeds the damage message, so an oversized number here is reported under
    // readb2Vec2Array too.
    return readMember(obj, key, "readb2Vec2Array() - Warning, ", std::vector<glm::vec2>(),
                      asPointArray<glm::vec2>);
}

glm::vec3 readGlmVec3(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readGlmVec3() - Warning, ", glm::vec3(0.0f),
                      [](const Value& v, glm::vec3& out) { return asFloats(v, glm::value_ptr(out), 3); });
}

glm::vec4 readGlmVec4(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readGlmVec4() - Warning, ", glm::vec4(0.0f),
                      [](const Value& v, glm::vec4& out) {
                          // Sets w to 1 only once a member has been found. If the conversion then
                          // fails, readMember discards out and returns its all-zero default, so w
                          // tells the two cases apart: [3, 4] gives (3, 4, 0, 1).
                          out = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
                          return asFloats(v, glm::value_ptr(out), 2);
                      });
}

glm::mat4 readMat4(const Value& obj, const std::string& key)
{
    return readMember(obj, key, "readMat4() - Warning, ", glm::mat4(1.0f),
                      [](const Value& v, glm::mat4& out) {
                          // Decoded into a separate matrix, so that an array of the wrong length
                          // cannot leave out partly overwritten.
                          glm::mat4 m(1.0f);
                          if (!asFloats(v, glm::value_ptr(m), 16)) return false;
                          // Another length still counts as converted, which is why no warning is
                          // printed; an array holding something other than numbers failed above
                          // and does get one.
                          if (v.Size() == 16) out = m;
                          return true;
                      });
}

} // namespace dataExSerialize
