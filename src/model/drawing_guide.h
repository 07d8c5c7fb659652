#pragma once

// Vector guide curves: named polylines with a colour and a stroke width, kept in lists under
// integer keys by a manager that owns them, written to and read from JSON. Names are unique
// within a key's list: a curve added, read or written under a name its list already holds gets
// a free one. Not thread-safe; one thread at a time.

#include "foundation/data_serialize.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DrawingGuide {

class drawCurve : public dataExSerialize::dataNode {
public:
    drawCurve() = default;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "curve_pts" as x0, y0, x1, y1, ..., then "color_r", "color_g", "color_b", "width".
    void dataWrite(rapidjson::Document& doc) override;
    // Replaces the points; a missing number reads as 0.
    void readData(const rapidjson::Value& obj);

    void setColor(float r, float g, float b);
    void getColor(float& r, float& g, float& b) const;
    std::vector<glm::vec2>& getPoints() { return points; }
    const std::string& getCurveName() const { return curve_name; }
    void setCurveName(const std::string& name) { curve_name = name; }
    void addPoint(const glm::vec2& point) { points.push_back(point); }
    void setWidth(float value) { width = value; }
    float getWidth() const { return width; }
    bool isEmpty() const { return points.empty(); }
    // A new unnamed curve, white and 1 wide, owned by the caller: points 0 ... index with
    // keepHead, else the points after index. This curve keeps all its points.
    drawCurve* extractPart(int index, bool keepHead) const;

private:
    std::vector<glm::vec2> points;
    std::string curve_name;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float width = 1.0f;
};

class drawCurveManager : public dataExSerialize::dataNode {
public:
    drawCurveManager() = default;
    ~drawCurveManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "curve_table": per key in ascending order, an object of the key's curves by name.
    void dataWrite(rapidjson::Document& doc) override;
    // Without a "curve_table" object nothing changes; otherwise the table is replaced by the one
    // read. A key that is not a number reads as 0; entries that are not objects are skipped.
    void readData(const rapidjson::Value& obj);

    // A new empty curve named "c" and the smallest number its list does not use.
    drawCurve* addCurve(int32_t key);
    drawCurve* findCurve(int32_t key, const std::string& name) const;
    // Deletes the curves of that name from the key's list.
    void removeCurve(int32_t key, const std::string& name);
    std::vector<drawCurve*> getCurves(int32_t key) const;
    void clearCurves();

private:
    std::map<int32_t, std::vector<drawCurve*>> curve_table;
};

} // namespace DrawingGuide
