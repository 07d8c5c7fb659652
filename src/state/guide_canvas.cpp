#include "state/guide_canvas.h"

#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace {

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
bool readStamp(const rapidjson::Value& element, GuideCanvas::strokePoint& stamp)
{
    if (!element.IsObject()) return false;
    float values[6];
    for (int i = 0; i < 6; ++i) {
        const auto member = element.FindMember(kNumberKeys[i]);
        if (member == element.MemberEnd() || !member->value.IsNumber()) return false;
        values[i] = float(member->value.GetDouble());
        if (!std::isfinite(values[i])) return false;
    }
    const auto erase = element.FindMember("Erase");
    if (erase == element.MemberEnd() || !erase->value.IsBool()) return false;
    stamp = {values[0], values[1], values[2], values[3], values[4], values[5], erase->value.GetBool()};
    return true;
}

rapidjson::Value writeStamp(const GuideCanvas::strokePoint& stamp, rapidjson::Document::AllocatorType& alloc)
{
    rapidjson::Value object(rapidjson::kObjectType);
    const float values[6] = {stamp.x, stamp.y, stamp.r, stamp.g, stamp.b, stamp.radius};
    for (int i = 0; i < 6; ++i)
        object.AddMember(rapidjson::StringRef(kNumberKeys[i]), double(values[i]), alloc);
    object.AddMember("Erase", stamp.erase, alloc);
    return object;
}

// The document of the file when it is a JSON object; else a message in why.
bool readDocument(const std::string& path, rapidjson::Document& doc, std::string& why)
{
    std::string reason;
    if (!dataExSerialize::parseJson(doc, readFileToString(path), &reason)) {
        why = path + " is not JSON" + (reason.empty() ? std::string() : " (" + reason + ")");
        return false;
    }
    if (!doc.IsObject()) {
        why = path + " does not hold a JSON object";
        return false;
    }
    return true;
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
}

void GuideCanvas::clearFrame(int frame)
{
    std::lock_guard<std::mutex> guard(lock);
    frames.erase(frame);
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
    clip_name = clipName;
    load_error.clear();
    if (!fileExists(path)) return true;
    rapidjson::Document doc;
    if (!readDocument(path, doc, load_error)) {
        std::cout << "GuideCanvas::loadFromFile() - ERROR! " << load_error << "; no guide strokes were read.\n";
        return false;
    }
    const auto clip = doc.FindMember(clipName);
    if (clip == doc.MemberEnd()) return true;
    const rapidjson::Value* keys = nullptr;
    if (clip->value.IsObject()) {
        const auto found = clip->value.FindMember("Keys");
        if (found == clip->value.MemberEnd()) return true;
        keys = &found->value;
    }
    if (!keys || !keys->IsObject()) {
        load_error = "the guide strokes of " + clipName + " in " + path + " are damaged";
        std::cout << "GuideCanvas::loadFromFile() - ERROR! " << load_error << "; none were read.\n";
        return true;
    }
    int skipped = 0;
    for (const auto& member : keys->GetObject()) {
        if (!member.value.IsArray()) {
            ++skipped;
            continue;
        }
        std::vector<strokePoint> stamps;
        for (const rapidjson::Value& element : member.value.GetArray()) {
            strokePoint stamp;
            if (readStamp(element, stamp))
                stamps.push_back(stamp);
            else
                ++skipped;
        }
        frames[frameOfName(member.name.GetString())] = std::move(stamps);
    }
    if (skipped > 0) {
        load_error = std::to_string(skipped) + " damaged guide stroke entries of " + clipName + " in " + path +
                     " were skipped";
        std::cout << "GuideCanvas::loadFromFile() - ERROR! " << load_error << ".\n";
    }
    return true;
}

bool GuideCanvas::saveToFile(const std::string& path, const std::string& clipName)
{
    rapidjson::Document doc;
    std::string why;
    if (fileExists(path) && !readDocument(path, doc, why)) {
        const std::string aside = firstFreePath(path + ".damaged");
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            std::cout << "GuideCanvas::saveToFile() - ERROR! " << why << " and cannot be moved to " << aside
                      << "; the guide strokes were not saved.\n";
            return false;
        }
        std::cout << "GuideCanvas::saveToFile() - " << why << "; it was kept as " << aside << ".\n";
    }
    if (!doc.IsObject()) doc.SetObject();
    auto& alloc = doc.GetAllocator();
    // Erased in place, so the other clips keep their order.
    while (doc.EraseMember(rapidjson::StringRef(clipName.data(), rapidjson::SizeType(clipName.size())))) {
    }
    rapidjson::Value keys(rapidjson::kObjectType);
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& [frame, stamps] : frames) {
            rapidjson::Value list(rapidjson::kArrayType);
            for (const strokePoint& stamp : stamps)
                list.PushBack(writeStamp(stamp, alloc), alloc);
            keys.AddMember(rapidjson::Value(std::to_string(frame), alloc), list, alloc);
        }
        clip_name = clipName;
    }
    rapidjson::Value clip(rapidjson::kObjectType);
    clip.AddMember("Keys", keys, alloc);
    doc.AddMember(rapidjson::Value(clipName, alloc), clip, alloc);
    return writeJsonToFile(path, doc);
}
