#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <rapidjson/document.h>

// Strict reading of runtime character files. Every reader checks the type it expects and
// throws TarvickLoadError, naming where in the document the value sits, when the file holds
// something else: a damaged file must fail to load, not load into a character that reads
// outside its arrays.
namespace TarvickModule {

class TarvickLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value's place in the document, as a chain of keys (or array positions) on the reader's
// stack; it is turned into text only for a message.
struct jsonPath {
    const jsonPath* parent = nullptr;
    std::string_view key;
    int position = -1;
    // Read at the root only: what the document is, for messages.
    std::string_view document = "Runtime character file";

    jsonPath member(std::string_view name) const { return jsonPath{this, name, -1}; }
    jsonPath element(int index) const { return jsonPath{this, {}, index}; }
    std::string str() const;
};

[[noreturn]] void loadFail(const jsonPath& at, const std::string& problem);

inline std::string_view keyOf(const rapidjson::Value& name)
{
    return std::string_view(name.GetString(), name.GetStringLength());
}

const rapidjson::Value& requireObject(const rapidjson::Value& value, const jsonPath& at);
const rapidjson::Value& requireArray(const rapidjson::Value& value, const jsonPath& at);
// The member of an object (itself at `at`), or a failure when it is absent.
const rapidjson::Value& requireMember(const rapidjson::Value& object, const char* key, const jsonPath& at);
// The member, or null when it is absent.
const rapidjson::Value* findMember(const rapidjson::Value& object, const char* key);

float readFloat(const rapidjson::Value& value, const jsonPath& at);
// A number truncated to int; it must lie in the int range.
int readInt(const rapidjson::Value& value, const jsonPath& at);
bool readBool(const rapidjson::Value& value, const jsonPath& at);
std::string readString(const rapidjson::Value& value, const jsonPath& at);
std::vector<float> readFloats(const rapidjson::Value& value, const jsonPath& at);
std::vector<int> readInts(const rapidjson::Value& value, const jsonPath& at);
// The first two numbers of an array of at least two.
glm::vec2 readVec2(const rapidjson::Value& value, const jsonPath& at);
// A flat array x0, y0, x1, y1, ... as pairs; its length must be even.
std::vector<glm::vec2> readVec2Pairs(const rapidjson::Value& value, const jsonPath& at);
// A frame key: a whole decimal int with an optional leading '-'.
int readFrameKey(const rapidjson::Value& name, const jsonPath& at);

// A required member of an object at `at`, read by one of the readers above.
template <typename Read>
auto readMember(const rapidjson::Value& object, const char* key, const jsonPath& at, Read&& read)
{
    return read(requireMember(object, key, at), at.member(key));
}

} // namespace TarvickModule
