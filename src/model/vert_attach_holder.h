#pragma once

#include <string>
#include <vector>

#include "foundation/data_serialize.h"

// A named mesh point, with an optional group of further points, that a game engine attaches
// objects to.
class vertAttachPoint : public dataExSerialize::dataNode {
public:
    vertAttachPoint() = default;
    vertAttachPoint(int idx, const std::string& name);
    vertAttachPoint(const vertAttachPoint& other);
    vertAttachPoint& operator=(const vertAttachPoint& other);
    ~vertAttachPoint() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    // Appends unless present.
    void addGroupIdx(int i);
    // Removes every occurrence.
    void removeGroupIdx(int i);
    bool hasGroupIdx(int i) const;

    const std::string& getName() const { return attach_name; }

    int idx = 0;
    std::string attach_name;
    std::vector<int> idx_group;
};

// The project's vertex attachments and the attachment window's editing state.
class vertAttachHolder : public dataExSerialize::dataNode {
public:
    vertAttachHolder() = default;
    ~vertAttachHolder() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    // The first attachment of that name, or null.
    vertAttachPoint* getAttachment(const std::string& name);
    // Removes every attachment of that name.
    void removeAttachment(const std::string& name);
    std::vector<std::string> getAttachmentNames() const;
    // Appends an attachment at point 0 named "attach_" + the smallest free number.
    void addNewAttachment();
    bool isIdxInAnyGroup(int i) const;
    std::vector<vertAttachPoint>& getAttachments() { return attachments; }

    // Puts the attachments into the exported runtime JSON file at path as "VertAttachments"
    // (replacing an earlier member of that name). False, with a message and the file left as it
    // was, when the file is there but holds no JSON object or cannot be written.
    bool writeRuntimeData(const std::string& path);

    // Position of the attachment being edited, -1 for none; not saved.
    int selected_idx = -1;
    // 0: a pick sets the attachment's point; 1: a pick edits its group. Not saved.
    int edit_mode = 0;

private:
    std::vector<vertAttachPoint> attachments;
};
