#pragma once

// Typed members of persisted JSON objects: one writer and one reader per value type.
//
// Writers replace: an existing member of the key is removed (the object's last member takes
// its place) and the new one is appended. Readers never fail: a missing member, or one that
// holds another JSON type than the reader expects, prints "<reader>() - Warning, <key> not
// found!" and yields the reader's default, so older or damaged files still load.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <rapidjson/document.h>

// Box2D's point type; callers that use it include <box2d/b2_math.h> themselves.
struct b2Vec2;

namespace dataExSerialize {

// Arrays and objects nest at most this deep in a file we read: our own files nest a dozen
// levels, while the parser and the walks over a document recurse once per level.
constexpr int kMaxJsonDepth = 512;
// The byte offset of the first bracket that opens a level deeper than maxDepth; -1 when there
// is none. Brackets inside strings do not count; whether the text is JSON is the parser's to say.
std::ptrdiff_t findTooDeepJson(std::string_view text, int maxDepth = kMaxJsonDepth);
// Parses text into doc. False when the text is not JSON or nests deeper than kMaxJsonDepth:
// doc is then null and why (when given) receives the reason and its byte offset.
bool parseJson(rapidjson::Document& doc, std::string_view text, std::string* why = nullptr);

// Readers report here what no writer of ours makes (an element of the wrong JSON type, a count
// its data does not match, a frame out of range): the message is printed, the reader skips or
// bounds the part and goes on, and every damageWatch alive on this thread takes note, so that a
// caller can refuse the file as a whole.
void reportDamage(const std::string& message);
// A JSON number as a float; false for anything else and for a number beyond a float's largest
// (about 3.4e38), which would read as infinity.
bool numberAsFloat(const rapidjson::Value& v, float& out);
// A reader's message as a person reads it: without the reader's name and "ERROR! " (or
// "WARNING! ") it starts with, and without a closing full stop.
std::string withoutReaderName(const std::string& message);
// True for an object; for anything else the damage is reported as "<reader> - ERROR! <what> is
// not an object; it is left out."
bool isObjectElement(const rapidjson::Value& element, const std::string& reader, const std::string& what);

// Collects the damage reported on this thread while it is alive.
class damageWatch {
public:
    damageWatch();
    ~damageWatch();
    damageWatch(const damageWatch&) = delete;
    damageWatch& operator=(const damageWatch&) = delete;

    bool damaged() const { return !reports.empty(); }
    // The first report; empty when there is none.
    std::string first() const { return reports.empty() ? std::string() : reports.front(); }

private:
    friend void reportDamage(const std::string& message);
    std::vector<std::string> reports;
    damageWatch* outer;
};

// The replace rule every writer follows: an existing member of the key is removed (the
// object's last member takes its slot, as RapidJSON's RemoveMember does; saved files depend
// on this order) and value is moved to the end under the key.
void putMember(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
               rapidjson::Value& value);

void writeBool(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, bool value);
void writeInt(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, int value);
void writeFloat(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, float value);
void writeString(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                 const std::string& value);
void writeIntArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                   const std::vector<int>& values);
void writeFloatArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                     const std::vector<float>& values);
void writeStringArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                      const std::vector<std::string>& values);
void writeStringMap(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                    const std::map<std::string, std::string>& values);
void writeFloatMap(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                   const std::map<std::string, float>& values);
void writeIntMap(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                 const std::map<std::string, int>& values);
void writeb2Vec2(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                 const b2Vec2& value);
void writeb2Vec2Array(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                      const std::vector<b2Vec2>& values);
void writeGlmVec2(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                  const glm::vec2& value);
void writeGlmVec2Array(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                       const std::vector<glm::vec2>& values);
void writeGlmVec3(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                  const glm::vec3& value);
// Writes x and y only: the vector holds a 2D point in homogeneous form.
void writeGlmVec4(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                  const glm::vec4& value);
// The 16 floats in memory order, column after column.
void writeMat4(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
               const glm::mat4& value);

bool readBool(const rapidjson::Value& obj, const std::string& key);
int readInt(const rapidjson::Value& obj, const std::string& key);
float readFloat(const rapidjson::Value& obj, const std::string& key);
std::string readString(const rapidjson::Value& obj, const std::string& key);
std::vector<int> readIntArray(const rapidjson::Value& obj, const std::string& key);
std::vector<float> readFloatArray(const rapidjson::Value& obj, const std::string& key);
std::vector<std::string> readStringArray(const rapidjson::Value& obj, const std::string& key);
std::map<std::string, std::string> readStringMap(const rapidjson::Value& obj, const std::string& key);
std::map<std::string, float> readFloatMap(const rapidjson::Value& obj, const std::string& key);
std::map<std::string, int> readIntMap(const rapidjson::Value& obj, const std::string& key);
b2Vec2 readb2Vec2(const rapidjson::Value& obj, const std::string& key);
std::vector<b2Vec2> readb2Vec2Array(const rapidjson::Value& obj, const std::string& key);
glm::vec2 readGlmVec2(const rapidjson::Value& obj, const std::string& key);
std::vector<glm::vec2> readGlmVec2Array(const rapidjson::Value& obj, const std::string& key);
glm::vec3 readGlmVec3(const rapidjson::Value& obj, const std::string& key);
// (x, y, 0, 1) from a stored [x, y]; (0, 0, 0, 0) when missing.
glm::vec4 readGlmVec4(const rapidjson::Value& obj, const std::string& key);
// Identity, silently, for an array that does not hold exactly 16 numbers.
glm::mat4 readMat4(const rapidjson::Value& obj, const std::string& key);

} // namespace dataExSerialize
