/*
 * Saves and loads named frame ranges and the list that holds them. Each clip writes its own two
 * frames, while the holder passes its vector to the nodeList helpers, which handle the
 * "anim_clips" entry.
 */
#include "model/mesh_anim_clip.h"

#include <algorithm>
#include <cstdlib>

#include "model/node_list.h"

using namespace dataExSerialize;

meshAnimClip::meshAnimClip(const std::string& name, int startTime, int endTime)
    : start_time(startTime), end_time(endTime), name(name)
{
}

// The base is built fresh rather than copied, so only the name and the frames carry over; a new
// field must be added here and in operator=.
meshAnimClip::meshAnimClip(const meshAnimClip& other)
    : dataNode(), start_time(other.start_time), end_time(other.end_time), name(other.name)
{
}

meshAnimClip& meshAnimClip::operator=(const meshAnimClip& other)
{
    start_time = other.start_time;
    end_time = other.end_time;
    name = other.name;
    return *this;
}

void meshAnimClip::dataPrepareWrite(rapidjson::Document&)
{
    setName(name);
    setType("meshAnimClip");
}

void meshAnimClip::dataWrite(rapidjson::Document& doc)
{
    writeInt(doc, getValue(), "start_time", start_time);
    writeInt(doc, getValue(), "end_time", end_time);
}

void meshAnimClip::dataRead(const rapidjson::Value&, const rapidjson::Value& obj)
{
    // Read first because the damage report below names the clip.
    name = readString(obj, "name");
    start_time = readInt(obj, "start_time");
    end_time = readInt(obj, "end_time");
    // A start of 2500000 is reported and becomes 1000000, while exactly 1000000 passes unreported.
    // The loop goes through pointers, so the clamp changes the members themselves.
    for (int* frame : {&start_time, &end_time}) {
        if (std::abs(*frame) <= kFrameLimit) continue;
        reportDamage("meshAnimClip::dataRead() - ERROR! Clip " + name + " has a frame out of range: " +
                     std::to_string(*frame));
        *frame = std::clamp(*frame, -kFrameLimit, kFrameLimit);
    }
}

void meshAnimClipHolder::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("Anim Clips");
    setType("meshAnimClipHolder");
    nodeList::prepare(clips, doc);
}

void meshAnimClipHolder::dataWrite(rapidjson::Document& doc)
{
    nodeList::write(doc, getValue(), "anim_clips", clips);
}

void meshAnimClipHolder::dataRead(const rapidjson::Value& root, const rapidjson::Value& obj)
{
    nodeList::readAll(root, obj, "anim_clips", "meshAnimClipHolder::dataRead()", clips);
}
