#pragma once

#include <string>

#include <rapidjson/document.h>

#include "foundation/data_serialize.h"

// A clip's manager of scene motors that the cache bake steps (UV swap, opacity, force field,
// controller): its name (the clip's), its clock and its section. Before the first frame the
// bake calls resetAllToTime(start), setTime(start) and setStep(1/24); then runStep per frame.
class steppedMotorManager : public dataExSerialize::dataNode {
public:
    steppedMotorManager() = default;
    ~steppedMotorManager() override = default;

    // One frame of every motor; then time += step.
    virtual void runStep() = 0;
    // doc: the document being read; obj: this manager's section. A section without "motors"
    // changes nothing.
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) = 0;
    virtual void resetAllToTime(float t) = 0;

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    void setTime(float t) { time = t; }
    float getTime() const { return time; }
    void setStep(float s) { step = s; }
    float getStep() const { return step; }

protected:
    std::string name = "default";
    float time = 0.0f;
    float step = 1.0f / 24.0f;
};
