/*
 * Keeps one point per animation clip, found by clip name, and converts the set to and from JSON.
 * getAnchor() is a linear search that setAnchor() and dataRead() rely on to avoid adding a second
 * anchor for a clip. Writing has two steps, preparing the nodes and then filling in their members;
 * writeRuntimeData() goes through both with a temporary scale on each anchor.
 */
#include "model/anchor_point_holder.h"

#include <algorithm>

#include "model/node_list.h"
#include "model/runtime_json_member.h"

using namespace dataExSerialize;

anchorPoint::anchorPoint(const std::string& animClip, const glm::vec2& point)
    : anim_clip(animClip), point(point)
{
}

// The base starts fresh instead of being copied, so a copy carries the clip and the point but not
// the source's node state or export_scale.
anchorPoint::anchorPoint(const anchorPoint& other)
    : dataNode(), anim_clip(other.anim_clip), point(other.point)
{
}

anchorPoint& anchorPoint::operator=(const anchorPoint& other)
{
    anim_clip = other.anim_clip;
    point = other.point;
    return *this;
}

void anchorPoint::dataPrepareWrite(rapidjson::Document&)
{
    setName(anim_clip);
    setType("anchorPoint");
}

void anchorPoint::dataWrite(rapidjson::Document& doc)
{
    writeString(doc, getValue(), "anim_clip", anim_clip);
    // Scales only the written value: at export_scale 0.5 a point of (100, 40) is stored as (50,
    // 20), while the member stays (100, 40).
    writeGlmVec2(doc, getValue(), "point", point * export_scale);
}

// No scale is undone here, so a point comes back unchanged only if it was written at scale 1.
void anchorPoint::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    anim_clip = readString(obj, "anim_clip");
    point = readGlmVec2(obj, "point");
}

void anchorPointHolder::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Anchor Points");
    setType("anchorPointHolder");
    nodeList::prepare(anchors, doc);
}

void anchorPointHolder::dataWrite(rapidjson::Document& doc)
{
    nodeList::write(doc, getValue(), "anchors", anchors);
}

void anchorPointHolder::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    const rapidjson::Value* array = nodeList::arrayOf(obj, "anchors", "anchorPointHolder::dataRead()");
    // Without a usable array the present anchors are kept, as the clearing comes after this check.
    if (!array) return;
    anchors.clear();
    for (const rapidjson::Value& element : array->GetArray()) {
        if (!dataExSerialize::isObjectElement(element, "anchorPointHolder::dataRead()", "an anchor")) continue;
        anchorPoint anchor;
        anchor.dataRead(root, element);
        // One anchor per clip: the first one stored wins.
        if (!getAnchor(anchor.anim_clip)) anchors.push_back(anchor);
    }
}

// Null when the clip has no anchor. The pointer leads into the container, so don't hold it while
// anchors are added or cleared.
anchorPoint* anchorPointHolder::getAnchor(const std::string& clipName)
{
    auto it = std::find_if(anchors.begin(), anchors.end(),
                           [&](const anchorPoint& anchor) { return anchor.anim_clip == clipName; });
    return it == anchors.end() ? nullptr : &*it;
}

void anchorPointHolder::setAnchor(const std::string& clipName, const glm::vec2& point)
{
    // A new anchor starts at zero and is looked up again below, so new and existing clips share
    // one assignment.
    if (!getAnchor(clipName)) anchors.emplace_back(clipName, glm::vec2(0.0f));
    getAnchor(clipName)->point = point;
}

bool anchorPointHolder::writeRuntimeData(const std::string& path, float scale)
{
    return addRuntimeJsonMember(path, "AnchorPoints", "anchorPointHolder::writeRuntimeData()",
                                [&](rapidjson::Document& doc) {
                                    runPrepareWrite(this, doc);
                                    // Must precede dataWrite(), which multiplies each point by
                                    // this factor.
                                    for (anchorPoint& anchor : anchors)
                                        anchor.export_scale = scale;
                                    dataWrite(doc);
                                    // Back to 1, so that a later ordinary write stores unscaled
                                    // points.
                                    for (anchorPoint& anchor : anchors)
                                        anchor.export_scale = 1.0f;
                                    return &getValue();
                                });
}
