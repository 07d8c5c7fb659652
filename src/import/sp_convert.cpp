#include "import/sp_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "model/mesh_anim_clip.h"
#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "motors/bone/mesh_fk_motor.h"
#include "motors/framework/mesh_bones_motor_manager.h"

namespace SPConvert {

namespace {

// Atlas units to the world units of the rig.
constexpr float kSpWorldScale = 20.0f;
// Positions, lengths, angles and key values beyond this are no drawing's: they would only turn
// into infinities in the rig's matrices.
constexpr double kSpMaxValue = 1.0e6;
constexpr double kSpDegToRad = 0.017453292519943295;
constexpr int kSpMaxGrid = 1000;
// What a conversion builds is bounded, so a hostile export is refused rather than exhausting
// memory: the bones, the region points the slots place, the bone weights (every region holds a
// weight for every bone at each of its points, and a table entry per bone), the FK motors (one
// for every bone in every animation) and the curve samples (one a frame from a curve's first
// key to its last).
constexpr std::size_t kSpMaxBones = 10000;
constexpr std::size_t kSpMaxRegionPoints = std::size_t(1) << 22;
constexpr std::size_t kSpMaxWeightBytes = std::size_t(256) << 20;
constexpr std::size_t kSpWeightEntryBytes = 96;
constexpr std::size_t kSpMaxMotors = 200000;
constexpr std::int64_t kSpMaxCurveSamples = std::int64_t(1) << 25;

// A conversion stops at the first fault; the message goes to the log at level -1.
struct spFailure {
    std::string message;
};

[[noreturn]] void spFail(const std::string& message)
{
    throw spFailure{message};
}

// The member's number, fallback when it is absent or null; the reason in error otherwise.
bool spReadNumber(const rapidjson::Value& object, const char* key, double fallback, const std::string& place,
                  double& out, std::string& error)
{
    out = fallback;
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || member->value.IsNull()) return true;
    if (!member->value.IsNumber()) {
        error = place + "." + key + " is not a number!";
        return false;
    }
    out = member->value.GetDouble();
    if (!std::isfinite(out) || std::fabs(out) > kSpMaxValue) {
        error = place + "." + key + " is out of range!";
        return false;
    }
    return true;
}

double spNumber(const rapidjson::Value& object, const char* key, double fallback, const std::string& place)
{
    double value = 0.0;
    std::string error;
    if (!spReadNumber(object, key, fallback, place, value, error)) spFail(error);
    return value;
}

// The member's text, empty when it is absent or null.
std::string spText(const rapidjson::Value& object, const char* key, const std::string& place)
{
    const auto member = object.FindMember(key);
    if (member == object.MemberEnd() || member->value.IsNull()) return {};
    if (!member->value.IsString()) spFail(place + "." + key + " is not a text!");
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

const rapidjson::Value& spObject(const rapidjson::Value& value, const std::string& place)
{
    if (!value.IsObject()) spFail(place + " is not an object!");
    return value;
}

std::string spName(const rapidjson::Value& name)
{
    return std::string(name.GetString(), name.GetStringLength());
}

// The same turn within -180 .. 180 degrees.
double spWrapDegrees(double degrees)
{
    return std::atan2(std::sin(degrees * kSpDegToRad), std::cos(degrees * kSpDegToRad)) / kSpDegToRad;
}

glm::vec2 spTurn(const glm::vec2& dir, const glm::vec2& v)
{
    return {v.x * dir.x - v.y * dir.y, v.x * dir.y + v.y * dir.x};
}

glm::vec2 spDirection(double degrees)
{
    return {float(std::cos(degrees * kSpDegToRad)), float(std::sin(degrees * kSpDegToRad))};
}

struct spBoneEntry {
    std::string parent;
    glm::vec2 start{0.0f}; // atlas units
    glm::vec2 end{0.0f};
    double rotation = 0.0; // degrees, against the parent
};

// A bone's rest frame in the world: its start and its direction, summed from the rotations
// down the tree (so a bone of no length still has one).
struct spBoneFrame {
    glm::vec2 start{0.0f};
    double angle = 0.0;
};

// The rig of the new project. It owns its regions and bones (a composition frees neither).
struct spOwnedRig : meshBoneComposition {
    ~spOwnedRig() override
    {
        clearTriPackages(true);
        deleteRootBone();
    }
};

// The first stage, stopping with spFail.
void spMeshPage(const std::string& atlasPath, int gridX, int gridY, const logCallback& log, meshedAtlas& out)
{
    if (gridX < 2 || gridY < 2 || gridX > kSpMaxGrid || gridY > kSpMaxGrid)
        spFail("The meshing grid must be from 2 to " + std::to_string(kSpMaxGrid) + " points each way, not: " +
               std::to_string(gridX) + " by " + std::to_string(gridY));
    out.pages = std::make_unique<atlas>(atlasPath, log);
    const atlas& pages = *out.pages;
    if (!pages.getReadCompletely()) spFail("Could not parse Atlas!");

    const std::size_t cut = atlasPath.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "." : atlasPath.substr(0, cut);
    out.imagePath = folder + "/" + pages.getPageImageName();
    if (!fileExists(out.imagePath)) spFail("Could not find atlas PNG File: " + out.imagePath);

    out.grid = meshGrid(gridX, gridY);
    meshGrid& grid = out.grid;
    grid.setTextureFolder(folder);
    grid.setTextureFilename(pages.getPageImageName());
    grid.loadImageSize(true);
    if (grid.getImageWidth() <= 0 || grid.getImageHeight() <= 0) spFail("Could not read atlas PNG File: " + out.imagePath);
    meshTrianglePixelAccurateImageCriteria criteria(grid.getTextureFilename(true));
    criteria.setMatchColor(0, 0, 0, 0);
    criteria.applyToGrid(grid);
    grid.rebuildGridEntities(false);

    // Grid points span the shorter image side as 1: atlas units are page pixels over that side,
    // the same along x and y, so bones meet the regions meshed from the image.
    const glm::vec2 stretch = grid.getAspectScale(true);
    out.unitsPerPixel = {stretch.x / pages.getPageWidth(), stretch.y / pages.getPageHeight()};

    // Each atlas region names the meshed region whose texture box is centred nearest to its own.
    std::vector<meshGridEntity>& entities = grid.getGridEntities();
    std::vector<glm::vec2> centres;
    for (const meshGridEntity& entity : entities) {
        const auto [low, high] = entity.computePackageBoundingBox(grid);
        centres.push_back(0.5f * (low + high));
    }
    std::set<std::size_t> named;
    for (const auto& [name, region] : pages.getRegions()) {
        const glm::vec2 centre(region.u + 0.5f * region.width, region.v + 0.5f * region.height);
        std::size_t best = entities.size();
        float bestDistance = 0.0f;
        for (std::size_t i = 0; i < centres.size(); ++i) {
            const float distance = glm::length(centres[i] - centre);
            if (best == entities.size() || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best == entities.size()) continue;
        entities[best].setName(name);
        named.insert(best);
    }
    if (named.size() < pages.getRegions().size())
        log(1, "Number of regions meshed do not match number in atlas texture! You need more meshing resolution to "
               "fix this issue.");
    log(0, "Total Mesh Regions created: " + std::to_string(entities.size()));
}

class spConverter {
public:
    spConverter(const meshedAtlas& page, const logCallback& log, float fps, float docScale)
        : page(page), grid(page.grid), unitsPerPixel(page.unitsPerPixel), log(log), fps(fps), docScale(docScale)
    {
    }

    void readSkeleton(const std::string& jsonPath);
    void writeProject(const std::string& projectPath);

private:
    void readBoneTable(const rapidjson::Value& doc);
    void buildRig();
    void placeRegions(const rapidjson::Value& doc);
    void weightRegions();
    void readAnimations(const rapidjson::Value& doc);
    // Refuses animations whose keyed curves would take more than kSpMaxCurveSamples samples in
    // all, before any is built.
    void checkCurveSamples(const rapidjson::Value& animations) const;
    void readClip(const std::string& clipName, const rapidjson::Value& animation);
    // The bone's FK motor named name, keyed by the timelines (none: at rest).
    meshBonesMotor* addFKMotor(meshBonesMotorManager& manager, meshBone* bone, const rapidjson::Value* timelines,
                               const std::string& place, int& lastFrame, const std::string& name);
    // base + the first number that gives a name no region has.
    std::string uniqueRegionName(const std::string& base);

    const meshedAtlas& page;
    // The project's own copy: it is written with the project's picture name.
    meshGrid grid;
    const glm::vec2 unitsPerPixel;
    const logCallback& log;
    const float fps;
    const float docScale;

    std::map<std::string, spBoneEntry> boneTable;
    spOwnedRig rig;
    std::map<std::string, spBoneFrame> boneFrames;
    std::map<std::string, int> boneDepths;
    std::unordered_map<std::string, meshBone*> bonesByName;
    // Bone name -> the regions placed on it, in the slots' order.
    std::map<std::string, std::vector<meshTriPackage*>> boneRegions;
    // The region names taken, and per attachment the next number to try for a unique name.
    std::unordered_set<std::string> regionNames;
    std::unordered_map<std::string, long long> nextRegionNumber;
    std::unordered_map<const meshGridEntity*, std::unique_ptr<meshTriPackage>> madeRegions;
    std::size_t regionPoints = 0;

    // Declared after the rig: the motors go before the bones they hold.
    std::map<std::string, std::unique_ptr<meshBonesMotorManager>> clipManagers;
    meshAnimClipHolder clips;
};

void spConverter::readSkeleton(const std::string& jsonPath)
{
    if (!fileExists(jsonPath)) spFail("Source JSON not found: " + jsonPath);
    rapidjson::Document doc;
    std::string why;
    const std::string text = readFileToString(jsonPath, fileLimits::kSkeletonFile, &why);
    if (!why.empty() || !dataExSerialize::parseJson(doc, text, &why))
        spFail("Source JSON could not be read: " + why);
    spObject(doc, "The skeleton file");
    readBoneTable(doc);
    buildRig();
    placeRegions(doc);
    weightRegions();
    readAnimations(doc);
}

void spConverter::readBoneTable(const rapidjson::Value& doc)
{
    const auto bones = doc.FindMember("bones");
    if (bones == doc.MemberEnd()) spFail("No bones key found!");
    if (!bones->value.IsArray()) spFail("No bones array!");
    if (bones->value.Size() > kSpMaxBones)
        spFail("The skeleton has " + std::to_string(bones->value.Size()) + " bones; at most " +
               std::to_string(kSpMaxBones) + " are converted!");
    for (rapidjson::SizeType i = 0; i < bones->value.Size(); ++i) {
        const std::string place = "bones[" + std::to_string(i) + "]";
        const rapidjson::Value& bone = spObject(bones->value[i], place);
        if (!bone.HasMember("name")) spFail("Bone has no name!");
        const std::string name = spText(bone, "name", place);
        spBoneEntry entry;
        entry.parent = spText(bone, "parent", place);
        const double x = spNumber(bone, "x", 0.0, place);
        const double y = spNumber(bone, "y", 0.0, place);
        const double length = spNumber(bone, "length", 50.0, place);
        if (length < 0.0) spFail(place + ".length is negative!");
        entry.rotation = spNumber(bone, "rotation", 0.0, place);
        const glm::vec2 start{float(x), float(y)};
        entry.start = start * unitsPerPixel;
        entry.end = (start + float(length) * spDirection(entry.rotation)) * unitsPerPixel;
        boneTable[name] = entry;
    }
}

void spConverter::buildRig()
{
    std::map<std::string, std::vector<std::string>> children;
    std::string root;
    bool hasRoot = false;
    for (const auto& [name, entry] : boneTable) {
        if (entry.parent.empty()) {
            // Of several bones without a parent the last in name order is the root; the
            // others stay outside the rig.
            root = name;
            hasRoot = true;
        } else if (!boneTable.count(entry.parent)) {
            spFail("Parent Bone not found: " + entry.parent);
        } else {
            children[entry.parent].push_back(name);
        }
    }
    if (!hasRoot) spFail("No root bone found!");

    // Parents before children, so each bone is placed in its parent's finished frame. Bones
    // naming each other as parents in a ring are never reached from the root.
    std::vector<std::pair<std::string, int>> pending{{root, 0}};
    std::map<std::string, meshBone*> made;
    while (!pending.empty()) {
        const auto [name, depth] = pending.back();
        pending.pop_back();
        const spBoneEntry& entry = boneTable.at(name);
        glm::vec2 start = entry.start * kSpWorldScale;
        glm::vec2 end = entry.end * kSpWorldScale;
        double angle = entry.rotation;
        meshBone* parent = entry.parent.empty() ? nullptr : made.at(entry.parent);
        if (parent) {
            const spBoneFrame& frame = boneFrames.at(entry.parent);
            const glm::vec2 dir = spDirection(frame.angle);
            start = frame.start + spTurn(dir, start);
            end = frame.start + spTurn(dir, end);
            angle += frame.angle;
        }
        auto* bone = new meshBone(name, glm::vec4(start, 0.0f, 1.0f), glm::vec4(end, 0.0f, 1.0f),
                                  parent ? parent->getRestEndMat() : glm::mat4(1.0f));
        bone->setTagId(rig.nextBoneTagId());
        if (parent)
            parent->attachChild(bone);
        else
            rig.setRootBone(bone);
        // The bone has no children yet: this sets its own rest frame only.
        bone->computeRestParentTransforms();
        made[name] = bone;
        bonesByName[name] = bone;
        boneFrames[name] = {start, angle};
        boneDepths[name] = depth;
        const auto below = children.find(name);
        if (below == children.end()) continue;
        for (auto child = below->second.rbegin(); child != below->second.rend(); ++child)
            pending.emplace_back(*child, depth + 1);
    }
}

void spConverter::placeRegions(const rapidjson::Value& doc)
{
    const auto slots = doc.FindMember("slots");
    if (slots == doc.MemberEnd()) spFail("No slots key found!");
    const auto skins = doc.FindMember("skins");
    if (skins == doc.MemberEnd()) spFail("No skins key found!");
    spObject(skins->value, "skins");
    const auto skin = skins->value.FindMember("default");
    if (skin == skins->value.MemberEnd()) spFail("No default skins key found!");
    const rapidjson::Value& defaultSkin = spObject(skin->value, "skins.default");
    if (!slots->value.IsArray()) spFail("slots is not an array!");

    for (rapidjson::SizeType i = 0; i < slots->value.Size(); ++i) {
        const std::string place = "slots[" + std::to_string(i) + "]";
        const rapidjson::Value& slot = spObject(slots->value[i], place);
        const std::string slotName = spText(slot, "name", place);
        const std::string boneName = spText(slot, "bone", place);
        std::string attachmentName = spText(slot, "attachment", place);
        trimString(attachmentName);
        if (attachmentName.empty()) continue;

        const auto skinSlot = defaultSkin.FindMember(slotName.c_str());
        if (skinSlot == defaultSkin.MemberEnd()) {
            log(1, "Missing slot name: " + slotName);
            continue;
        }
        const std::string skinPlace = "skins.default." + slotName;
        const rapidjson::Value& attachments = spObject(skinSlot->value, skinPlace);
        const auto found = attachments.FindMember(attachmentName.c_str());
        if (found == attachments.MemberEnd()) {
            log(1, "Missing attachment slot name: " + attachmentName);
            continue;
        }
        const std::string attachmentPlace = skinPlace + "." + attachmentName;
        const rapidjson::Value& attachment = spObject(found->value, attachmentPlace);
        std::string type = spText(attachment, "type", attachmentPlace);
        if (type.empty()) type = "region";
        if (type == "mesh") {
            log(1, "Mesh attachment not supported, add manually in project when done. Cannot add: " + attachmentName);
            continue;
        }
        if (type != "region") continue;

        const auto region = page.pages->getRegions().find(attachmentName);
        if (region == page.pages->getRegions().end()) spFail("Missing attachment: " + attachmentName);
        const double x = spNumber(attachment, "x", 0.0, attachmentPlace);
        const double y = spNumber(attachment, "y", 0.0, attachmentPlace);
        double rotation = spNumber(attachment, "rotation", 0.0, attachmentPlace);
        if (region->second.rotated) rotation -= 90.0;
        const meshGridEntity* entity = grid.findGridEntity(attachmentName);
        if (!entity) {
            log(1, "No attachment found for region creation: " + attachmentName);
            continue;
        }

        const glm::vec2 offset = glm::vec2(float(x), float(y)) * unitsPerPixel * kSpWorldScale;
        glm::vec2 position = offset;
        double angle = rotation;
        if (const auto frame = boneFrames.find(boneName); frame != boneFrames.end()) {
            position = frame->second.start + spTurn(spDirection(frame->second.angle), offset);
            angle += frame->second.angle;
        }
        // Made from the grid once per region, then copied for every slot showing it.
        std::unique_ptr<meshTriPackage>& made = madeRegions[entity];
        if (!made) made = entity->makeTriPackage(grid, true);
        auto package = std::make_unique<meshTriPackage>(*made);
        regionPoints += package->getTriPts().size();
        if (regionPoints > kSpMaxRegionPoints)
            spFail("The slots place regions of more than " + std::to_string(kSpMaxRegionPoints) +
                   " points in all; no more are converted!");
        const std::size_t regions = rig.getTriPackages().size() + 1;
        if (boneFrames.size() * (regionPoints * sizeof(float) + regions * kSpWeightEntryBytes) > kSpMaxWeightBytes)
            spFail("The bone weights of " + std::to_string(regions) + " regions over " +
                   std::to_string(boneFrames.size()) + " bones would take more than " +
                   std::to_string(kSpMaxWeightBytes >> 20) + " MB (a weight for every bone at every region point)!");
        const std::string name = uniqueRegionName(attachmentName);
        package->setName(name);
        package->setScale(docScale * kSpWorldScale, docScale * kSpWorldScale);
        package->setAngle(float(angle * kSpDegToRad));
        package->setTranslate(position);
        package->computeFinalPts();
        boneRegions[boneName].push_back(package.get());
        rig.addTriPackage(package.release());
    }
}

std::string spConverter::uniqueRegionName(const std::string& base)
{
    // Names are only added, so the first free number of a base never goes down.
    long long& n = nextRegionNumber[base];
    std::string candidate = base + std::to_string(n);
    while (regionNames.count(candidate) != 0) candidate = base + std::to_string(++n);
    regionNames.insert(candidate);
    ++n;
    return candidate;
}

void spConverter::weightRegions()
{
    rig.fillMissingBoneWeights();
    // Every region follows the bone of its slot in full; several slots may share one bone.
    for (meshBone* bone : rig.getAllBonesList()) {
        const auto placed = boneRegions.find(bone->getName());
        if (placed == boneRegions.end()) continue;
        const std::vector<meshTriPackage*>& packages = placed->second;
        rig.setBoneWeightPackages(bone, packages);
        for (meshTriPackage* package : packages) {
            std::vector<float>& weights = package->getBoneWeights(bone->getName());
            std::fill(weights.begin(), weights.end(), 1.0f);
        }
    }
}

void spConverter::readAnimations(const rapidjson::Value& doc)
{
    const auto animations = doc.FindMember("animations");
    if (animations == doc.MemberEnd()) {
        log(-1, "No Animations found!");
        return;
    }
    spObject(animations->value, "animations");
    const std::size_t motors = std::size_t(animations->value.MemberCount()) * boneFrames.size();
    if (motors > kSpMaxMotors)
        spFail("The animations would need " + std::to_string(motors) + " motors (one for every bone in every "
               "animation); at most " + std::to_string(kSpMaxMotors) + " are converted!");
    checkCurveSamples(animations->value);
    for (const auto& member : animations->value.GetObject()) readClip(spName(member.name), member.value);
}

void spConverter::checkCurveSamples(const rapidjson::Value& animations) const
{
    // Entries that are damaged are left to the reading that follows, which reports them.
    std::int64_t total = 0;
    for (const auto& animation : animations.GetObject()) {
        const auto bones = animation.value.IsObject() ? animation.value.FindMember("bones") : animation.value.MemberEnd();
        if (!animation.value.IsObject() || bones == animation.value.MemberEnd() || !bones->value.IsObject()) continue;
        for (const auto& bone : bones->value.GetObject()) {
            if (!bone.value.IsObject() || !bonesByName.count(spName(bone.name))) continue;
            // The translate timeline keys two curves, x and y.
            for (const auto& [key, curves] : {std::pair("translate", 2), std::pair("rotate", 1)}) {
                const auto timeline = bone.value.FindMember(key);
                if (timeline == bone.value.MemberEnd() || !timeline->value.IsArray()) continue;
                double first = kMaxTimelineFrame, last = 0.0;
                for (const rapidjson::Value& entry : timeline->value.GetArray()) {
                    double time = 0.0;
                    std::string error;
                    if (!entry.IsObject() || !spReadNumber(entry, "time", 0.0, "", time, error)) continue;
                    const double frame = std::round(time * double(fps));
                    if (!(frame >= 0.0 && frame <= double(kMaxTimelineFrame))) continue;
                    first = std::min(first, frame);
                    last = std::max(last, frame);
                }
                if (last < first) continue;
                total += curves * (std::int64_t(last - first) + 1);
                if (total > kSpMaxCurveSamples)
                    spFail("animations." + spName(animation.name) + ".bones." + spName(bone.name) + "." + key +
                           " would take the curves past " + std::to_string(kSpMaxCurveSamples) +
                           " frame samples in all (one a frame from a curve's first key to its last)!");
            }
        }
    }
}

void spConverter::readClip(const std::string& clipName, const rapidjson::Value& value)
{
    const std::string place = "animations." + clipName;
    const rapidjson::Value& animation = spObject(value, place);
    auto manager = std::make_unique<meshBonesMotorManager>();
    manager->setName(clipName);
    int lastFrame = 0;
    // Named in the order they are made, as the manager would name them; counted here, since
    // the manager's own naming searches every name for each.
    int motorCount = 0;
    const auto nextName = [&motorCount] { return "motor_" + std::to_string(++motorCount); };
    std::unordered_map<const meshBone*, meshBonesMotor*> motorOf;

    const auto bones = animation.FindMember("bones");
    if (bones != animation.MemberEnd()) {
        const std::string bonesPlace = place + ".bones";
        for (const auto& member : spObject(bones->value, bonesPlace).GetObject()) {
            const std::string boneName = spName(member.name);
            const std::string timelinesPlace = bonesPlace + "." + boneName;
            const rapidjson::Value& timelines = spObject(member.value, timelinesPlace);
            const auto found = bonesByName.find(boneName);
            if (found == bonesByName.end()) {
                log(1, "Bone not in the rig, its animation is left out: " + boneName + " in Clip Name: " + clipName);
                continue;
            }
            meshBone* bone = found->second;
            // A bone named twice keeps its last timelines, as the bone table keeps its last
            // entry; the new motor takes the name of the one it replaces.
            std::string name;
            if (const auto before = motorOf.find(bone); before != motorOf.end()) {
                name = before->second->getName();
                manager->removeAndDeleteMotor(before->second);
            } else {
                name = nextName();
            }
            motorOf[bone] = addFKMotor(*manager, bone, &timelines, timelinesPlace, lastFrame, name);
        }
    }

    if (animation.HasMember("slots"))
        log(1, "Slot switching not supported yet. Use Sprite Swapping manually after conversion. Clip Name: " +
                   clipName);
    if (animation.HasMember("ik")) {
        log(1, "IK conversion not supported yet because Spine's IK is non-standard, add IK Motors manually after "
               "conversion. Clip Name: " +
                   clipName);
        log(1, "No animation data for: " + clipName);
    } else if (bones == animation.MemberEnd()) {
        log(1, "No animation data for: " + clipName);
    }

    for (meshBone* bone : rig.getAllBonesList())
        if (!motorOf.count(bone)) addFKMotor(*manager, bone, nullptr, {}, lastFrame, nextName());
    // FK poses a bone against its parent as posed this frame: parents' motors run first.
    std::stable_sort(manager->getMotors().begin(), manager->getMotors().end(),
                     [&](const meshBonesMotor* a, const meshBonesMotor* b) {
                         return boneDepths.at(a->getBones().front()->getName()) <
                                boneDepths.at(b->getBones().front()->getName());
                     });

    // An animation named twice in the file: the later one replaces the earlier.
    std::vector<meshAnimClip>& list = clips.getClips();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const meshAnimClip& c) { return c.getName() == clipName; }),
               list.end());
    list.emplace_back(clipName, 0, lastFrame);
    clipManagers[clipName] = std::move(manager);
}

meshBonesMotor* spConverter::addFKMotor(meshBonesMotorManager& manager, meshBone* bone,
                                        const rapidjson::Value* timelines, const std::string& place, int& lastFrame,
                                        const std::string& name)
{
    std::map<std::string, std::unique_ptr<bezierPathSplineInterpolator>> curves;
    curves["angle"] = std::make_unique<bezierPathSplineInterpolator>(0.0f, 0.0f);
    curves["scale"] = std::make_unique<bezierPathSplineInterpolator>(0.0f, 1.0f);
    curves["posX"] = std::make_unique<bezierPathSplineInterpolator>(0.0f, 0.0f);
    curves["posY"] = std::make_unique<bezierPathSplineInterpolator>(0.0f, 0.0f);

    auto readInto = [&](const char* timelineKey, const char* valueKey, const char* curveName, float valueScale,
                        bool wrap) {
        const auto timeline = timelines->FindMember(timelineKey);
        if (timeline == timelines->MemberEnd()) return;
        timelineRead read = readTimeline(timeline->value, place + "." + timelineKey, valueKey, fps, valueScale, wrap);
        if (!read.error.empty()) spFail(read.error);
        if (read.curve) curves[curveName] = std::move(read.curve);
        lastFrame = std::max(lastFrame, read.lastFrame);
    };
    if (timelines) {
        readInto("translate", "x", "posX", kSpWorldScale * unitsPerPixel.x, false);
        readInto("translate", "y", "posY", kSpWorldScale * unitsPerPixel.y, false);
        readInto("rotate", "angle", "angle", 1.0f, true);
    }

    auto motor = std::make_unique<meshFKMotor>();
    motor->setName(name);
    motor->setBoneChain({bone});
    for (auto& [property, curve] : curves) motor->setInterpolator(property, curve.release());
    motor->setupMotor();
    meshBonesMotor* added = motor.get();
    manager.addMotor(motor.release());
    return added;
}

void spConverter::writeProject(const std::string& projectPath)
{
    namespace fs = std::filesystem;
    if (projectPath.empty()) spFail("No project path chosen!");
    std::error_code fault;
    const bool existed = fs::exists(projectPath, fault);
    fs::create_directories(projectPath, fault);
    if (fault || !fs::is_directory(projectPath, fault))
        spFail("Could not create the project folder: " + projectPath);

    grid.setTextureFolder(projectPath);
    grid.setTextureFilename(kProjectImageName);
    dataExSerialize::baseNode node(1, "");
    node.setCharacterImgBaseFilename(kProjectImageName);
    node.addDataNode("MeshGrid", &grid);
    node.addDataNode("MeshBoneComposition", &rig);
    node.addDataNode("AnimClips", &clips);
    for (auto& [name, manager] : clipManagers) node.addDataNode("BonesMotorManager." + name, manager.get());
    node.prepareWrite(false, nullptr);
    node.writeNodes();

    // The picture and the document replace what the folder held together or not at all.
    const bool written = replaceFiles(
        {{projectPath + "/" + kProjectImageName,
          [&](const std::string& file) { return fileCopy(page.imagePath, file); }},
         {projectPath + "/" + kProjectDocumentName, [&](const std::string& file) { return node.saveFile(file); }}});
    if (!written) {
        if (!existed) fs::remove(projectPath, fault);
        spFail("Could not write the project into: " + projectPath);
    }
}

} // namespace

bool meshAtlasPage(const std::string& atlasPath, int gridX, int gridY, const logCallback& log, meshedAtlas& out)
{
    const logCallback report = [&](int level, const std::string& message) {
        if (log) log(level, message);
    };
    try {
        spMeshPage(atlasPath, gridX, gridY, report, out);
        return true;
    } catch (const spFailure& failure) {
        report(-1, failure.message);
        return false;
    }
}

bool convertSkeleton(const meshedAtlas& page, const std::string& jsonPath, const std::string& projectPath,
                     const logCallback& log, float fps, float docScale)
{
    const logCallback report = [&](int level, const std::string& message) {
        if (log) log(level, message);
    };
    try {
        if (!page.pages) spFail("No atlas was read!");
        if (!std::isfinite(fps) || fps < 0.0f) spFail("Frames per second must be 0 or more!");
        if (!std::isfinite(docScale) || docScale <= 0.0f || docScale > 1000.0f)
            spFail("Document scale must be above 0 and at most 1000!");
        spConverter converter(page, report, fps, docScale);
        converter.readSkeleton(jsonPath);
        converter.writeProject(projectPath);
        return true;
    } catch (const spFailure& failure) {
        report(-1, failure.message);
        return false;
    }
}

bool convertToProject(const std::string& atlasPath, const std::string& jsonPath, const std::string& projectPath,
                      int gridX, int gridY, const logCallback& log, float fps, float docScale)
{
    meshedAtlas page;
    return meshAtlasPage(atlasPath, gridX, gridY, log, page) &&
           convertSkeleton(page, jsonPath, projectPath, log, fps, docScale);
}

timelineRead readTimeline(const rapidjson::Value& timeline, const std::string& place, const char* valueKey,
                          float fps, float valueScale, bool wrapAngle)
{
    timelineRead out;
    if (!timeline.IsArray()) {
        out.error = place + " is not an array!";
        return out;
    }
    // Every key is read first and the curve built once: adding keys one by one rebuilds its
    // samples each time.
    struct key {
        glm::vec2 at;
        // The bezier of the segment to the next key, when shaped.
        bool shaped = false;
        float shape[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<key> keys;
    keys.reserve(timeline.Size());
    for (rapidjson::SizeType i = 0; i < timeline.Size(); ++i) {
        const std::string at = place + "[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = timeline[i];
        if (!entry.IsObject()) {
            out.error = at + " is not an object!";
            return {nullptr, 0, out.error};
        }
        double time = 0.0, value = 0.0;
        if (!spReadNumber(entry, "time", 0.0, at, time, out.error) ||
            !spReadNumber(entry, valueKey, 0.0, at, value, out.error))
            return {nullptr, 0, out.error};
        // std::round takes halves away from zero.
        const double frameAt = std::round(time * double(fps));
        if (!(frameAt >= 0.0 && frameAt <= double(kMaxTimelineFrame)))
            return {nullptr, 0, at + ".time is out of range!"};
        const int frame = int(frameAt);
        double scaled = value * double(valueScale);
        // The first angle within -180 .. 180, each later one the shorter way round from the one
        // before, as the skeleton tool turns between keys.
        if (wrapAngle) scaled = keys.empty() ? spWrapDegrees(scaled) : keys.back().at.y + spWrapDegrees(scaled - keys.back().at.y);
        key read;
        read.at = {float(frame), float(scaled)};
        const auto bend = entry.FindMember("curve");
        if (bend != entry.MemberEnd() && bend->value.IsArray() && bend->value.Size() >= 4) {
            read.shaped = true;
            for (rapidjson::SizeType k = 0; k < 4; ++k) {
                const rapidjson::Value& number = bend->value[k];
                const double v = number.IsNumber() ? number.GetDouble() : std::nan("");
                if (!std::isfinite(v) || std::fabs(v) > kSpMaxValue) return {nullptr, 0, at + ".curve is damaged!"};
                // Handle times stay inside their segment, or the curve would run back in time.
                read.shape[k] = float(k % 2 == 0 ? std::clamp(v, 0.0, 1.0) : v);
            }
        }
        keys.push_back(read);
    }
    if (keys.empty()) return out;

    // In frame order; of keys on one frame the later in the file replaces the earlier, and a
    // key shapes the segment to the next one.
    std::stable_sort(keys.begin(), keys.end(), [](const key& a, const key& b) { return a.at.x < b.at.x; });
    std::vector<key> kept;
    kept.reserve(keys.size());
    for (const key& k : keys) {
        if (!kept.empty() && kept.back().at.x == k.at.x)
            kept.back() = k;
        else
            kept.push_back(k);
    }
    out.lastFrame = int(kept.back().at.x);

    auto curve = std::make_unique<bezierPathSplineInterpolator>(kept.front().at.x, kept.front().at.y);
    std::vector<glm::vec2>& points = curve->getPoints();
    points.reserve(3 * (kept.size() - 1) + 1);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const key& from = kept[i - 1];
        const glm::vec2 to = kept[i].at;
        if (from.shaped) {
            const glm::vec2 span = to - from.at;
            points.push_back(from.at + glm::vec2(from.shape[0], from.shape[1]) * span);
            points.push_back(from.at + glm::vec2(from.shape[2], from.shape[3]) * span);
        } else {
            const glm::vec2 middle = (from.at + to) * 0.5f;
            points.push_back(middle);
            points.push_back(middle);
        }
        points.push_back(to);
    }
    curve->rebuildCurve();
    out.curve = std::move(curve);
    return out;
}

} // namespace SPConvert
