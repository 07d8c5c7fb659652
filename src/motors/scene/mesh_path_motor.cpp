/*
 * Stores an animated 2D path as a frame-sorted map of keys and evaluates it as a chain of cubic
 * Bezier segments. Keys follow the pattern knot, handle, handle, knot, so n knots make 3n - 2
 * keys, and a key's role comes from its index alone. Adding, removing and shifting knots therefore
 * add, drop or move handles along with them. A position comes from the segment around the frame,
 * and fractional frames blend two whole ones. The manager owns the paths, gives them names and
 * ids, and answers lookups by id with a fallback when no path matches.
 */
#include "motors/scene/mesh_path_motor.h"
#include "platform/report.h"

#include <algorithm>
#include <cmath>

#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "motors/framework/motor_section.h"

namespace {

// Weighting both ends, rather than adding a share of the difference, returns exactly x at w = 0
// and exactly y at w = 1.
float lerpf(float x, float y, float w)
{
    return (1.0f - w) * x + w * y;
}

glm::vec2 lerpv(const glm::vec2& a, const glm::vec2& b, float w)
{
    return glm::vec2(lerpf(a.x, b.x, w), lerpf(a.y, b.y, w));
}

// A handle's frame between two knots, truncated toward zero.
int handleTime(int a, int b, float w)
{
    // Knots at 0 and 30 give 7 for w = 0.25 and 22 for w = 0.75. With knots at 0 and 3 the first
    // handle would fall on 0, the knot itself.
    return int(lerpf(float(a), float(b), w));
}

// Handles of a segment shorter than this would share a frame with a knot or each other.
constexpr int minSegmentFrames = 4;

// How far along its tangent a knot's handles lie, per unit of position scale.
constexpr float kTangentHandleScale = 0.344f;

// One entry of a curve file. Its distance, as a share of the last entry's distance, decides the
// frame it gets in importCurveData.
struct curveSample {
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 tangent{0.0f};
};

// The entries of a curve file in entry order, or false with the reason when the file is not a
// curve file: every entry present must be an object holding the seven numbers.
bool readCurveSamples(const rapidjson::Value& doc, std::vector<curveSample>& samples, std::string& why)
{
    if (!doc.IsObject()) {
        why = "the file holds no JSON object";
        return false;
    }
    const auto numPts = doc.FindMember("numPts");
    if (numPts == doc.MemberEnd() || !numPts->value.IsInt()) {
        why = "\"numPts\" is missing or not an integer";
        return false;
    }
    const int count = numPts->value.GetInt();
    // Entries by number, found by walking the members rather than asking for every number up
    // to a count the file may overstate. The first of two same-named members is the one read.
    std::map<int, const rapidjson::Value*> entries;
    for (const auto& member : doc.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        // Four letters and one to ten digits; the upper bound keeps std::stoll below from
        // overflowing.
        if (key.size() < 5 || key.compare(0, 4, "data") != 0 || key.size() > 14) continue;
        const std::string digits = key.substr(4);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const long long k = std::stoll(digits);
        // Comparing the text back drops numbers with leading zeros, so "data07" is not taken for
        // entry 7.
        if (k >= count || std::to_string(k) != digits) continue;
        entries.try_emplace(int(k), &member.value);
    }
    static const char* const kNumbers[] = {"distance", "posX", "posY", "posZ", "tangentX", "tangentY", "tangentZ"};
    // The map yields entries by number, whatever their order in the file, and gaps are allowed:
    // with numPts 6, "data0" and "data5" alone give two samples.
    for (const auto& [k, entry] : entries) {
        float v[7];
        for (int i = 0; i < 7; ++i) {
            const auto found = entry->IsObject() ? entry->FindMember(kNumbers[i]) : entry->MemberEnd();
            if (!entry->IsObject() || found == entry->MemberEnd() || !found->value.IsNumber()) {
                why = "entry \"data" + std::to_string(k) + "\" has no number \"" + kNumbers[i] + "\"";
                return false;
            }
            if (!dataExSerialize::numberAsFloat(found->value, v[i])) {
                why = "the number \"" + std::string(kNumbers[i]) + "\" of entry \"data" + std::to_string(k) +
                      "\" is more than the largest a value can have";
                return false;
            }
        }
        samples.push_back({v[0], glm::vec3(v[1], v[2], v[3]), glm::vec3(v[4], v[5], v[6])});
    }
    if (samples.empty()) {
        why = "the file holds no entry";
        return false;
    }
    return true;
}

// An axis other than 0, 1 or 2 yields 0, which flattens that coordinate instead of failing.
float axisOf(const glm::vec3& v, int axis)
{
    return axis >= 0 && axis <= 2 ? v[axis] : 0.0f;
}

} // namespace

meshPathMotor::meshPathMotor() = default;
meshPathMotor::~meshPathMotor() = default;

std::vector<int> meshPathMotor::getTimes() const
{
    std::vector<int> times;
    times.reserve(points.size());
    for (const auto& entry : points)
        times.push_back(entry.first);
    return times;
}

std::pair<int, int> meshPathMotor::getTimeRange() const
{
    if (points.empty()) return {0, 0};
    return {points.begin()->first, points.rbegin()->first};
}

// Knots are told apart by their position among the sorted keys, so one stray or missing key shifts
// the roles of the keys after it.
std::vector<int> meshPathMotor::getKnotTimes() const
{
    std::vector<int> knots;
    int k = 0;
    for (const auto& entry : points) {
        if (isKnotIndex(k)) knots.push_back(entry.first);
        ++k;
    }
    return knots;
}

std::set<int> meshPathMotor::getKnotTimeSet() const
{
    const std::vector<int> knots = getKnotTimes();
    return std::set<int>(knots.begin(), knots.end());
}

glm::vec2* meshPathMotor::findPointAtTime(int t)
{
    auto it = points.find(t);
    return it == points.end() ? nullptr : &it->second;
}

glm::vec2* meshPathMotor::findKnotAtTime(int t)
{
    return getKnotTimeSet().count(t) ? findPointAtTime(t) : nullptr;
}

// The nearest key frames on either side of t, handles included; a side without keys returns t
// itself. With keys 0, 7, 22 and 30, t = 7 gives 0 and 22, and t = 0 gives 0 and 7.
std::pair<int, int> meshPathMotor::getNeighbourTimes(int t) const
{
    auto after = points.upper_bound(t);
    auto before = points.lower_bound(t);
    return {before == points.begin() ? t : std::prev(before)->first,
            after == points.end() ? t : after->first};
}

// A missing key reads as the origin; findPointAtTime tells the two apart.
glm::vec2 meshPathMotor::pointAt(int t) const
{
    auto it = points.find(t);
    return it == points.end() ? glm::vec2(0.0f) : it->second;
}

// Puts two handles on the straight line from pa to pb, at a quarter and three quarters of it in
// both frame and position. Only the handles are written: the caller stores the knots at a and b,
// which must be at least minSegmentFrames apart.
void meshPathMotor::setStraightHandles(int a, const glm::vec2& pa, int b, const glm::vec2& pb)
{
    points[handleTime(a, b, 0.25f)] = lerpv(pa, pb, 0.25f);
    points[handleTime(a, b, 0.75f)] = lerpv(pa, pb, 0.75f);
}

// Width and height of the box around the sampled points on the two chosen axes, in the file's own
// units: the factor scale * 0.01 of importCurveData is not applied.
std::optional<glm::vec2> meshPathMotor::curveFileExtent(const std::string& path, int xAxis, int yAxis)
{
    rapidjson::Document doc;
    std::vector<curveSample> samples;
    std::string why;
    if (!dataExSerialize::parseJson(doc, readFileToString(path, fileLimits::kCurveSamples), &why) || !readCurveSamples(doc, samples, why))
        return std::nullopt;
    glm::vec2 low(axisOf(samples.front().point, xAxis), axisOf(samples.front().point, yAxis)), high = low;
    for (const curveSample& sample : samples) {
        const glm::vec2 point(axisOf(sample.point, xAxis), axisOf(sample.point, yAxis));
        low = glm::min(low, point);
        high = glm::max(high, point);
    }
    return high - low;
}

// Replaces the path in two passes: the first places knots by their share of the total distance,
// the second turns the handles along the tangents. The second has to wait, because each addKnot
// may lay straight handles anew and shift the key indexes.
bool meshPathMotor::importCurveData(const std::string& path, int xAxis, int yAxis, int start, int end, float scale)
{
    rapidjson::Document doc;
    std::vector<curveSample> samples;
    std::string why;
    const std::string text = readFileToString(path, fileLimits::kCurveSamples, &why);
    if (!why.empty() || !dataExSerialize::parseJson(doc, text, &why) || !readCurveSamples(doc, samples, why)) {
        tvk::report() << "meshPathMotor::importCurveData() - ERROR! Cannot import " << path << ": " << why
                      << "; the path is unchanged.";
        return false;
    }

    // Cleared only after the whole file has been read and checked, which is what keeps the old
    // path on failure.
    points.clear();
    const float total = samples.back().distance;
    const float s = scale * 0.01f;
    const float g = kTangentHandleScale * s;
    // The sample behind each knot: samples that land on one knot's frame, or too close to the
    // knot before for handles between them, give way to the last one that was placed.
    std::map<int, std::size_t> knotSample;
    for (std::size_t j = 0; j < samples.size(); ++j) {
        // Every sample sits at the start when the curve has no length.
        const float u = total != 0.0f ? samples[j].distance / total : 0.0f;
        // A sample at distance 12.5 of 50, with start 0 and end 100, has u = 0.25 and lands on
        // frame 25.
        const int frame = int((1.0f - u) * float(start) + u * float(end));
        const glm::vec2 point(axisOf(samples[j].point, xAxis) * s, axisOf(samples[j].point, yAxis) * s);
        // On a frame that is already a knot, addKnot overwrites the position, so the map takes the
        // newer sample too; a refused sample leaves no entry.
        if (addKnot(frame, point)) knotSample[frame] = j;
    }
    if (knotSample.size() < samples.size())
        tvk::report() << "meshPathMotor::importCurveData() - " << samples.size() - knotSample.size()
                      << " entries fell on the frames of other knots and were merged into them.";

    const std::vector<int> times = getTimes();
    const std::size_t keyCount = times.size();
    std::size_t knot = 0;
    // knotSample runs in frame order and holds exactly the knots, so the counter knot belongs to
    // key index 3 * knot.
    for (const auto& [frame, j] : knotSample) {
        const glm::vec2 at = points[frame];
        const glm::vec2 handle(axisOf(samples[j].tangent, xAxis) * g, axisOf(samples[j].tangent, yAxis) * g);
        // The handle before a knot lies against the tangent and the one after along it, so the
        // curve passes through without a corner. The first knot has no handle before it and the
        // last none after: with two knots keyCount is 4, and index 4 fails the test below.
        if (knot >= 1) points[times[3 * knot - 1]] = at - handle;
        if (3 * knot + 1 < keyCount - 1) points[times[3 * knot + 1]] = at + handle;
        ++knot;
    }
    return true;
}

// Adds a knot with the handles it needs; on an existing knot's frame it only replaces the position
// and leaves the handles. A segment that is split loses its bend, because both halves get straight
// handles. False means nothing was changed.
bool meshPathMotor::addKnot(int t, const glm::vec2& pos)
{
    if (points.empty()) {
        points[t] = pos;
        return true;
    }
    const std::vector<int> knots = getKnotTimes();
    if (std::find(knots.begin(), knots.end(), t) != knots.end()) {
        points[t] = pos;
        return true;
    }
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const int a = knots[i];
        const int b = knots[i + 1];
        if (!(a < t && t < b)) continue;
        if (t - a < minSegmentFrames || b - t < minSegmentFrames) return false;
        const glm::vec2 pa = pointAt(a);
        const glm::vec2 pb = pointAt(b);
        // The old handles must go first, or the segment would keep extra keys and break the
        // pattern. With knots 0 and 30, a knot at 10 replaces the handles at 7 and 22 by 2 and 7
        // before it and 15 and 25 after it.
        removeKeysBetween(a, b);
        setStraightHandles(a, pa, t, pos);
        points[t] = pos;
        setStraightHandles(t, pos, b, pb);
        return true;
    }
    const int first = knots.front();
    const int last = knots.back();
    if (t < first) {
        if (first - t < minSegmentFrames) return false;
        points[t] = pos;
        setStraightHandles(t, pos, first, pointAt(first));
        return true;
    }
    if (t > last) {
        if (t - last < minSegmentFrames) return false;
        points[t] = pos;
        setStraightHandles(last, pointAt(last), t, pos);
        return true;
    }
    // Between keys of a malformed layout (a handle time that is no knot's).
    return false;
}

// Asks for five frames to each neighbour where addKnot settles for four: with knots 0 and 20 it
// allows 5 to 15, while addKnot takes 4 to 16. A knot's own frame gives true, since addKnot then
// only replaces the position.
bool meshPathMotor::canAddKnotAt(int t) const
{
    if (points.empty()) return true;
    const std::vector<int> knots = getKnotTimes();
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const int a = knots[i];
        const int b = knots[i + 1];
        if (a < t && t < b) return !(std::abs(t - a) < 5 || std::abs(t - b) < 5);
    }
    const int first = points.begin()->first;
    const int last = points.rbegin()->first;
    if (t < first) return first - t > 4;
    if (t > last) return !(t - last < 5);
    return true;
}

// Drops three keys for an end knot and five for a middle one, which keeps the pattern intact. The
// sole remaining knot cannot be removed, and an index out of range changes nothing.
void meshPathMotor::removeKnot(int i)
{
    const std::vector<int> knots = getKnotTimes();
    if (knots.size() < 2 || i < 0 || i >= int(knots.size())) return;
    const std::vector<int> times = getTimes();
    const int k = knotToKeyIndex(i);
    const int t = times[std::size_t(k)];
    const int n = int(times.size());
    if (t == times.front()) {
        for (int j = 0; j < 3 && j < n; ++j)
            points.erase(times[std::size_t(j)]);
    } else if (t == times.back()) {
        for (int j = n - 3; j < n; ++j)
            if (j >= 0) points.erase(times[std::size_t(j)]);
    } else {
        // With keys 0, 2, 7, 10, 15, 25, 30 and the knot at 10, k is 3: the keys from 2 to 25 go,
        // and 0 and 30 are joined by straight handles at 7 and 22.
        const int a = times[std::size_t(k - 3)];
        const int b = times[std::size_t(k + 3)];
        for (int j = k - 2; j <= k + 2; ++j)
            points.erase(times[std::size_t(j)]);
        setStraightHandles(a, pointAt(a), b, pointAt(b));
    }
}

// The frames a middle knot may move to, five away from both neighbours. The pairs {0, 0} for the
// first knot, {1, 1} for the last, and {-1, -1} for a bad index or no room are markers, not
// frames; a real range has lo < hi, so it cannot be mistaken for one. Neighbours at 0 and 10 leave
// no room; at 0 and 11 the range is 5 to 6.
std::pair<int, int> meshPathMotor::getShiftRange(int i) const
{
    const std::vector<int> knots = getKnotTimes();
    if (i < 0 || i >= int(knots.size())) return {-1, -1};
    if (i == 0) return {0, 0};
    if (i == int(knots.size()) - 1) return {1, 1};
    const int lo = knots[std::size_t(i - 1)] + 5;
    const int hi = knots[std::size_t(i + 1)] - 5;
    if (lo < hi) return {lo, hi};
    return {-1, -1};
}

// Moves a knot in time and respaces the handles of the segments it touches; positions stay. An end
// knot may move outward freely but must stay four frames from its neighbour, while a middle knot
// must keep within getShiftRange.
bool meshPathMotor::shiftKnotTime(int i, int t)
{
    const std::pair<int, int> range = getShiftRange(i);
    if (range == std::pair<int, int>(-1, -1)) return false;
    const std::vector<int> times = getTimes();
    const std::vector<int> knots = getKnotTimes();
    const int n = int(times.size());
    std::vector<std::pair<int, int>> moves;
    if (i == 0) {
        // A lone knot has no segment and no neighbour to measure against, so it cannot be shifted.
        if (n < 4) return false;
        const int k1 = knots[1];
        // Past its neighbour the knot would overwrite keys and break the layout.
        if (k1 - t < minSegmentFrames) return false;
        // With knots 0 and 40, moving the first to 20 puts the handles at 25 and 35.
        moves = {{times[0], t}, {times[1], handleTime(t, k1, 0.25f)}, {times[2], handleTime(t, k1, 0.75f)}};
    } else if (i == int(knots.size()) - 1) {
        if (n < 4) return false;
        const int kp = knots[knots.size() - 2];
        if (t - kp < minSegmentFrames) return false;
        moves = {{times[std::size_t(n - 1)], t},
                 {times[std::size_t(n - 2)], handleTime(kp, t, 0.75f)},
                 {times[std::size_t(n - 3)], handleTime(kp, t, 0.25f)}};
    } else {
        if (t < range.first || t > range.second) return false;
        const int k = knotToKeyIndex(i);
        const int kp = knots[std::size_t(i - 1)];
        const int kn = knots[std::size_t(i + 1)];
        moves = {{times[std::size_t(k)], t},
                 {times[std::size_t(k + 1)], handleTime(t, kn, 0.25f)},
                 {times[std::size_t(k + 2)], handleTime(t, kn, 0.75f)},
                 {times[std::size_t(k - 1)], handleTime(kp, t, 0.75f)},
                 {times[std::size_t(k - 2)], handleTime(kp, t, 0.25f)}};
    }
    remapKeyTimes(moves);
    return true;
}

// Reads, erases and writes in separate passes, because a target may be another key's old frame.
// Shifting the first of knots 0 and 40 to 10 gives the moves 0 to 10, 10 to 17 and 30 to 32; done
// one by one, the first would overwrite the handle at 10.
void meshPathMotor::remapKeyTimes(const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<glm::vec2> saved;
    saved.reserve(pairs.size());
    for (const auto& [from, to] : pairs)
        saved.push_back(pointAt(from));
    for (const auto& [from, to] : pairs)
        points.erase(from);
    for (std::size_t k = 0; k < pairs.size(); ++k)
        points[pairs[k].second] = saved[k];
}

void meshPathMotor::removeKeysBetween(int a, int b)
{
    // If a equals b and is a key, upper_bound lies past lower_bound, which is no valid range to
    // erase. The keys at a and b themselves stay.
    if (b <= a) return;
    points.erase(points.upper_bound(a), points.lower_bound(b));
}

bool meshPathMotor::moveKeyTime(int from, int to)
{
    auto it = points.find(from);
    if (it == points.end()) return false;
    if (from == to) return true;
    const glm::vec2 pos = it->second;
    const bool isEnd = it == points.begin() || std::next(it) == points.end();
    if (isEnd || to < std::next(it)->first) {
        points.erase(it);
        points[to] = pos;
    }
    return true;
}

void meshPathMotor::translatePoints(float dx, float dy)
{
    for (auto& entry : points)
        entry.second += glm::vec2(dx, dy);
}

// The mean of all keys, handles included, so long handles can pull it away from the middle of the
// knots.
glm::vec2 meshPathMotor::getCentroid() const
{
    glm::vec2 sum(0.0f);
    if (points.empty()) return sum;
    for (const auto& entry : points)
        sum += entry.second;
    return sum / float(points.size());
}

void meshPathMotor::scalePoints(float sx, float sy)
{
    // Taken once before the loop, since the loop changes the very points it is computed from.
    const glm::vec2 c = getCentroid();
    for (auto& entry : points)
        entry.second = c + (entry.second - c) * glm::vec2(sx, sy);
}

// The angle is in radians; a positive one turns the x axis toward the y axis.
void meshPathMotor::rotatePoints(float angle)
{
    const glm::vec2 c = getCentroid();
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    for (auto& entry : points) {
        const glm::vec2 d = entry.second - c;
        entry.second = c + glm::vec2(cs * d.x - sn * d.y, cs * d.y + sn * d.x);
    }
}

// The times must match the current keys, as getTimes returns them: an outdated frame would be read
// as the origin. Frames outside the path are clamped, so the position holds at its ends.
glm::vec2 meshPathMotor::getPosAtTime(int t, const std::vector<int>& times) const
{
    if (times.empty()) return glm::vec2(0.0f);
    if (times.size() == 1) return pointAt(times.front());
    t = std::clamp(t, times.front(), times.back());
    auto hit = std::lower_bound(times.begin(), times.end(), t);
    // Only knots are sure to lie on the curve. A handle's frame goes on to the segment below,
    // since returning its key would make the path jump to the handle.
    if (hit != times.end() && *hit == t && isKnotIndex(int(hit - times.begin()))) return pointAt(t);
    for (std::size_t i = 0; i + 3 < times.size(); i += 3) {
        const int e = times[i];
        const int f = times[i + 3];
        if (!(e < t && t < f)) continue;
        glm::vec2 p[4] = {pointAt(times[i]), pointAt(times[i + 1]), pointAt(times[i + 2]), pointAt(f)};
        // Only the knots' frames set u; the handles' frames just keep the keys in order. Frame 10
        // between knots 0 and 30 gives a third.
        const float u = float(t - e) / float(f - e);
        // De Casteljau's scheme blends four points to three, two and one. It can work in place
        // because p[j + 1] still holds its old value when p[j] is replaced.
        for (int level = 3; level > 0; --level)
            for (int j = 0; j < level; ++j)
                p[j] = lerpv(p[j], p[j + 1], u);
        return p[0];
    }
    return glm::vec2(0.0f);
}

// Between whole frames the result is a straight blend: 10.25 takes three quarters of frame 10 and
// one quarter of frame 11. A whole t reads the same frame twice.
glm::vec2 meshPathMotor::getPosAtTimeFloat(float t, const std::vector<int>& times) const
{
    const float lo = std::floor(t);
    const float w = t - lo;
    return lerpv(getPosAtTime(int(lo), times), getPosAtTime(int(std::ceil(t)), times), w);
}

void meshPathMotor::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshPathMotor");
}

// Writes two arrays matched by index, in frame order. The id is not saved.
void meshPathMotor::dataWrite(rapidjson::Document& doc)
{
    std::vector<glm::vec2> pts;
    std::vector<int> times;
    for (const auto& [t, p] : points) {
        times.push_back(t);
        pts.push_back(p);
    }
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeGlmVec2Array(doc, obj, "pts", pts);
    dataExSerialize::writeIntArray(doc, obj, "times", times);
}

void meshPathMotor::dataReadBack(const rapidjson::Value&, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    const std::vector<glm::vec2> pts = dataExSerialize::readGlmVec2Array(obj, "pts");
    const std::vector<int> times = dataExSerialize::readIntArray(obj, "times");
    // Cleared before the sizes are compared, so a mismatch leaves the path empty.
    points.clear();
    if (pts.size() != times.size()) {
        tvk::report() << "meshPathMotor::dataReadBack() - ERROR! read_pts.size() == read_times.size()";
        return;
    }
    // A time that occurs twice keeps its last point.
    for (std::size_t k = 0; k < times.size(); ++k)
        points[times[k]] = pts[k];
}

// ---------------------------------------------------------------------------------------------

meshPathMotorManager::meshPathMotorManager() = default;

meshPathMotorManager::~meshPathMotorManager()
{
    clearMotors();
}

meshPathMotor* meshPathMotorManager::findMotorByName(const std::string& motorName) const
{
    return motorSection::findByName(motors, motorName);
}

meshPathMotor* meshPathMotorManager::findMotorById(int motorId) const
{
    for (meshPathMotor* motor : motors)
        if (motor->getId() == motorId) return motor;
    return nullptr;
}

// Takes ownership, and replaces whatever name and id the motor had with free ones.
void meshPathMotorManager::addMotor(meshPathMotor* motor)
{
    motor->setName(makeUniqueName());
    motor->setId(nextFreeId());
    motors.push_back(motor);
}

// Only the keys are copied; addMotor supplies a name and id of the copy's own.
meshPathMotor* meshPathMotorManager::duplicateMotor(const meshPathMotor& source)
{
    auto* copy = new meshPathMotor();
    copy->getPoints() = source.getPoints();
    addMotor(copy);
    return copy;
}

void meshPathMotorManager::removeMotor(const std::string& motorName)
{
    // Partitioning keeps the unwanted pointers intact at the back for deletion, where
    // std::remove_if would leave unspecified values.
    auto keep = std::stable_partition(motors.begin(), motors.end(),
                                      [&](meshPathMotor* motor) { return motor->getName() != motorName; });
    for (auto it = keep; it != motors.end(); ++it)
        delete *it;
    motors.erase(keep, motors.end());
}

void meshPathMotorManager::clearMotors()
{
    motorSection::deleteAll(motors);
}

std::string meshPathMotorManager::makeUniqueName() const
{
    return motorSection::uniqueNameFrom1("path_",
                                         [this](const std::string& name) { return findMotorByName(name); });
}

// One above the largest id and at least 1; gaps are not filled, so ids 1 and 4 give 5.
int meshPathMotorManager::nextFreeId() const
{
    int largest = 0;
    for (meshPathMotor* motor : motors)
        largest = std::max(largest, motor->getId());
    return largest + 1;
}

// A negative id counts as missing. Each one is set before the next is computed, so two such motors
// get different numbers.
void meshPathMotorManager::assignMissingIds()
{
    for (meshPathMotor* motor : motors)
        if (motor->getId() < 0) motor->setId(nextFreeId());
}

// When no path has the id, times is left untouched.
bool meshPathMotorManager::getPathTimes(int pathId, std::vector<int>& times) const
{
    const meshPathMotor* path = findMotorById(pathId);
    if (!path) return false;
    times = path->getTimes();
    return true;
}

// An unknown id gives the origin, just like a path passing through it; getPathTimes tells the two
// apart.
glm::vec2 meshPathMotorManager::getPathPosAt(int pathId, float t) const
{
    const meshPathMotor* path = findMotorById(pathId);
    return path ? path->getPosAtTimeFloat(t, path->getTimes()) : glm::vec2(0.0f);
}

std::string meshPathMotorManager::getPathName(int pathId) const
{
    const meshPathMotor* path = findMotorById(pathId);
    return path ? path->getName() : std::string();
}

// An unknown name gives -1, a number nextFreeId does not hand out.
int meshPathMotorManager::findPathIdByName(const std::string& pathName) const
{
    const meshPathMotor* path = findMotorByName(pathName);
    return path ? path->getId() : -1;
}

void meshPathMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName("pathManager");
    setType("meshPathMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshPathMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors);
}

void meshPathMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj = motorSection::findMotors(obj, "meshPathMotorManager::dataReadBack()");
    if (!motorsObj) return;
    clearMotors();
    for (const auto& member : motorsObj->GetObject()) {
        if (!dataExSerialize::isObjectElement(
                member.value, "meshPathMotorManager::dataReadBack()",
                "motor " + std::string(member.name.GetString(), member.name.GetStringLength())))
            continue;
        auto* motor = new meshPathMotor();
        motor->dataReadBack(doc, member.value);
        // Appended directly, because addMotor would replace the name just read.
        motors.push_back(motor);
    }
    // Ids are not read back, so paths that still have a negative one are numbered here, in list
    // order.
    assignMissingIds();
}
