#pragma once

#include <string>
#include <vector>

#include "foundation/data_serialize.h"

// Frames read from files lie within ±kFrameLimit: caches and curve samples take one entry per
// frame, so one stray number in a file must not size gigabytes.
constexpr int kFrameLimit = 1000000;

// A named frame range of the one timeline. A stored start or end beyond ±kFrameLimit is
// reported as damage and read as the limit.
class meshAnimClip : public dataExSerialize::dataNode {
public:
    meshAnimClip() = default;
    meshAnimClip(const std::string& name, int startTime, int endTime);
    meshAnimClip(const meshAnimClip& other);
    meshAnimClip& operator=(const meshAnimClip& other);
    ~meshAnimClip() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    const std::string& getName() const { return name; }

    int start_time = 0;
    int end_time = 0;
    std::string name;
};

// The project's clip list as it is saved: the document fills it from the engine state before a
// save and copies it back after a load.
class meshAnimClipHolder : public dataExSerialize::dataNode {
public:
    meshAnimClipHolder() = default;
    ~meshAnimClipHolder() override = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataRead(const rapidjson::Value& root, const rapidjson::Value& obj) override;

    std::vector<meshAnimClip>& getClips() { return clips; }

private:
    std::vector<meshAnimClip> clips;
};
