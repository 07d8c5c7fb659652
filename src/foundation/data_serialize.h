#pragma once

// The JSON node layer every persisted object goes through. A save prepares every node (each
// node's value becomes an object holding "name" and "type" and whatever its prepare step
// adds), then writes them, moving each node's value into the document; a load parses one
// document whose top-level members the callers hand to their objects' dataRead.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/json_read_write.h"

namespace dataExSerialize {

class dataNode {
public:
    dataNode();
    virtual ~dataNode();

    // A node's value is only meaningful between its prepare and write steps; a copy would have
    // nothing sensible to hold, so nodes are not copied.
    dataNode(const dataNode&) = delete;
    dataNode& operator=(const dataNode&) = delete;

    // Sets the node's name and type and prepares its own child nodes with runPrepareWrite.
    // Every concrete node overrides it; the base one ends the program.
    virtual void dataPrepareWrite(rapidjson::Document& doc);
    // Adds the node's members to getValue(), allocating from doc.
    virtual void dataWrite(rapidjson::Document& doc) = 0;
    // root: the whole document; obj: this node's own object in it.
    virtual void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj);

    void setName(const std::string& name);
    void setType(const std::string& type);
    rapidjson::Value& getValue();

    // The one entry through which a parent prepares a child: the child's value becomes a fresh
    // object, the child prepares itself, then "name" and "type" are appended.
    static void runPrepareWrite(dataNode* node, rapidjson::Document& doc);

protected:
    std::string node_name;
    std::string node_type;
    rapidjson::Value node_value;
};

// The root of one document: a section file, an undo snapshot or a clip snapshot.
class baseNode {
public:
    baseNode(int version, const std::string& comments);
    virtual ~baseNode();

    baseNode(const baseNode&) = delete;
    baseNode& operator=(const baseNode&) = delete;

    // reuseText with a kept raw text updates that text in place: its members stay in their
    // stored order. dropNames (may be null) are removed before the children are prepared.
    virtual void prepareWrite(bool reuseText, const std::vector<std::string>* dropNames);
    // With it set, prepareWrite takes the kept text's members without parsing them, when the
    // text is in the compact form this program writes: the written text carries their text as
    // it stands, and in getDoc() their values are stand-ins, not the sections. For a node that
    // is only written out (a save), never read from.
    void setCopyKeptText(bool copy) { copyKeptText = copy; }
    virtual void writeNodes();

    int getVersion() const;
    const std::string& getComments() const;
    void setComments(const std::string& comments);
    void setCharacterImgBaseFilename(const std::string& filename);
    std::string getCharacterImgBaseFilename() const;

    rapidjson::Document& getDoc();

    // The node is not owned; a second call with the same key replaces it.
    void addDataNode(const std::string& key, dataNode* node);

    const std::string& getRawText() const;
    void setRawText(const std::string& text);

    void prepareNodes(const std::vector<std::string>* dropNames);

    std::string getJsonString() const;

    // Removes duplicate top-level members (the later one survives), then writes the compact
    // text beside the file and renames it over, so a failed save keeps the previous file.
    // False, with a message and the reason in why (when given), when the file could not be
    // written.
    bool saveFile(const std::string& path, std::string* why = nullptr);

    // False when the text is empty or not a JSON object: the document is then an empty object
    // and the header keeps its values, and getLoadError says why. The text is kept as the raw
    // text either way. A file beyond fileLimits::kCharacterDocument, or one there is no memory
    // for, is refused without being read.
    bool loadFile(const std::string& path);
    bool loadString(const std::string& text);
    // Why the last load gave false, naming the file or "the text"; empty after one that read.
    const std::string& getLoadError() const { return load_error; }

    void readHeader();
    void printMembers() const;

private:
    // caller starts the message printed on a refusal; source names the text in it and in the
    // load error.
    bool load(std::string text, const char* caller, const std::string& source);
    // Takes the raw text's members as stand-ins; false when it is not compact text.
    bool keepRawMembers();
    bool writeText(std::string& text) const;

    rapidjson::Document document;
    int version;
    std::string comments;
    std::string character_img_base_filename = "character.png";
    std::map<std::string, dataNode*> nodes;
    std::string raw_text;
    std::string load_error;
    bool copyKeptText = false;
    // Whether the document holds stand-ins pointing into raw_text.
    bool holdsKeptText = false;
};

// Prepared node -> target[key] (replacing a member of that key).
void writeDataNode(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                   dataNode* node);
// Prepared nodes -> target[key] as an array in list order (replacing a member of that key).
void writeDataNodeArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                        const std::vector<dataNode*>& nodes);

} // namespace dataExSerialize

// Writes any document as compact JSON, beside the path first and then renamed over it.
// False, with a message, when it could not be written; the previous file is then kept.
bool writeJsonToFile(const std::string& path, const rapidjson::Value& doc);

// Sets one member of the JSON object kept in the file at path (an export's metadata file, which
// several writers fill in turn): the object is read, or started empty when there is no file,
// the member key is replaced by what build makes with the document's allocator, and the object
// is written back indented by 4 spaces per level, non-ASCII text as it is. False, with a
// message naming caller and the file left as it was, when the file holds no JSON object or
// cannot be written.
bool setJsonFileMember(const std::string& path, const std::string& key,
                       const std::function<rapidjson::Value(rapidjson::Document&)>& build, const char* caller);
