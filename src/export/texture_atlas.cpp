/*
 * Turns a list of images into one atlas picture with a position and texture coordinates for each,
 * and converts that layout to and from JSON. Packing runs from members to atlas: sizes go to the
 * bin packer, its positions are checked, then coordinates are derived and the picture is redrawn.
 * Loading runs the other way, from stored positions and a finished picture to one image per
 * member, so the picture must be in place before members are cut out. Members are shared pointers,
 * so a caller holding one sees later moves. Steps that can fail work on saved or separate state
 * until they succeed.
 */
#include "export/texture_atlas.h"
#include "platform/report.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "foundation/bin_packer.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "foundation/json_read_write.h"
#include "foundation/vector_util.h"

// Widening the width first makes the whole product a size_t, so it does not wrap at 32 bits where
// size_t is 64 bits wide.
bitmap_image::bitmap_image(uint32_t width, uint32_t height)
    : pixels(static_cast<size_t>(width) * height * 4, 0), width_(width), height_(height)
{
}

namespace TextureAtlas {

namespace {

// The order is a contract: readJSON and writeJSON pair these keys by index with their value
// arrays, so a key added or moved here must be added or moved in both.
constexpr const char* kMemberKeys[] = {"img_id", "width", "height", "x", "y", "tag_id"};

// A present key must hold a 32-bit integer; an absent one reads as 0.
bool readInt(const rapidjson::Value& object, const char* key, int32_t& value, std::string* why)
{
    const auto found = object.FindMember(key);
    if (found == object.MemberEnd()) {
        value = 0;
        return true;
    }
    // IsInt also turns down 3.0, which is parsed as a double, and 3000000000, which does not fit a
    // signed 32-bit integer. The output value is left untouched then.
    if (!found->value.IsInt()) {
        if (why) *why = std::string("\"") + key + "\" is no integer";
        return false;
    }
    value = found->value.GetInt();
    return true;
}

void setInt(rapidjson::Value& object, const char* key, int32_t value, rapidjson::Document::AllocatorType& allocator)
{
    // AddMember appends without looking for an equal key, so writing twice into the same object
    // would leave duplicates if the old entry were not removed first.
    object.RemoveMember(key);
    object.AddMember(rapidjson::Value(key, allocator), rapidjson::Value(value), allocator);
}

// Both strides are in bytes and may differ, which lets a narrow image be copied into or out of a
// wide one. A member 2 pixels wide in an atlas 8 wide copies 8 bytes per row, while the atlas
// pointer advances by 32. The two buffers must not overlap.
void copyRows(const unsigned char* from, uint32_t fromRow, unsigned char* to, uint32_t toRow, uint32_t rowBytes,
              uint32_t rows)
{
    for (uint32_t r = 0; r < rows; ++r) std::memcpy(to + r * toRow, from + r * fromRow, rowBytes);
}

void report(const std::string& line) { tvk::report() << line; }

} // namespace

// A negative size is kept in the fields, but the image is made with 0 instead, since the
// conversion to unsigned would otherwise ask for a huge buffer.
Member::Member(int32_t width, int32_t height, int32_t img_id)
    : img_id(img_id), width(width), height(height),
      image(std::make_shared<bitmap_image>(std::max(width, 0), std::max(height, 0)))
{
}

// The byte count comes from the image, not from the width and height fields, so the caller's
// buffer must hold at least image->size() bytes. Null leaves the image as it is.
void Member::setPixels(const unsigned char* pixels)
{
    // An image of no pixels has no buffer to copy into.
    if (image && pixels && image->size() > 0) std::memcpy(image->data(), pixels, image->size());
}

bool Member::readJSON(const rapidjson::Value& object, int32_t atlasWidth, int32_t atlasHeight,
                      std::string* why)
{
    // Values are gathered here and assigned only after every check, which is what keeps a refused
    // member unchanged. The position is not checked: x = -5 is accepted, and isMemberInside later
    // keeps such a member out of the pixel copies.
    int32_t values[6] = {};
    for (int i = 0; i < 6; ++i)
        if (!readInt(object, kMemberKeys[i], values[i], why)) return false;
    if (values[1] < 0 || values[2] < 0) {
        if (why) *why = "a member has a negative size";
        return false;
    }
    // Packed members cover the atlas at most once; a larger one is no file of ours, and its
    // image alone could take more memory than there is.
    if (values[1] > atlasWidth || values[2] > atlasHeight) {
        if (why) *why = "a member is larger than the atlas";
        return false;
    }
    img_id = values[0];
    width = values[1];
    height = values[2];
    x = values[3];
    y = values[4];
    tag_id = values[5];
    image = std::make_shared<bitmap_image>(width, height);
    return true;
}

void Member::writeJSON(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) const
{
    const int32_t values[6] = {img_id, width, height, x, y, tag_id};
    for (int i = 0; i < 6; ++i) setInt(object, kMemberKeys[i], values[i], allocator);
}

Container::Container(int32_t size) : width(size), height(size), image(std::make_shared<bitmap_image>(size, size))
{
}

// The counter is raised before use, so a new container hands out 1 first, and one loaded from a
// file continues from the stored counter. The atlas picture does not show the member until the
// next successful pack or blit.
std::shared_ptr<Member> Container::addMember(int32_t width, int32_t height, const unsigned char* pixels)
{
    ++img_id_cnter;
    auto member = std::make_shared<Member>(width, height, img_id_cnter);
    member->setPixels(pixels);
    members.push_back(member);
    return member;
}

void Container::removeMember(int32_t img_id)
{
    std::erase_if(members, [img_id](const std::shared_ptr<Member>& m) { return m->img_id == img_id; });
}

std::shared_ptr<Member> Container::findMember(int32_t img_id) const
{
    // Identities can repeat, because loading appends a file's members to those already present.
    // Searching from the back finds the most recently appended one, whereas moveMember takes the
    // first.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if ((*it)->img_id == img_id) return *it;
    return nullptr;
}

bool Container::moveMember(int32_t img_id, int32_t delta)
{
    const auto found = std::find_if(members.begin(), members.end(),
                                    [img_id](const std::shared_ptr<Member>& m) { return m->img_id == img_id; });
    if (found == members.end()) return false;
    const int64_t from = found - members.begin();
    // This copy keeps the member alive through the erase, which also invalidates the iterator.
    const std::shared_ptr<Member> member = *found;
    members.erase(found);
    // The target is clamped against the list without the member. With four members, moving index 1
    // by +10 gives 11, clamped to 3, which is the end of the remaining three; moving it by -5
    // gives 0.
    const int64_t to = std::clamp<int64_t>(from + delta, 0, static_cast<int64_t>(members.size()));
    members.insert(members.begin() + to, member);
    return true;
}

bool Container::packMembers(bool strict)
{
    // The packer takes a flat list of width and height pairs, so pair i belongs to members[i]. The
    // list must not be reordered before the results are applied, as they refer to members by that
    // index.
    std::vector<int> sizes;
    for (const auto& member : members) sizes.insert(sizes.end(), {member->width, member->height});
    BinPacker packer;
    std::vector<std::vector<int>> bins;
    const bool packed = packer.Pack(sizes, bins, width, false);
    // A bin holds four integers per placed member: index, x, y and a rotation flag. Fewer than 2 *
    // 4 therefore means fewer than two members.
    if (!packed || (strict && !bins.empty() && bins.front().size() < 2 * 4)) {
        report("Container::packMembers() - ERROR! Packing failed!");
        return false;
    }

    // Positions are overwritten in place before the result can be checked, so each later failure
    // has to call restore before returning.
    std::vector<std::pair<int32_t, int32_t>> before;
    for (const auto& member : members) before.emplace_back(member->x, member->y);
    const auto restore = [&] {
        for (size_t i = 0; i < members.size(); ++i) std::tie(members[i]->x, members[i]->y) = before[i];
    };
    if (!bins.empty()) {
        const std::vector<int>& first = bins.front();
        // Only the first bin is applied. A member the packer put elsewhere keeps its old position,
        // and the checks below decide whether that layout holds. Writing the bound as i + 3 avoids
        // the unsigned wrap that size() - 3 would give for an empty bin.
        for (size_t i = 0; i + 3 < first.size(); i += 4) {
            // The pixel copy works on upright rows only, so a rotated placement could not be
            // drawn.
            if (first[i + 3]) {
                restore();
                report("Container::packMembers() - Error! This should not be rotated!");
                return false;
            }
            members[first[i]]->x = first[i + 1];
            members[first[i]]->y = first[i + 2];
        }
        if (membersIntersect()) {
            restore();
            report("Container::packMembers() - ERROR! Members intersecting! Packing failed!");
            return false;
        }
    }
    // A member left outside the atlas fails the drawing; the atlas is only redrawn for a
    // packing that holds.
    if (std::any_of(members.begin(), members.end(), [this](const auto& m) { return !isMemberInside(*m); })) {
        restore();
        report("Container::packMembers() - ERROR! A member lies outside the atlas! Packing failed!");
        return false;
    }
    computeUVs();
    // Every member has just been found inside, so this returns false only when there is no atlas
    // image to draw into.
    return blitMembers();
}

bool Container::removeMemberAndRepack(int32_t img_id, bool strict)
{
    // Copying the pointers is enough for the rollback: packMembers puts the positions back itself
    // and has not redrawn the atlas when it fails.
    const std::vector<std::shared_ptr<Member>> previous = members;
    removeMember(img_id);
    if (packMembers(strict)) return true;
    members = previous;
    return false;
}

void Container::resize(int32_t size)
{
    width = size;
    height = size;
    image = std::make_shared<bitmap_image>(std::max(size, 0), std::max(size, 0));
}

bool Container::resizeAndRepack(int32_t size)
{
    const int32_t oldWidth = width;
    // This throws the old atlas pixels away, so returning to the old size is not enough after a
    // failure; the second pack redraws them from the members.
    resize(size);
    if (packMembers(false)) return true;
    resize(oldWidth);
    packMembers(false);
    return false;
}

void Container::setImagePixels(const unsigned char* pixels)
{
    if (image && pixels && image->size() > 0) std::memcpy(image->data(), pixels, image->size());
}

void Container::computeUVs()
{
    // Dividing by the size less one maps the last pixel index to 1. In an atlas 257 wide, a member
    // at x = 64 with width 128 gets 64 / 256 = 0.25 and 192 / 256 = 0.75. The results go stale
    // whenever a position or the atlas size changes.
    const float w = static_cast<float>(width - 1);
    const float h = static_cast<float>(height - 1);
    // A file may place a member at the edge of the int range: its far corner is summed wider.
    for (const auto& member : members) {
        member->u_min = static_cast<float>(member->x) / w;
        member->u_max = static_cast<float>(static_cast<int64_t>(member->x) + member->width) / w;
        member->v_min = static_cast<float>(member->y) / h;
        member->v_max = static_cast<float>(static_cast<int64_t>(member->y) + member->height) / h;
    }
}

bool Container::isMemberInside(const Member& member) const
{
    // The far corner is exclusive, so it may equal the atlas size: in an atlas of 64, a member 16
    // wide fits at x = 48 but not at 49. The wide sum keeps an x near the 32-bit limit from
    // overflowing into a false pass.
    return member.x >= 0 && member.y >= 0 && static_cast<int64_t>(member.x) + member.width <= width &&
           static_cast<int64_t>(member.y) + member.height <= height;
}

void Container::extractMemberImages()
{
    if (!image) return;
    for (const auto& member : members) {
        // A member of no width or height has no pixels (and no buffer) to copy.
        if (!isMemberInside(*member) || member->width <= 0 || member->height <= 0 || !member->image ||
            member->image->size() == 0)
            continue;
        // The byte offset of the member's top left pixel: at x = 3, y = 2 in an atlas 8 wide it is
        // (2 * 8 + 3) * 4 = 76. This relies on the image being exactly as wide as the container.
        const unsigned char* from = image->data() + (static_cast<size_t>(member->y) * width + member->x) * 4;
        copyRows(from, image->row_increment(), member->image->data(), member->image->row_increment(),
                 member->image->row_increment(), member->height);
    }
}

bool Container::blitMembers()
{
    if (!image) return members.empty();
    // Without clearing, pixels of removed or moved members would remain in the gaps. Rows are then
    // copied, not blended, so where members overlap the later one in the list wins.
    std::fill(image->data(), image->data() + image->size(), 0);
    bool allInside = true;
    for (const auto& member : members) {
        if (!isMemberInside(*member)) {
            allInside = false;
            continue;
        }
        if (member->width <= 0 || member->height <= 0 || !member->image || member->image->size() == 0) continue;
        unsigned char* to = image->data() + (static_cast<size_t>(member->y) * width + member->x) * 4;
        copyRows(member->image->data(), member->image->row_increment(), to, image->row_increment(),
                 member->image->row_increment(), member->height);
    }
    return allInside;
}

bool Container::membersIntersect() const
{
    // The inner box, one pixel in from each edge; summed wider, as a member may lie at the edge
    // of the int range.
    const auto inner = [](const Member& m) {
        const int64_t x = m.x, y = m.y;
        return std::pair{glm::vec2(float(x + 1), float(y + 1)),
                         glm::vec2(float(x + m.width - 1), float(y + m.height - 1))};
    };
    // Take two 10 x 10 members in the same row. At x = 0 and 10 their inner boxes span 1 to 9 and
    // 11 to 19 and stay apart; at x = 0 and 5 they span 1 to 9 and 6 to 14 and overlap.
    for (const auto& a : members) {
        const auto [aMin, aMax] = inner(*a);
        for (const auto& b : members) {
            // Comparing identities skips the member itself, and also any other member with the
            // same identity.
            if (a->img_id == b->img_id) continue;
            const auto [bMin, bMax] = inner(*b);
            if (VectorUtil::boxesOverlap(aMin, aMax, bMin, bMax)) return true;
        }
    }
    return false;
}

bool Container::loadFromFile(const std::string& path, const unsigned char* pixels, int pixelWidth, int pixelHeight)
{
    // Everything is read into a separate container, so any refusal leaves this one as it was.
    Container loaded;
    if (!loaded.readJSONFile(path)) return false;
    if (pixels) {
        // setImagePixels copies as many bytes as the file's size calls for, so a smaller picture
        // would be read past its end.
        if (pixelWidth != loaded.width || pixelHeight != loaded.height) {
            report("Container::loadFromFile() - ERROR! The atlas picture is " + std::to_string(pixelWidth) + " x " +
                   std::to_string(pixelHeight) + " pixels but " + path + " says " + std::to_string(loaded.width) +
                   " x " + std::to_string(loaded.height) + "!");
            return false;
        }
        loaded.setImagePixels(pixels);
        loaded.computeUVs();
        loaded.extractMemberImages();
    } else {
        loaded.computeUVs();
    }
    img_id_cnter = loaded.img_id_cnter;
    width = loaded.width;
    height = loaded.height;
    image = loaded.image;
    // Counter, size and image are replaced, but members are appended behind those already here.
    members.insert(members.end(), loaded.members.begin(), loaded.members.end());
    return true;
}

bool Container::readJSONFile(const std::string& path)
{
    const auto refuse = [&path](const std::string& why) {
        report("Container::readJSONFile() - ERROR! " + path + ": " + why + "; not loaded.");
        return false;
    };
    if (!fileExists(path)) return refuse("the file cannot be read");
    rapidjson::Document doc;
    std::string why;
    const std::string text = readFileToString(path, fileLimits::kLayout, &why);
    if (!why.empty()) return refuse(why);
    if (!dataExSerialize::parseJson(doc, text, &why)) return refuse(why);
    if (!doc.IsObject()) return refuse("no JSON object");
    int32_t counter = 0, w = 0, h = 0;
    if (!readInt(doc, "img_id_cnter", counter, &why) || !readInt(doc, "width", w, &why) ||
        !readInt(doc, "height", h, &why))
        return refuse(why);
    // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32. The check comes
    // before any image of this size is allocated.
    if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > kMaxImagePixels)
        return refuse("an atlas of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");

    std::vector<std::shared_ptr<Member>> read;
    const auto list = doc.FindMember("MemberList");
    int64_t memberPixels = 0;
    size_t empty = 0;
    // A missing MemberList, or one that is no array, counts as an empty atlas and not as an error.
    if (list != doc.MemberEnd() && list->value.IsArray()) {
        if (list->value.Size() > rapidjson::SizeType(kMaxMembers))
            return refuse(std::to_string(list->value.Size()) + " members, more than " +
                          std::to_string(kMaxMembers));
        for (rapidjson::SizeType i = 0; i < list->value.Size(); ++i) {
            const rapidjson::Value& element = list->value[i];
            auto member = std::make_shared<Member>();
            if (!element.IsObject()) return refuse("MemberList[" + std::to_string(i) + "] is no object");
            if (!member->readJSON(element, w, h, &why))
                return refuse("MemberList[" + std::to_string(i) + "]: " + why);
            // A member of no pixels shows nothing, and no pixel count limits how many there are.
            if (member->width == 0 || member->height == 0) {
                ++empty;
                continue;
            }
            memberPixels += static_cast<int64_t>(member->width) * member->height;
            // For a 64 x 64 atlas the limit is 8192 pixels: two full-size members pass, and one
            // more pixel is refused. Each image is allocated before it is counted, so memory can
            // exceed the limit by at most one member.
            if (memberPixels > 2 * static_cast<int64_t>(w) * h)
                return refuse("the members cover more than twice the atlas");
            read.push_back(member);
        }
    }
    if (empty > 0)
        report("Container::readJSONFile() - " + path + ": " + std::to_string(empty) +
               " members of no width or height left out.");
    // From here on nothing can be refused, so the container is changed only now.
    img_id_cnter = counter;
    width = w;
    height = h;
    image = std::make_shared<bitmap_image>(w, h);
    members.insert(members.end(), read.begin(), read.end());
    return true;
}

std::string Container::toJSON() const
{
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& allocator = doc.GetAllocator();
    doc.AddMember("img_id_cnter", img_id_cnter, allocator);
    doc.AddMember("width", width, allocator);
    doc.AddMember("height", height, allocator);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& member : members) {
        rapidjson::Value object(rapidjson::kObjectType);
        member->writeJSON(object, allocator);
        // PushBack moves the value and leaves the source null, so each member needs its own
        // object, and the list must be complete before it is moved into the document. List order
        // is kept, and with it the order for the next packing.
        list.PushBack(object, allocator);
    }
    doc.AddMember("MemberList", list, allocator);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool Container::writeJSONFile(const std::string& path) const { return writeStringToFile(path, toJSON()); }

} // namespace TextureAtlas
