#pragma once

// One square RGBA texture atlas with the images packed into it. Every member keeps its own
// copy of its pixels, so the atlas can be resized and repacked at any time and its pixels
// rebuilt from the members. The container's JSON file (beside a PNG of the atlas) is defined
// here. A container belongs to one thread at a time; no locking.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// A plain RGBA pixel buffer: 4 bytes a pixel (red, green, blue, alpha), rows from the top, no
// padding between rows. A fresh buffer is cleared to transparent.
class bitmap_image {
public:
    bitmap_image(uint32_t width, uint32_t height);

    std::string file_name;
    unsigned char* data() { return pixels.data(); }
    const unsigned char* data() const { return pixels.data(); }
    uint32_t size() const { return static_cast<uint32_t>(pixels.size()); }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t row_increment() const { return width_ * bytes_per_pixel_; }
    uint32_t bytes_per_pixel() const { return bytes_per_pixel_; }
    int32_t channel_mode() const { return channel_mode_; }

private:
    std::vector<unsigned char> pixels;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bytes_per_pixel_ = 4;
    int32_t channel_mode_ = 1;
};

namespace TextureAtlas {

class Member {
public:
    Member() = default;
    // Position (0, 0), zero UVs, tag 0 and a fresh image of the size.
    Member(int32_t width, int32_t height, int32_t img_id);

    // Copies width * height * 4 bytes into the member's own image.
    void setPixels(const unsigned char* pixels);
    // Reads the six keys (0 when absent) and gives the member a fresh image of that size.
    // False, with why filled and the member unchanged, when a present key is no 32-bit
    // integer, or the size is negative or larger than the atlas it is read for (its image is
    // never made then).
    bool readJSON(const rapidjson::Value& object, int32_t atlasWidth, int32_t atlasHeight,
                  std::string* why = nullptr);
    // Adds "img_id", "width", "height", "x", "y", "tag_id" in that order, replacing any there.
    void writeJSON(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator) const;

    int32_t img_id = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Derived from the position by Container::computeUVs; never stored in the file.
    float u_min = 0.0f;
    float u_max = 0.0f;
    float v_min = 0.0f;
    float v_max = 0.0f;
    // The sprite tools' tag (a lip-sync phoneme for the sprite swaps).
    int32_t tag_id = 0;
    std::shared_ptr<bitmap_image> image;
};

class Container {
public:
    // A file listing more members is refused: packing compares every pair of members.
    static constexpr int32_t kMaxMembers = 16384;

    Container() = default;
    // size x size, no members, a fresh atlas image.
    explicit Container(int32_t size);

    // Hands out the next identity (they start at 1 and are never reused), appends an unpacked
    // member at (0, 0) and copies width * height * 4 bytes of pixels when given.
    std::shared_ptr<Member> addMember(int32_t width, int32_t height, const unsigned char* pixels = nullptr);
    // Drops every member of that identity; the atlas pixels stay.
    void removeMember(int32_t img_id);
    // The last member of that identity in list order, or null.
    std::shared_ptr<Member> findMember(int32_t img_id) const;
    // Moves the member to its index plus delta, clamped to the list; false when no member has
    // that identity.
    bool moveMember(int32_t img_id, int32_t delta);

    const std::vector<std::shared_ptr<Member>>& getMembers() const { return members; }
    std::shared_ptr<bitmap_image> getImage() const { return image; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }

    // Places the members in list order into the atlas and redraws it from their pixels.
    // Strict also fails when the first bin holds fewer than two members. On failure, with a
    // message on standard output, positions and atlas pixels stay as they were.
    bool packMembers(bool strict);
    // Removes the member and packs; on failure the previous member list comes back.
    bool removeMemberAndRepack(int32_t img_id, bool strict);
    // New size and a fresh (cleared) atlas image; members keep their positions.
    void resize(int32_t size);
    // Resizes and packs; on failure goes back to the old size, packs again and returns false.
    bool resizeAndRepack(int32_t size);
    // Copies width * height * 4 bytes into the atlas image.
    void setImagePixels(const unsigned char* pixels);

    void computeUVs();
    // Copies each member inside the atlas from the atlas into its own image.
    void extractMemberImages();
    // Clears the atlas and draws every member inside it from its own image; false when a
    // member lies outside (it is skipped).
    bool blitMembers();
    bool isMemberInside(const Member& member) const;
    // True when two members overlap by more than one pixel; sharing an edge is no overlap.
    bool membersIntersect() const;

    // Reads the JSON file, then with pixels (of pixelWidth x pixelHeight) fills the atlas,
    // computes the UVs and cuts every member's image out of it; without pixels only the UVs.
    // False, with a message and the container unchanged, for a file that cannot be read or is
    // no container file, or for pixels whose size is not the file's.
    bool loadFromFile(const std::string& path, const unsigned char* pixels = nullptr, int pixelWidth = 0,
                      int pixelHeight = 0);
    // Meant for a new container: sets counter and size, a fresh atlas image, and appends the
    // file's members, leaving out (with a message) members of no width or height. False, with
    // a message and nothing changed, for a missing, unparsable or ill-typed file, or one of
    // more than kMaxMembers members.
    bool readJSONFile(const std::string& path);
    // The compact JSON (no whitespace), replacing the file only once the new one is complete.
    bool writeJSONFile(const std::string& path) const;
    std::string toJSON() const;

private:
    int32_t img_id_cnter = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::shared_ptr<Member>> members;
    std::shared_ptr<bitmap_image> image;
};

} // namespace TextureAtlas
