/*
 * Turns parsed JSON values into C++ numbers, strings and vectors, checking type and range before
 * each conversion. A caller passes each value with a jsonPath that links back to its parent's, so
 * the parent paths must still be alive while a reader runs. The array readers extend that path by
 * an index and hand each element to a scalar reader. Failed checks meet in loadFail, which throws,
 * so no partly read result is returned.
 */
#include "runtime/tarvick_json_read.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace TarvickModule {

// Builds the text from the root down by recursion. A root with no key adds nothing, so member a,
// element 3, member b gives a[3]/b with no leading slash.
std::string jsonPath::str() const
{
    std::string parentText = parent ? parent->str() : std::string();
    if (position >= 0) {
        return parentText + "[" + std::to_string(position) + "]";
    }
    if (parentText.empty()) {
        return std::string(key);
    }
    return parentText + "/" + std::string(key);
}

// Walks up to the root because member() and element() leave the document label at its default.
// Callers rely on this never returning: the code after their checks assumes the check held.
void loadFail(const jsonPath& at, const std::string& problem)
{
    const jsonPath* root = &at;
    while (root->parent) {
        root = root->parent;
    }
    const std::string where = at.str();
    throw TarvickLoadError(std::string(root->document) + ": " + (where.empty() ? std::string("document") : where) +
                           ": " + problem);
}

const rapidjson::Value& requireObject(const rapidjson::Value& value, const jsonPath& at)
{
    if (!value.IsObject()) {
        loadFail(at, "expected an object");
    }
    return value;
}

const rapidjson::Value& requireArray(const rapidjson::Value& value, const jsonPath& at)
{
    if (!value.IsArray()) {
        loadFail(at, "expected an array");
    }
    return value;
}

const rapidjson::Value& requireMember(const rapidjson::Value& object, const char* key, const jsonPath& at)
{
    requireObject(object, at);
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) {
        loadFail(at, std::string("missing \"") + key + "\"");
    }
    return it->value;
}

// A value that is not an object also gives null, so the caller cannot tell it from an absent
// member.
const rapidjson::Value* findMember(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

float readFloat(const rapidjson::Value& value, const jsonPath& at)
{
    if (!value.IsNumber()) {
        loadFail(at, "expected a number");
    }
    // The comparison below is negated so that NaN, which compares false with everything, is
    // refused too.
    const double d = value.GetDouble();
    // Converting a double beyond the float range is undefined.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max()))) {
        loadFail(at, "number out of range");
    }
    return float(d);
}

int readInt(const rapidjson::Value& value, const jsonPath& at)
{
    if (value.IsInt()) {
        return value.GetInt();
    }
    if (!value.IsNumber()) {
        loadFail(at, "expected a number");
    }
    // The bounds are exclusive and one past the int range because the cast drops the fraction:
    // 2147483647.5 passes and becomes 2147483647, while 2147483648 fails.
    const double d = value.GetDouble();
    if (!(d > double(std::numeric_limits<int>::min()) - 1.0 &&
          d < double(std::numeric_limits<int>::max()) + 1.0)) {
        loadFail(at, "number out of range");
    }
    return int(d);
}

bool readBool(const rapidjson::Value& value, const jsonPath& at)
{
    if (!value.IsBool()) {
        loadFail(at, "expected true or false");
    }
    return value.GetBool();
}

std::string readString(const rapidjson::Value& value, const jsonPath& at)
{
    if (!value.IsString()) {
        loadFail(at, "expected a string");
    }
    return std::string(keyOf(value));
}

namespace {

template <typename T>
std::vector<T> readArray(const rapidjson::Value& value, const jsonPath& at,
                         T (*read)(const rapidjson::Value&, const jsonPath&))
{
    requireArray(value, at);
    std::vector<T> out;
    out.reserve(value.Size());
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
        out.push_back(read(value[i], at.element(int(i))));
    }
    return out;
}

} // namespace

std::vector<float> readFloats(const rapidjson::Value& value, const jsonPath& at)
{
    return readArray(value, at, readFloat);
}

std::vector<int> readInts(const rapidjson::Value& value, const jsonPath& at)
{
    return readArray(value, at, readInt);
}

glm::vec2 readVec2(const rapidjson::Value& value, const jsonPath& at)
{
    requireArray(value, at);
    if (value.Size() < 2) {
        loadFail(at, "expected at least 2 numbers");
    }
    return glm::vec2(readFloat(value[0], at.element(0)), readFloat(value[1], at.element(1)));
}

std::vector<glm::vec2> readVec2Pairs(const rapidjson::Value& value, const jsonPath& at)
{
    requireArray(value, at);
    // The loop reads i + 1, so an odd length must be refused first. Six numbers give three pairs,
    // the last read at i = 4 into out[2]; an empty array gives no pairs.
    if (value.Size() % 2 != 0) {
        loadFail(at, "expected pairs of numbers");
    }
    std::vector<glm::vec2> out(value.Size() / 2);
    for (rapidjson::SizeType i = 0; i < value.Size(); i += 2) {
        out[i / 2] = glm::vec2(readFloat(value[i], at.element(int(i))),
                               readFloat(value[i + 1], at.element(int(i + 1))));
    }
    return out;
}

int readFrameKey(const rapidjson::Value& name, const jsonPath& at)
{
    const std::string_view text = keyOf(name);
    int frame = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frame);
    // Parsing stops at the first character that does not fit, so the end is compared as well: 12a
    // and 1.5 fail here, as do an empty key and one beyond int. Leading zeros pass, so 7 and 07
    // name the same frame.
    if (ec != std::errc() || end != text.data() + text.size()) {
        loadFail(at, "frame key is not a whole number");
    }
    return frame;
}

} // namespace TarvickModule
