#pragma once

// A reader of FBX text files for tests, taking them line by line as the common text loaders
// do, and refusing what those loaders cannot read:
// - comment lines (";...") and blank lines are skipped; every other line starts with one tab
//   per open block, no more and no fewer;
// - a line "Name: values {" opens a block and a line "}" one tab less deep closes it; the top
//   level holds blocks only (a loader keeps a property only inside a block);
// - a line "Name: values" is a property of the block it is in, and holds no "{" (a loader takes
//   a brace anywhere in a line for the opening of a block);
// - values are strings in quotes, numbers, or bare words (T, F, "Y"); a comma stands between two
//   values, followed by a space only before a string: "A",-1,0,0 (a loader that splits a
//   property line at '",' reads " -1" as no number);
// - an array is a block "Name: *count {" holding the one line "a: v,v,..." with exactly count
//   numbers;
// - in a "Properties70" block, each "P:" line has four strings (name, type, label, flags), and
//   the numbers its type calls for (one for int, enum, bool, double, Number; three for Color,
//   ColorRGB, Vector3D and the Lcl types), each one whole, or the one string of a KString
//   (a video clip's "Path").
// Names are letters, digits and "_". Anything out of place throws with the line number.
// Header-only; compare() holds a file read so against the same scene read from a binary file,
// nodesOf() shows a binary file as the same nodes, and textureClips() follows each texture to
// the video clip objects that name its picture, as a web loader takes a texture's file.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/fbx_document.h"

namespace fbxtext {

struct value {
    enum class kind { string, number, word, array };
    kind type = kind::number;
    std::string text;
    double number = 0.0;
    std::vector<double> numbers;
};

struct node {
    std::string name;
    std::vector<value> values;
    std::vector<node> children;
};

class reader {
public:
    explicit reader(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        if (lines.empty() || lines[0].rfind("; FBX ", 0) != 0) fail(1, "the file does not start \"; FBX \"");
        std::vector<node*> open;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            const size_t first = l.find_first_not_of(" \t");
            if (first == std::string::npos || l[first] == ';') continue;
            const size_t depth = open.size();
            size_t tabs = 0;
            while (tabs < l.size() && l[tabs] == '\t')
                ++tabs;
            if (l.compare(tabs, std::string::npos, "}") == 0 ||
                l.compare(tabs, std::string::npos, "} ") == 0) {
                if (depth == 0 || tabs != depth - 1) fail(i, "a closing brace out of place");
                open.pop_back();
                continue;
            }
            if (tabs != depth) fail(i, std::to_string(tabs) + " tabs at depth " + std::to_string(depth));
            const size_t colon = l.find(':', tabs);
            if (colon == std::string::npos || colon == tabs) fail(i, "no \"Name:\"");
            node parsed;
            parsed.name = l.substr(tabs, colon - tabs);
            for (char c : parsed.name)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                    fail(i, "a name of other signs");
            if (colon + 1 >= l.size() || l[colon + 1] != ' ') fail(i, "no space after the colon");
            std::string rest = l.substr(colon + 2);
            const bool opens = !rest.empty() && rest.back() == '{';
            if (!opens && rest.find('{') != std::string::npos) fail(i, "a brace inside a property line");
            if (opens) {
                rest.pop_back();
                if (rest.empty() || rest.back() != ' ') fail(i, "no space before the brace");
                rest.pop_back();
            }
            if (opens && !rest.empty() && rest[0] == '*') {
                parsed.values.push_back(readArray(i, rest, depth));
                addTo(open, parsed);
                i += 2;
                continue;
            }
            if (depth == 0 && !opens) fail(i, "a property at the top level");
            parsed.values = readValues(i, rest);
            if (parsed.name == "P") checkPropertyLine(i, parsed, open);
            node& added = addTo(open, parsed);
            if (opens) open.push_back(&added);
        }
        if (!open.empty()) fail(lines.size(), "a block left open at the end");
    }

    const std::vector<node>& top() const { return nodes; }

private:
    [[noreturn]] static void fail(size_t line, const std::string& why)
    {
        throw std::runtime_error("line " + std::to_string(line + 1) + ": " + why);
    }

    node& addTo(std::vector<node*>& open, const node& parsed)
    {
        std::vector<node>& into = open.empty() ? nodes : open.back()->children;
        into.push_back(parsed);
        return into.back();
    }

    static bool wholeNumber(const std::string& token, double& out)
    {
        if (token.empty() || std::isspace(static_cast<unsigned char>(token[0]))) return false;
        errno = 0;
        char* end = nullptr;
        out = std::strtod(token.c_str(), &end);
        return errno == 0 && end == token.c_str() + token.size() && std::isfinite(out);
    }

    value readArray(size_t i, const std::string& head, size_t depth)
    {
        double count = 0.0;
        if (!wholeNumber(head.substr(1), count) || count < 0.0 || count != std::floor(count))
            fail(i, "an array count that is no count");
        if (i + 2 >= lines.size()) fail(i, "an array cut off");
        const std::string prefix = std::string(depth + 1, '\t') + "a: ";
        const std::string& content = lines[i + 1];
        if (content.rfind(prefix, 0) != 0) fail(i + 1, "no \"a: \" line in the array");
        if (lines[i + 2] != std::string(depth, '\t') + "}") fail(i + 2, "the array is not closed");
        value array;
        array.type = value::kind::array;
        const std::string list = content.substr(prefix.size());
        size_t at = 0;
        while (!list.empty() && at <= list.size()) {
            const size_t comma = std::min(list.find(',', at), list.size());
            double v = 0.0;
            if (!wholeNumber(list.substr(at, comma - at), v)) fail(i + 1, "an array value that is no number");
            array.numbers.push_back(v);
            at = comma + 1;
        }
        if (array.numbers.size() != size_t(count)) fail(i + 1, "an array of another length than its count");
        return array;
    }

    static std::vector<value> readValues(size_t i, const std::string& text)
    {
        std::vector<value> out;
        size_t at = 0;
        while (at < text.size()) {
            if (!out.empty()) {
                if (text[at] != ',') fail(i, "values without a comma between them");
                ++at;
                if (at < text.size() && text[at] == ' ') {
                    ++at;
                    if (at >= text.size() || text[at] != '"')
                        fail(i, "a space after a comma before no string");
                }
            }
            value v;
            if (text[at] == '"') {
                const size_t close = text.find('"', at + 1);
                if (close == std::string::npos) fail(i, "a string left open");
                v.type = value::kind::string;
                v.text = text.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const size_t end = std::min(text.find(',', at), text.size());
                v.text = text.substr(at, end - at);
                if (wholeNumber(v.text, v.number)) {
                    v.type = value::kind::number;
                } else {
                    v.type = value::kind::word;
                    for (char c : v.text)
                        if (!std::isalpha(static_cast<unsigned char>(c)))
                            fail(i, "\"" + v.text + "\" is no value");
                }
                at = end;
            }
            out.push_back(v);
        }
        return out;
    }

    static void checkPropertyLine(size_t i, const node& p, const std::vector<node*>& open)
    {
        if (open.empty() || open.back()->name != "Properties70") fail(i, "a P line outside Properties70");
        if (p.values.size() < 4) fail(i, "a P line with fewer than four strings");
        for (size_t k = 0; k < 4; ++k)
            if (p.values[k].type != value::kind::string)
                fail(i, "a P line whose first four values are not strings");
        static const std::set<std::string> one{"int",    "enum",   "bool",       "ULongLong",
                                               "double", "Number", "FieldOfView"};
        static const std::set<std::string> three{"Color",           "ColorRGB",     "Vector3D",
                                                 "Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        const std::string& type = p.values[1].text;
        if (type == "KString") {
            if (p.values.size() != 5 || p.values[4].type != value::kind::string)
                fail(i, "a KString property without its one string");
            return;
        }
        const size_t wanted = one.count(type) ? 1 : three.count(type) ? 3 : 0;
        if (wanted == 0) return;
        if (p.values.size() != 4 + wanted) fail(i, "a " + type + " property with another count of numbers");
        for (size_t k = 4; k < p.values.size(); ++k)
            if (p.values[k].type != value::kind::number)
                fail(i, "a " + type + " property whose value is no number");
    }

    std::vector<std::string> lines;
    std::vector<node> nodes;
};

// How the text layout shows a binary string: "name\0\1Class" as "Class::name".
inline std::string shownString(const std::string& binary)
{
    const size_t cut = binary.find(std::string("\0\1", 2));
    return cut == std::string::npos ? binary : binary.substr(cut + 2) + "::" + binary.substr(0, cut);
}

inline bool sameNumber(const fbx::Property& p, double number, double stored)
{
    // Single precision values are written shortest for a float: they read back as that float.
    return p.type == 'F' || p.type == 'f' ? float(number) == float(stored) : number == stored;
}

// The first difference between a value read from text and the binary one, or empty.
inline std::string compareValue(const fbx::Property& p, const value& v)
{
    if (p.isIntegerArray() || p.isNumberArray()) {
        if (v.type != value::kind::array) return "an array in binary only";
        const size_t n = p.isIntegerArray() ? p.integers.size() : p.numbers.size();
        if (v.numbers.size() != n) return "arrays of different lengths";
        for (size_t k = 0; k < n; ++k) {
            const double stored = p.isIntegerArray() ? double(p.integers[k]) : p.numbers[k];
            if (!sameNumber(p, v.numbers[k], stored)) return "array value " + std::to_string(k) + " differs";
        }
        return {};
    }
    if (p.isString()) {
        if (p.type == 'R') return v.type == value::kind::string ? "" : "raw bytes not as a string";
        return v.type == value::kind::string && v.text == shownString(p.text)
                   ? ""
                   : "\"" + v.text + "\" for \"" + shownString(p.text) + "\"";
    }
    if (p.type == 'C')
        return v.type == value::kind::word && v.text == (p.integer ? "T" : "F") ? "" : "a boolean differs";
    if (v.type != value::kind::number) return "\"" + v.text + "\" for a number";
    return sameNumber(p, v.number, p.isInteger() ? double(p.integer) : p.number) ? ""
                                                                                 : v.text + " for a number";
}

inline std::string compareElement(const fbx::Element& e, const node& n, const std::string& where)
{
    const std::string here = where + "/" + e.name;
    if (n.name != e.name) return here + ": \"" + n.name + "\" in the text";
    if (n.values.size() != e.values.size())
        return here + ": " + std::to_string(n.values.size()) + " values for " +
               std::to_string(e.values.size());
    for (size_t k = 0; k < e.values.size(); ++k)
        if (std::string why = compareValue(e.values[k], n.values[k]); !why.empty())
            return here + " value " + std::to_string(k) + ": " + why;
    if (n.children.size() != e.children.size())
        return here + ": " + std::to_string(n.children.size()) + " children for " +
               std::to_string(e.children.size());
    for (size_t k = 0; k < e.children.size(); ++k)
        if (std::string why = compareElement(e.children[k], n.children[k], here); !why.empty()) return why;
    return {};
}

// The top-level lines that only binary files carry.
inline bool binaryOnly(const std::string& topName)
{
    return topName == "FileId" || topName == "CreationTime" || topName == "Creator";
}

// Empty when the text holds the binary document's elements and values, less the top-level
// lines that only binary files carry.
inline std::string compare(const fbx::Document& binary, const std::vector<node>& text)
{
    std::vector<const fbx::Element*> blocks;
    for (const fbx::Element& e : binary.elements)
        if (!binaryOnly(e.name)) blocks.push_back(&e);
    if (blocks.size() != text.size())
        return std::to_string(text.size()) + " top blocks in the text for " + std::to_string(blocks.size());
    for (size_t k = 0; k < blocks.size(); ++k)
        if (std::string why = compareElement(*blocks[k], text[k], ""); !why.empty()) return why;
    return {};
}

// The binary document's elements as the text layout shows them, less the top-level lines that
// only binary files carry: strings as shownString, booleans as T and F.
inline std::vector<node> nodesOf(const std::vector<fbx::Element>& elements)
{
    std::vector<node> out;
    for (const fbx::Element& e : elements) {
        node n{e.name, {}, nodesOf(e.children)};
        for (const fbx::Property& p : e.values) {
            value v;
            if (p.isIntegerArray() || p.isNumberArray()) {
                v.type = value::kind::array;
                if (p.isIntegerArray())
                    v.numbers.assign(p.integers.begin(), p.integers.end());
                else
                    v.numbers = p.numbers;
            } else if (p.isString()) {
                v.type = value::kind::string;
                v.text = shownString(p.text);
            } else if (p.type == 'C') {
                v.type = value::kind::word;
                v.text = p.integer ? "T" : "F";
            } else {
                v.number = p.asNumber();
            }
            n.values.push_back(std::move(v));
        }
        out.push_back(std::move(n));
    }
    return out;
}

inline std::vector<node> nodesOf(const fbx::Document& binary)
{
    std::vector<node> out;
    for (node& n : nodesOf(binary.elements))
        if (!binaryOnly(n.name)) out.push_back(std::move(n));
    return out;
}

// A texture object and what the video clips linked under it (object to object) name.
struct textureClip {
    std::string texture;
    struct clip {
        std::string name, subclass, type, path, fileName, relativeFileName;
        bool operator==(const clip&) const = default;
    };
    std::vector<clip> clips;
};

inline std::ostream& operator<<(std::ostream& out, const textureClip::clip& c)
{
    return out << "{" << c.name << ", " << c.subclass << ", type " << c.type << ", path " << c.path << ", file "
               << c.fileName << ", relative " << c.relativeFileName << "}";
}

// Each "Texture" of the file's objects, in their order, with its linked "Video" objects; also
// the count of video objects the file holds, linked or not.
inline std::vector<textureClip> textureClips(const std::vector<node>& top, size_t* videoCount = nullptr)
{
    const auto block = [&](const char* name) -> const node* {
        for (const node& n : top)
            if (n.name == name) return &n;
        return nullptr;
    };
    const auto text = [](const node& n, const char* child) {
        for (const node& c : n.children)
            if (c.name == child && !c.values.empty()) return c.values[0].text;
        return std::string();
    };
    const auto objectName = [](const node& n, size_t k) { return n.values.size() > k ? n.values[k].text : ""; };
    std::map<double, const node*> videos;
    std::vector<textureClip> out;
    std::vector<double> textureIds;
    if (const node* objects = block("Objects"))
        for (const node& o : objects->children) {
            if (o.values.empty() || o.values[0].type != value::kind::number) continue;
            if (o.name == "Video") videos[o.values[0].number] = &o;
            if (o.name == "Texture") {
                out.push_back({objectName(o, 1), {}});
                textureIds.push_back(o.values[0].number);
            }
        }
    if (videoCount) *videoCount = videos.size();
    if (const node* connections = block("Connections"))
        for (const node& c : connections->children) {
            if (c.name != "C" || c.values.size() < 3 || c.values[0].text != "OO") continue;
            const auto video = videos.find(c.values[1].number);
            const auto texture = std::find(textureIds.begin(), textureIds.end(), c.values[2].number);
            if (video == videos.end() || texture == textureIds.end()) continue;
            const node& v = *video->second;
            textureClip::clip found{objectName(v, 1), objectName(v, 2), text(v, "Type"), {}, text(v, "Filename"),
                                    text(v, "RelativeFilename")};
            for (const node& props : v.children)
                if (props.name == "Properties70")
                    for (const node& p : props.children)
                        if (p.values.size() >= 5 && p.values[0].text == "Path") found.path = p.values[4].text;
            out[size_t(texture - textureIds.begin())].clips.push_back(found);
        }
    return out;
}

// Empty when the file has textures and each is linked to one video clip whose names are the
// picture's, relative to the scene's folder, and the picture lies there; else what is wrong.
inline std::string picturesBeside(const std::vector<node>& top, const std::filesystem::path& scene,
                                  const std::string& picture)
{
    const std::vector<textureClip> textures = textureClips(top);
    if (textures.empty()) return "no texture";
    for (const textureClip& t : textures) {
        if (t.clips.size() != 1) return t.texture + ": " + std::to_string(t.clips.size()) + " video clips";
        const textureClip::clip& c = t.clips[0];
        if (c.type != "Clip" || c.subclass != "Clip") return t.texture + ": a video of type " + c.type;
        for (const std::string& name : {c.path, c.fileName, c.relativeFileName})
            if (name != picture) return t.texture + ": the clip names \"" + name + "\"";
    }
    if (!std::filesystem::exists(scene.parent_path() / picture)) return picture + " is not beside the scene";
    return {};
}

} // namespace fbxtext
