/*
 * Stores drawn curves in lists under integer keys and saves them as nested JSON objects, key first
 * and then curve name. The manager owns its curves: the pointers it hands out stay its property
 * and die with removeCurve, clearCurves, a successful readData or the manager itself. Because a
 * curve's name is its JSON member name, names are kept unique within a key both before writing and
 * after reading. dataPrepareWrite has to run before dataWrite, as it settles the names.
 */
#include "model/drawing_guide.h"

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "platform/report.h"

#include <algorithm>
#include <set>

namespace DrawingGuide {

namespace {

std::vector<std::string> namesOf(const std::vector<drawCurve*>& curves)
{
    std::vector<std::string> names;
    for (const drawCurve* curve : curves)
        names.push_back(curve->getCurveName());
    return names;
}

// A later curve whose name an earlier one bears is renamed name_N with the smallest free N.
void makeNamesUnique(std::vector<drawCurve*>& curves)
{
    std::set<std::string> seen;
    for (drawCurve* curve : curves) {
        if (seen.count(curve->getCurveName())) {
            // The new name is checked against the whole list, later curves included. With a, a,
            // a_0 the second curve becomes a_1, and the third keeps a_0.
            curve->setCurveName(getUniqueName(curve->getCurveName() + "_", namesOf(curves)));
            tvk::report() << "DrawingGuide::drawCurveManager - WARNING! A repeated curve name became "
                          << curve->getCurveName();
        }
        seen.insert(curve->getCurveName());
    }
}

} // namespace

void drawCurve::dataPrepareWrite(rapidjson::Document&)
{
    setName(curve_name);
    setType("drawCurve");
}

void drawCurve::dataWrite(rapidjson::Document& doc)
{
    // The curve's name is not among these fields; the manager stores it as the member name and
    // sets it again when reading.
    dataExSerialize::writeGlmVec2Array(doc, getValue(), "curve_pts", points);
    dataExSerialize::writeFloat(doc, getValue(), "color_r", red);
    dataExSerialize::writeFloat(doc, getValue(), "color_g", green);
    dataExSerialize::writeFloat(doc, getValue(), "color_b", blue);
    dataExSerialize::writeFloat(doc, getValue(), "width", width);
}

void drawCurve::readData(const rapidjson::Value& obj)
{
    points = dataExSerialize::readGlmVec2Array(obj, "curve_pts");
    red = dataExSerialize::readFloat(obj, "color_r");
    green = dataExSerialize::readFloat(obj, "color_g");
    blue = dataExSerialize::readFloat(obj, "color_b");
    width = dataExSerialize::readFloat(obj, "width");
}

void drawCurve::setColor(float r, float g, float b)
{
    red = r;
    green = g;
    blue = b;
}

void drawCurve::getColor(float& r, float& g, float& b) const
{
    r = red;
    g = green;
    b = blue;
}

// The head is points 0 to index inclusive and the tail is the rest: with 5 points and index 1, the
// head gets 2 and the tail 3. Only points are copied; name, color and width stay at a new curve's
// defaults. The caller owns the result.
drawCurve* drawCurve::extractPart(int index, bool keepHead) const
{
    auto* part = new drawCurve;
    const int count = int(points.size());
    // An index of -1 or below gives an empty head, and one past the end gives an empty tail. For a
    // curve without points both bounds are -1, so both parts come out empty.
    const int split = std::clamp(index, -1, count - 1);
    if (keepHead)
        part->points.assign(points.begin(), points.begin() + (split + 1));
    else
        part->points.assign(points.begin() + (split + 1), points.end());
    return part;
}

drawCurveManager::~drawCurveManager()
{
    clearCurves();
}

void drawCurveManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setName("drawCurveManager");
    setType("drawCurveManager");
    for (auto& [key, curves] : curve_table) {
        // Member names are the curve names, so two equal names would give two equal members.
        makeNamesUnique(curves);
        // Runs after the renaming because each curve copies its name into its node here.
        for (drawCurve* curve : curves)
            runPrepareWrite(curve, doc);
    }
}

void drawCurveManager::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value table(rapidjson::kObjectType);
    for (auto& [key, curves] : curve_table) {
        rapidjson::Value list(rapidjson::kObjectType);
        for (drawCurve* curve : curves) {
            curve->dataWrite(doc);
            // AddMember moves the curve's value into the list and leaves null behind, so the curve
            // must be filled first, as the line above does.
            list.AddMember(rapidjson::Value(curve->getCurveName(), alloc), curve->getValue(), alloc);
        }
        table.AddMember(rapidjson::Value(intToString(key), alloc), list, alloc);
    }
    dataExSerialize::putMember(doc, getValue(), "curve_table", table);
}

void drawCurveManager::readData(const rapidjson::Value& obj)
{
    if (!obj.IsObject()) return;
    const auto found = obj.FindMember("curve_table");
    if (found == obj.MemberEnd()) return;
    if (!found->value.IsObject()) {
        tvk::report()
            << "DrawingGuide::drawCurveManager::readData() - WARNING! curve_table is not an object, "
               "nothing was read";
        return;
    }
    // Existing curves are deleted only once the table is known to be an object; a missing or
    // malformed table leaves them in place.
    clearCurves();
    for (const auto& entry : found->value.GetObject()) {
        if (!entry.value.IsObject()) {
            tvk::report() << "DrawingGuide::drawCurveManager::readData() - WARNING! The curves of key "
                          << entry.name.GetString() << " are not an object, skipped";
            continue;
        }
        // Keys were written as text, so 12 comes back from "12". Two members that parse to the
        // same number share one list.
        std::vector<drawCurve*>& curves = curve_table[stringToInt(entry.name.GetString())];
        for (const auto& member : entry.value.GetObject()) {
            if (!member.value.IsObject()) continue;
            auto* curve = new drawCurve;
            curve->setCurveName(member.name.GetString());
            curve->readData(member.value);
            curves.push_back(curve);
        }
        // JSON may repeat a member name, and merged keys may bring equal names together, so the
        // finished list is checked again.
        makeNamesUnique(curves);
    }
}

drawCurve* drawCurveManager::addCurve(int32_t key)
{
    // Creates an empty list when the key is new.
    std::vector<drawCurve*>& curves = curve_table[key];
    auto* curve = new drawCurve;
    // The smallest free number is used, so with c0 and c2 present the new curve is c1.
    curve->setCurveName(getUniqueName("c", namesOf(curves)));
    curves.push_back(curve);
    return curve;
}

drawCurve* drawCurveManager::findCurve(int32_t key, const std::string& name) const
{
    const auto found = curve_table.find(key);
    if (found == curve_table.end()) return nullptr;
    for (drawCurve* curve : found->second)
        if (curve->getCurveName() == name) return curve;
    return nullptr;
}

void drawCurveManager::removeCurve(int32_t key, const std::string& name)
{
    const auto found = curve_table.find(key);
    if (found == curve_table.end()) return;
    std::vector<drawCurve*>& curves = found->second;
    // A partition keeps the removed pointers intact at the end of the list so they can be deleted;
    // std::remove_if would leave unspecified values there. The remaining curves keep their order.
    const auto removed = std::stable_partition(
        curves.begin(), curves.end(), [&](const drawCurve* curve) { return curve->getCurveName() != name; });
    for (auto curve = removed; curve != curves.end(); ++curve)
        delete *curve;
    // The key stays in the table even when its list becomes empty, and is then saved as an empty
    // object.
    curves.erase(removed, curves.end());
}

std::vector<drawCurve*> drawCurveManager::getCurves(int32_t key) const
{
    const auto found = curve_table.find(key);
    // The caller gets a copy of the pointer list, so it can remove curves through the manager
    // while looping over it; the curves themselves are not copied.
    return found == curve_table.end() ? std::vector<drawCurve*>{} : found->second;
}

void drawCurveManager::clearCurves()
{
    for (auto& [key, curves] : curve_table)
        for (drawCurve* curve : curves)
            delete curve;
    // Clearing the table after the deletes keeps a later call, such as the one in the destructor,
    // from deleting the same curves again.
    curve_table.clear();
}

} // namespace DrawingGuide
