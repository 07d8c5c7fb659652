#include "foundation/data_serialize.h"
#include "platform/report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/file_limits.h"
#include "foundation/file_util.h"

using rapidjson::Document;
using rapidjson::Value;

namespace {

std::string memberName(const Value& name)
{
    return std::string(name.GetString(), name.GetStringLength());
}

void removeMember(Value& target, const std::string& key)
{
    auto found = target.FindMember(key);
    if (found != target.MemberEnd()) target.RemoveMember(found);
}

// The writer refuses NaN and infinity and stops there, which would leave a cut-off text.
const char* const kUnwritableNumber = "the document holds a NaN or infinite number";

// The compact writer, which writes a string value lying inside `kept` as the JSON text it is:
// the stand-in of a member kept as text.
class keptTextWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    keptTextWriter(rapidjson::StringBuffer& out, const std::string& kept) : Writer(out), kept(kept) {}

    bool String(const Ch* text, rapidjson::SizeType length, bool copy = false)
    {
        if (text >= kept.data() && text < kept.data() + kept.size())
            return RawValue(text, length, rapidjson::kObjectType);
        return Writer::String(text, length, copy);
    }

private:
    const std::string& kept;
};

// The compact text of a value, with the stand-ins of `kept` written as their text; false when
// the writer had to stop early.
bool compactText(const Value& value, std::string& text, const std::string& kept = std::string())
{
    rapidjson::StringBuffer buffer;
    keptTextWriter writer(buffer, kept);
    const bool complete = value.Accept(writer);
    text.assign(buffer.GetString(), buffer.GetSize());
    return complete;
}

// Writes the text beside the file and renames it over, keeping the previous file on failure;
// why (when given) receives the reason of a failure.
bool saveText(const std::string& text, bool complete, const std::string& path, const char* caller,
              std::string* why = nullptr)
{
    std::string failure;
    if (!complete)
        failure = kUnwritableNumber;
    else if (!writeStringToFile(path, text))
        failure = std::string("the file could not be written (") + std::strerror(errno) + ")";
    if (!failure.empty()) {
        tvk::report() << caller << " - ERROR! Could not save " << path << " (" << failure
                      << "); the previous file is kept.";
        if (why) *why = failure;
        return false;
    }
    return true;
}

bool saveText(const Value& value, const std::string& path, const char* caller)
{
    std::string text;
    const bool complete = compactText(value, text);
    return saveText(text, complete, path, caller);
}

// Past the string starting at text[at] (a quote), when it is escaped the way the writer
// escapes: quote, backslash, the short control escapes, and a backslash, u and four
// upper-case hex digits for the other control characters; false otherwise.
bool skipCompactString(const std::string& text, size_t& at, bool& escaped)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = at + 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            at = i + 1;
            return true;
        }
        if (c < 0x20) return false;
        if (c != '\\') continue;
        escaped = true;
        if (i + 1 >= text.size()) return false;
        const char e = text[i + 1];
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            ++i;
        } else if (e == 'u' && i + 5 < text.size() && text[i + 2] == '0' && text[i + 3] == '0' &&
                   (text[i + 4] == '0' || text[i + 4] == '1') && text[i + 5] != '\0' &&
                   std::strchr(kHex, text[i + 5]) &&
                   !(text[i + 4] == '0' && std::strchr("89ACD", text[i + 5]))) {
            i += 5;
        } else {
            return false;
        }
    }
    return false;
}

// Past the value starting at text[at]: a string, or everything up to its closing bracket or
// to the next comma or closing brace at its own level; false on whitespace (not compact) or a
// text that ends first.
bool skipCompactValue(const std::string& text, size_t& at)
{
    int depth = 0;
    bool escaped = false;
    for (size_t i = at; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            if (!skipCompactString(text, i, escaped)) return false;
            if (depth == 0) {
                at = i;
                return true;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                at = i;
                return i > 0;
            }
            if (--depth == 0) {
                at = i + 1;
                return true;
            }
        } else if (c == ',' && depth == 0) {
            at = i;
            return true;
        }
        ++i;
    }
    return false;
}

// A top-level member of a kept text: its name and where its value's text lies.
struct keptMember {
    std::string name;
    size_t begin;
    size_t end;
};

// The members of the compact text of an object (no space between tokens, strings escaped
// the writer's way), each value's text skipped over rather than parsed; false for any other
// text. Text the writer made reads back to the same text, so a member copied as it stands is
// written exactly as parsing and writing it would.
bool splitCompactObject(const std::string& text, std::vector<keptMember>& members)
{
    members.clear();
    if (text.size() < 2 || text.front() != '{') return false;
    size_t at = 1;
    if (text[at] == '}') return at + 1 == text.size();
    for (;;) {
        if (at >= text.size() || text[at] != '"') return false;
        const size_t keyStart = at;
        bool escaped = false;
        if (!skipCompactString(text, at, escaped)) return false;
        std::string name;
        if (escaped) {
            Document key;
            key.Parse(text.data() + keyStart, at - keyStart);
            if (key.HasParseError() || !key.IsString()) return false;
            name.assign(key.GetString(), key.GetStringLength());
        } else {
            name.assign(text, keyStart + 1, at - keyStart - 2);
        }
        if (at >= text.size() || text[at] != ':') return false;
        const size_t valueStart = ++at;
        if (!skipCompactValue(text, at) || at == valueStart) return false;
        members.push_back({std::move(name), valueStart, at});
        if (at >= text.size()) return false;
        if (text[at] == '}') return at + 1 == text.size();
        if (text[at] != ',') return false;
        ++at;
    }
}

} // namespace

namespace dataExSerialize {

// dataNode

dataNode::dataNode() = default;

dataNode::~dataNode() = default;

void dataNode::dataPrepareWrite(Document&)
{
    // A node that cannot name itself would write a broken file; this is a programming error.
    tvk::report() << "ERROR! dataNode::dataPrepareWrite() not overwritten!";
    std::abort();
}

void dataNode::dataRead(const Value&, const Value&) {}

void dataNode::setName(const std::string& name)
{
    node_name = name;
}

void dataNode::setType(const std::string& type)
{
    node_type = type;
}

Value& dataNode::getValue()
{
    return node_value;
}

void dataNode::runPrepareWrite(dataNode* node, Document& doc)
{
    auto& alloc = doc.GetAllocator();
    node->node_value.SetObject();
    node->dataPrepareWrite(doc);
    node->node_value.AddMember("name", Value(node->node_name, alloc), alloc);
    node->node_value.AddMember("type", Value(node->node_type, alloc), alloc);
}

void writeDataNode(Document& doc, Value& target, const std::string& key, dataNode* node)
{
    auto& alloc = doc.GetAllocator();
    removeMember(target, key);
    node->dataWrite(doc);
    target.AddMember(Value(key, alloc), node->getValue(), alloc);
}

void writeDataNodeArray(Document& doc, Value& target, const std::string& key,
                        const std::vector<dataNode*>& nodes)
{
    auto& alloc = doc.GetAllocator();
    removeMember(target, key);
    Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(nodes.size()), alloc);
    for (dataNode* node : nodes) {
        node->dataWrite(doc);
        array.PushBack(node->getValue(), alloc);
    }
    target.AddMember(Value(key, alloc), array, alloc);
}

// baseNode

// The document starts as an empty object rather than null, so callers that test keys on it
// never meet a value that is not an object.
baseNode::baseNode(int version, const std::string& comments) : version(version), comments(comments)
{
    document.SetObject();
}

baseNode::~baseNode() = default;

int baseNode::getVersion() const
{
    return version;
}

const std::string& baseNode::getComments() const
{
    return comments;
}

void baseNode::setComments(const std::string& text)
{
    comments = text;
}

void baseNode::setCharacterImgBaseFilename(const std::string& filename)
{
    character_img_base_filename = filename;
}

std::string baseNode::getCharacterImgBaseFilename() const
{
    return character_img_base_filename;
}

Document& baseNode::getDoc()
{
    return document;
}

void baseNode::addDataNode(const std::string& key, dataNode* node)
{
    nodes[key] = node;
}

const std::string& baseNode::getRawText() const
{
    return raw_text;
}

void baseNode::setRawText(const std::string& text)
{
    raw_text = text;
}

void baseNode::prepareWrite(bool reuseText, const std::vector<std::string>* dropNames)
{
    auto& alloc = document.GetAllocator();
    document.SetObject();
    holdsKeptText = false;
    bool kept = false;
    if (reuseText && !raw_text.empty() && copyKeptText && keepRawMembers()) {
        kept = true;
    } else if (reuseText && !raw_text.empty()) {
        kept = parseJson(document, raw_text) && document.IsObject();
        if (!kept) {
            tvk::report() << "baseNode::prepareWrite() - Warning, the kept text is not a JSON object, "
                             "writing a fresh document.";
            document.SetObject();
        }
    }
    if (!kept) {
        document.AddMember("name", "root", alloc);
        document.AddMember("type", "root", alloc);
        document.AddMember("comments", Value(comments, alloc), alloc);
        document.AddMember("version", version, alloc);
    }
    writeString(document, document, "character_img_base_filename", character_img_base_filename);
    prepareNodes(dropNames);
}

bool baseNode::keepRawMembers()
{
    std::vector<keptMember> members;
    if (!splitCompactObject(raw_text, members)) return false;
    auto& alloc = document.GetAllocator();
    for (const keptMember& member : members) {
        document.AddMember(Value(member.name, alloc),
                           Value(rapidjson::StringRef(raw_text.data() + member.begin, member.end - member.begin)),
                           alloc);
    }
    holdsKeptText = true;
    return true;
}

bool baseNode::writeText(std::string& text) const
{
    static const std::string none;
    return compactText(document, text, holdsKeptText ? raw_text : none);
}

void baseNode::prepareNodes(const std::vector<std::string>* dropNames)
{
    // A partial write has no kept text: its sections go into a fresh object.
    if (!document.IsObject()) document.SetObject();
    if (dropNames) {
        for (const std::string& name : *dropNames)
            removeMember(document, name);
    }
    for (auto& [key, node] : nodes)
        dataNode::runPrepareWrite(node, document);
}

void baseNode::writeNodes()
{
    auto& alloc = document.GetAllocator();
    for (auto& [key, node] : nodes) {
        node->dataWrite(document);
        document.AddMember(Value(key, alloc), node->getValue(), alloc);
    }
}

std::string baseNode::getJsonString() const
{
    std::string text;
    if (!writeText(text))
        tvk::report() << "baseNode::getJsonString() - ERROR! The text is incomplete: " << kUnwritableNumber
                      << ".";
    return text;
}

bool baseNode::saveFile(const std::string& path, std::string* why)
{
    std::map<std::string, int> counts;
    for (auto m = document.MemberBegin(); m != document.MemberEnd(); ++m)
        ++counts[memberName(m->name)];

    bool removed = false;
    for (const auto& [name, count] : counts) {
        // Removing the first occurrence moves the last member into its place, so of two
        // occurrences the later one survives.
        for (int i = 1; i < count; ++i) {
            tvk::report() << "baseNode::Removing Duplicate: " << name;
            removeMember(document, name);
            removed = true;
        }
    }
    if (removed) {
        tvk::report()
            << "baseNode::WARNING! JSON File has duplicate/corrupted nodes. Such nodes have been removed. "
               "Saving data workers...";
        for (auto m = document.MemberBegin(); m != document.MemberEnd(); ++m)
            tvk::report() << memberName(m->name);
        tvk::report() << "-------------------";
    }

    std::string text;
    const bool complete = writeText(text);
    return saveText(text, complete, path, "baseNode::saveFile()", why);
}

bool baseNode::loadFile(const std::string& path)
{
    if (!fileExists(path)) {
        tvk::report() << "baseNode::loadFile() - ERROR! Cannot open " << path;
        raw_text.clear();
        document.SetObject();
        load_error = path + " cannot be opened";
        return false;
    }
    std::string unread;
    std::string text = readFileToString(path, fileLimits::kCharacterDocument, &unread);
    if (!unread.empty()) {
        tvk::report() << "baseNode::loadFile() - ERROR! " << unread;
        raw_text.clear();
        document.SetObject();
        load_error = unread;
        return false;
    }
    return load(std::move(text), "baseNode::loadFile() - ERROR! ", path);
}

bool baseNode::loadString(const std::string& text)
{
    return load(text, "baseNode::loadString() - ERROR! ", "The text");
}

bool baseNode::load(std::string text, const char* caller, const std::string& source)
{
    raw_text = std::move(text);
    document.SetObject();
    load_error.clear();
    const auto refuse = [&](const std::string& why, const char* end) {
        tvk::report() << caller << source << " " << why << end;
        load_error = source + " " + why;
        document.SetObject();
        return false;
    };
    if (raw_text.empty()) {
        load_error = source + " is empty";
        return false;
    }
    std::string why;
    if (!parseJson(document, raw_text, &why)) return refuse("is not valid JSON: " + why, "");
    if (!document.IsObject()) return refuse("is not a JSON object", ".");
    readHeader();
    return true;
}

void baseNode::readHeader()
{
    comments = readString(document, "comments");
    character_img_base_filename = readString(document, "character_img_base_filename");
    version = readInt(document, "version");
}

void baseNode::printMembers() const
{
    tvk::report() << "BaseNode Members:";
    for (auto m = document.MemberBegin(); m != document.MemberEnd(); ++m)
        tvk::report() << memberName(m->name);
}

} // namespace dataExSerialize

bool writeJsonToFile(const std::string& path, const Value& doc)
{
    return saveText(doc, path, "writeJsonToFile()");
}

bool setJsonFileMember(const std::string& path, const std::string& key,
                       const std::function<Value(Document&)>& build, const char* caller)
{
    Document root;
    if (fileExists(path)) {
        std::string why;
        const std::string text = readFileToString(path, fileLimits::kExportMetadata, &why);
        if (!why.empty() || !dataExSerialize::parseJson(root, text, &why) || !root.IsObject()) {
            tvk::report() << caller << " - ERROR! " << path << " holds no JSON object"
                          << (why.empty() ? std::string() : " (" + why + ")") << "; it is left as it was.";
            return false;
        }
    } else {
        root.SetObject();
    }
    Value member = build(root);
    dataExSerialize::putMember(root, root, key, member);

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    const bool complete = root.Accept(writer);
    return saveText(std::string(buffer.GetString(), buffer.GetSize()), complete, path, caller);
}
