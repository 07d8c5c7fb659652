/*
 * Turns key curves and stepped curves into JSON objects and back. Writing splits a curve into
 * parallel arrays of times and values plus a type string, and that string decides on reading which
 * class is built. The readers check the arrays before using them, since curve code relies on the
 * point layout and on bounded frame numbers. The set-level functions walk a motor's curves and
 * hand each one to the writer or reader of its kind.
 */
#include "motors/framework/curve_json.h"

#include "foundation/json_read_write.h"
#include "model/mesh_anim_clip.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "platform/report.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace meshBoneUtil {

namespace {

const char* const kBezierType = "bezierPathSplineInterpolator";
const char* const kFixedType = "fixedValueInterpolator";

// A fresh empty object under name, replacing a member of that name the way every writer of
// the JSON layer does.
rapidjson::Value& putCurveObject(rapidjson::Document& document, rapidjson::Value& parent,
                                 const std::string& name)
{
    // RemoveMember fills the gap with the last member, so replacing a curve can change the order
    // of the others. AddMember appends, which is why the new object is found just before
    // MemberEnd(). The returned reference holds only until parent gains or loses a member.
    auto& alloc = document.GetAllocator();
    auto found = parent.FindMember(name);
    if (found != parent.MemberEnd()) {
        parent.RemoveMember(found);
    }
    parent.AddMember(rapidjson::Value(name, alloc), rapidjson::Value(rapidjson::kObjectType), alloc);
    return (parent.MemberEnd() - 1)->value;
}

// Keys and their handles: one point, or a key followed by three points per segment.
bool isKeyCurveLayout(size_t count)
{
    // Counts 1, 4, 7 and 10 pass; 2, 3 and 5 do not. The count >= 4 test also keeps out 0, because
    // count - 1 would wrap to the largest size_t, which is a multiple of 3.
    return count == 1 || (count >= 4 && (count - 1) % 3 == 0);
}

} // namespace

bool writeDataBezierInterpolator(rapidjson::Document& document, rapidjson::Value& parent,
                                 const std::string& name, const bezierPathSplineInterpolator& curve)
{
    std::vector<float> times;
    std::vector<float> values;
    times.reserve(curve.getPoints().size());
    values.reserve(curve.getPoints().size());
    // Handles are saved along with the keys, in point order, so reading can restore the same
    // layout without working out any handle.
    for (const glm::vec2& p : curve.getPoints()) {
        times.push_back(p.x);
        values.push_back(p.y);
    }
    rapidjson::Value& node = putCurveObject(document, parent, name);
    dataExSerialize::writeFloatArray(document, node, "times", times);
    dataExSerialize::writeFloatArray(document, node, "values", values);
    dataExSerialize::writeString(document, node, "type", kBezierType);
    return true;
}

void readDataBezierInterpolator(const rapidjson::Value&, const rapidjson::Value& node,
                                bezierPathSplineInterpolator& curve)
{
    const std::vector<float> times = dataExSerialize::readFloatArray(node, "times");
    const std::vector<float> values = dataExSerialize::readFloatArray(node, "values");
    // A refused curve keeps its points: an emptied one could not be evaluated or edited.
    if (times.size() != values.size()) {
        dataExSerialize::reportDamage("ERROR! readDataBezierInterpolator() - read_times.size() != read_values.size()");
        return;
    }
    // The comparison is negated so that NaN, which fails every comparison, counts as out of range
    // too.
    const auto outOfRange = [](float time) { return !(std::fabs(time) <= float(kFrameLimit)); };
    if (std::any_of(times.begin(), times.end(), outOfRange)) {
        dataExSerialize::reportDamage("ERROR! readDataBezierInterpolator() - a key time is beyond " +
                                      std::to_string(kFrameLimit) + " frames");
        return;
    }
    // Two empty arrays pass both checks above and are refused here.
    if (!isKeyCurveLayout(times.size())) {
        tvk::report() << "ERROR! readDataBezierInterpolator() - " << times.size()
                      << " points do not make a key curve";
        return;
    }
    // Clearing waits until all checks have passed, because from here on the old points are gone.
    curve.clear();
    std::vector<glm::vec2>& points = curve.getPoints();
    points.reserve(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        points.emplace_back(times[i], values[i]);
    }
    // The count is now 1 or at least 4, so this leaves out just the single key, which has no
    // segment to sample.
    if (points.size() >= 2) {
        curve.rebuildCurve();
    }
}

bool writeDataFixedInterpolator(rapidjson::Document& document, rapidjson::Value& parent,
                                const std::string& name, const fixedValueInterpolator& curve)
{
    std::vector<int> frames;
    std::vector<int> values;
    frames.reserve(curve.getValues().size());
    values.reserve(curve.getValues().size());
    for (const auto& [frame, v] : curve.getValues()) {
        frames.push_back(frame);
        values.push_back(v);
    }
    rapidjson::Value& node = putCurveObject(document, parent, name);
    dataExSerialize::writeIntArray(document, node, "times", frames);
    dataExSerialize::writeIntArray(document, node, "values", values);
    dataExSerialize::writeString(document, node, "type", kFixedType);
    return true;
}

void readDataFixedInterpolator(const rapidjson::Value&, const rapidjson::Value& node,
                               fixedValueInterpolator& curve)
{
    // Unlike the key curve reader, this one empties the curve before checking anything, so refused
    // arrays do not leave old values behind.
    curve.getValues().clear();
    const std::vector<int> frames = dataExSerialize::readIntArray(node, "times");
    const std::vector<int> values = dataExSerialize::readIntArray(node, "values");
    if (frames.size() != values.size()) {
        dataExSerialize::reportDamage("ERROR! readDataFixedInterpolator() - read_times.size() != read_values.size()");
        return;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (std::abs(frames[i]) > kFrameLimit) {
            dataExSerialize::reportDamage("ERROR! readDataFixedInterpolator() - frame " + std::to_string(frames[i]) +
                                          " is beyond " + std::to_string(kFrameLimit) + " frames");
            // Only this entry is dropped and the rest are still set. Stepped values stand alone,
            // whereas dropping one point of a key curve would break its 3k + 1 layout.
            continue;
        }
        curve.setValue(frames[i], values[i]);
    }
}

void writeDataInterpolators(rapidjson::Document& document, rapidjson::Value& parent,
                            const interpolatorManager& curves)
{
    // The object is made before the loop, so a set without saved curves still writes an empty one,
    // and curves from an earlier save under this parent do not linger.
    rapidjson::Value& saved = putCurveObject(document, parent, "interpolators");
    for (const auto& [name, curve] : curves.interpolators) {
        // dynamic_cast gives null for a curve of another kind and for a null entry, so neither
        // gets a member.
        if (auto* bezier = dynamic_cast<const bezierPathSplineInterpolator*>(curve)) {
            writeDataBezierInterpolator(document, saved, name, *bezier);
        } else if (auto* fixed = dynamic_cast<const fixedValueInterpolator*>(curve)) {
            writeDataFixedInterpolator(document, saved, name, *fixed);
        }
    }
}

void readDataInterpolators(const rapidjson::Value& document, const rapidjson::Value& node,
                           interpolatorManager& curves)
{
    // FindMember may be called only on an object, so the type is tested first. Without an
    // "interpolators" object the set stays as it was.
    if (!node.IsObject()) {
        return;
    }
    auto found = node.FindMember("interpolators");
    if (found == node.MemberEnd() || !found->value.IsObject()) {
        return;
    }
    for (auto m = found->value.MemberBegin(); m != found->value.MemberEnd(); ++m) {
        const std::string name(m->name.GetString(), m->name.GetStringLength());
        if (!dataExSerialize::isObjectElement(m->value, "readDataInterpolators()", "curve " + name)) {
            continue;
        }
        const std::string type = dataExSerialize::readString(m->value, "type");
        if (type == kBezierType) {
            // The first key only gives the curve a valid start; reading replaces it.
            auto* curve = new bezierPathSplineInterpolator(0.0f, 0.0f);
            readDataBezierInterpolator(document, m->value, *curve);
            // A refused curve is set as well, holding the single key of value 0 at frame 0 it was
            // built with, so the name still gets a curve that can be evaluated.
            curves.setInterpolator(name, curve);
        } else if (type == kFixedType) {
            auto* curve = new fixedValueInterpolator();
            readDataFixedInterpolator(document, m->value, *curve);
            curves.setInterpolator(name, curve);
        }
    }
}

} // namespace meshBoneUtil
