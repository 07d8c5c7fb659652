#include "state/guide_canvas.h"

#include "foundation/bounded_json.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

using json = nlohmann::ordered_json;

// The members of a stamp, in the order they are written.
constexpr const char* kNumberKeys[] = {"PosX", "PosY", "R", "G", "B", "Radius"};

// The frame a member of "Keys" names; a name that is no number stands for frame 0.
int frameOfName(const std::string& name)
{
    int frame = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), frame).ec != std::errc()) return 0;
    return frame;
}

// False when the element is not an object with the six numbers and "Erase".
bool readStamp(const json& element, GuideCanvas::strokePoint& stamp)
{
    if (!element.is_object()) return false;
    float values[6];
    for (int i = 0; i < 6; ++i) {
        const auto member = element.find(kNumberKeys[i]);
        if (member == element.end() || !member->is_number()) return false;
        values[i] = float(member->get<double>());
        if (!std::isfinite(values[i])) return false;
    }
    const auto erase = element.find("Erase");
    if (erase == element.end() || !erase->is_boolean()) return false;
    stamp = {values[0], values[1], values[2], values[3], values[4], values[5], erase->get<bool>()};
    return true;
}

json writeStamp(const GuideCanvas::strokePoint& stamp)
{
    json object = json::object();
    const float values[6] = {stamp.x, stamp.y, stamp.r, stamp.g, stamp.b, stamp.radius};
    // Single precision widened, written in the shortest form that reads back the same double.
    for (int i = 0; i < 6; ++i)
        object[kNumberKeys[i]] = double(values[i]);
    object["Erase"] = stamp.erase;
    return object;
}

// The document of the file when it is a JSON object; else a message in why.
bool readDocument(const std::string& path, json& doc, std::string& why)
{
    std::string unread;
    const std::string text = readFileToString(path, fileLimits::kGuideCanvas, &unread);
    if (!unread.empty()) {
        why = unread;
        return false;
    }
    doc = dataExSerialize::parseBoundedJson<json>(text);
    if (doc.is_discarded()) {
        why = path + " is not JSON or nests deeper than a guides file can";
        return false;
    }
    if (!doc.is_object()) {
        why = path + " does not hold a JSON object";
        return false;
    }
    return true;
}

// Reads the clip's entry into frames; returns how many of its parts were damaged and skipped,
// or -1 when the entry as a whole is not a clip's strokes. An entry without "Keys" is empty.
int readClip(const json& clip, GuideCanvas::frameMap& frames)
{
    if (!clip.is_object()) return -1;
    const auto keys = clip.find("Keys");
    if (keys == clip.end()) return 0;
    if (!keys->is_object()) return -1;
    int skipped = 0;
    for (const auto& [name, list] : keys->items()) {
        if (!list.is_array()) {
            ++skipped;
            continue;
        }
        std::vector<GuideCanvas::strokePoint> stamps;
        for (const json& element : list) {
            GuideCanvas::strokePoint stamp;
            if (readStamp(element, stamp))
                stamps.push_back(stamp);
            else
                ++skipped;
        }
        frames[frameOfName(name)] = std::move(stamps);
    }
    return skipped;
}

} // namespace

GuideCanvas::GuideCanvas(int width, int height, std::unique_ptr<drawTarget> target) : target(std::move(target))
{
    buildTarget(width, height);
}

GuideCanvas::~GuideCanvas() = default;

void GuideCanvas::buildTarget(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    if (target) target->build(width, height);
}

void GuideCanvas::resize(int newWidth, int newHeight)
{
    buildTarget(newWidth, newHeight);
    dirty = true;
}

void GuideCanvas::setColor(float r, float g, float b)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

void GuideCanvas::setRadius(float value)
{
    if (value > 0.0f && std::isfinite(value)) radius = value;
}

void GuideCanvas::addStrokePoint(float x, float y, int frame, bool startsStroke)
{
    if (startsStroke) {
        lastPosition[0] = x;
        lastPosition[1] = y;
        addPoint(x, y, frame);
        return;
    }
    const float dx = x - lastPosition[0], dy = y - lastPosition[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) {
        addPoint(x, y, frame);
        return;
    }
    const int count = std::max(1, int(std::roundf(length / radius)));
    lastPosition[0] = x;
    lastPosition[1] = y;
    for (int i = 0; i < count; ++i) {
        const float back = float(i) / float(count);
        addPoint(x - dx * back, y - dy * back, frame);
    }
}

void GuideCanvas::addPoint(float x, float y, int frame)
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<strokePoint>& stamps = frames[frame];
    if (erase) {
        stamps.erase(std::remove_if(stamps.begin(), stamps.end(),
                                    [&](const strokePoint& p) {
                                        return std::hypot(p.x - x, p.y - y) <= p.radius + radius;
                                    }),
                     stamps.end());
    }
    stamps.push_back({x, y, color[0], color[1], color[2], radius, erase});
    dirty = true;
    unsaved = true;
}

void GuideCanvas::clearFrame(int frame)
{
    std::lock_guard<std::mutex> guard(lock);
    if (frames.erase(frame) > 0) unsaved = true;
    dirty = true;
}

GuideCanvas::frameMap GuideCanvas::getFrames() const
{
    std::lock_guard<std::mutex> guard(lock);
    return frames;
}

void GuideCanvas::draw(shaderProgram* program, NVGcontext* vg, int frame, int w, int h)
{
    if (frame != lastFrame) {
        lastFrame = frame;
        dirty = true;
    }
    if (!target) return;
    // A view beyond the screen it was sized to (one spanning two screens) would lose its edges.
    if (w > width || h > height) resize(std::max(w, width), std::max(h, height));
    if (dirty) {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = frames.find(frame);
        target->render(found == frames.end() ? nullptr : &found->second, vg, w, h);
        dirty = false;
    }
    target->present(program, w, h);
}

bool GuideCanvas::loadFromFile(const std::string& path, const std::string& clipName)
{
    std::lock_guard<std::mutex> guard(lock);
    frames.clear();
    dirty = true;
    unsaved = false;
    clip_name = clipName;
    file_path = path;
    load_error.clear();
    if (!fileExists(path)) return true;
    json doc;
    if (!readDocument(path, doc, load_error)) {
        tvk::report() << "GuideCanvas::loadFromFile() - ERROR! " << load_error
                      << "; no guide strokes were read.";
        return false;
    }
    const auto clip = doc.find(clipName);
    if (clip == doc.end()) return true;
    const int skipped = readClip(*clip, frames);
    if (skipped < 0) {
        load_error = "the guide strokes of " + clipName + " in " + path + " are damaged";
        tvk::report() << "GuideCanvas::loadFromFile() - ERROR! " << load_error << "; none were read.";
        return true;
    }
    if (skipped > 0) {
        load_error = std::to_string(skipped) + " damaged guide stroke entries of " + clipName + " in " + path +
                     " were skipped";
        tvk::report() << "GuideCanvas::loadFromFile() - ERROR! " << load_error << ".";
    }
    return true;
}

bool GuideCanvas::saveToFile(const std::string& path, const std::string& clipName)
{
    return saveToFile(path, clipName, path, path);
}

bool GuideCanvas::saveToFile(const std::string& path, const std::string& clipName, const std::string& keptFrom,
                             const std::string& writeTo)
{
    json doc = json::object();
    std::string why;
    const bool kept = !keptFrom.empty() && fileExists(keptFrom);
    // What cannot be read is set aside under a name of its own before the save replaces it:
    // renamed, never copied (a damaged file may be gigabytes). A file of another folder is not
    // replaced by this save and stays where it is.
    const auto setAside = [&](const std::string& what) {
        if (keptFrom != path) {
            tvk::report() << "GuideCanvas::saveToFile() - " << what << "; it stays where it is.";
            return true;
        }
        std::string error;
        const std::string aside = setFileAside(keptFrom, &error);
        if (aside.empty()) {
            tvk::report() << "GuideCanvas::saveToFile() - ERROR! " << what << " and cannot be set aside (" << error
                          << "); the guide strokes were not saved.";
            return false;
        }
        tvk::report() << "GuideCanvas::saveToFile() - " << what << "; it was set aside as " << aside << ".";
        return true;
    };
    if (kept && !readDocument(keptFrom, doc, why)) {
        if (!setAside(why)) return false;
        doc = json::object();
    }
    // The clip's entry is about to be replaced: what of it could not be read goes along with
    // the file, set aside as a damaged file is.
    if (const auto clip = doc.find(clipName); clip != doc.end()) {
        frameMap unused;
        if (readClip(*clip, unused) != 0 &&
            !setAside("the guide strokes of " + clipName + " in " + keptFrom + " are damaged"))
            return false;
    }
    // Erased in place, so the other clips keep their order; the clip goes last.
    doc.erase(clipName);
    json keys = json::object();
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& [frame, stamps] : frames) {
            json list = json::array();
            for (const strokePoint& stamp : stamps)
                list.push_back(writeStamp(stamp));
            keys[std::to_string(frame)] = std::move(list);
        }
        clip_name = clipName;
        file_path = path;
    }
    doc[clipName] = json{{"Keys", std::move(keys)}};
    // A name that is not UTF-8 is written with replacement characters rather than not at all.
    if (!writeStringToFile(writeTo, doc.dump(-1, ' ', false, json::error_handler_t::replace))) {
        tvk::report() << "GuideCanvas::saveToFile() - ERROR! Could not write " << writeTo
                      << "; the previous file is kept.";
        return false;
    }
    unsaved = false;
    return true;
}
