/*
 * Drives the atlas container through its public calls: members are added, moved and removed,
 * packed into one image, drawn from their own pixels, cut out again, and written to and read from
 * JSON. The helpers at the top carry the proof of drawing: pattern() makes recognisable pixels,
 * expectDrawnAt() looks for them in the atlas, and packQuietly() returns the text reported by a
 * packing together with its result. The failure tests take a snapshot or start from a known width,
 * because a refused call has to leave the container as it was. Reports are captured around the
 * call under test and taken before the next capture begins.
 */
#include "export/texture_atlas.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/file_util.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

namespace {

using TextureAtlas::Container;
using TextureAtlas::Member;

// Pixels no other member has: every byte names the member and the place in it.
std::vector<unsigned char> pattern(int width, int height, int seed)
{
    // Four bytes to a pixel. The cast on the first factor makes the whole product run in size_t.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    // i * 7 alone repeats after 256 bytes, so all rows of a member 64 pixels wide would be equal
    // and a row drawn in the wrong place would go unnoticed. The i / 13 term breaks that: with
    // seed 1, byte 0 is 37 but byte 256 is 56.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(seed * 37 + i * 7 + i / 13);
    return pixels;
}

// The member's own pixels stand in the atlas at its place.
void expectDrawnAt(const Container& atlas, const Member& member)
{
    // The rows are compared one by one because the strides differ: the atlas advances by its own
    // width, the member by the member's. In an atlas 8 wide, row 1 of a member at x 3, y 0 starts
    // at byte (8 + 3) * 4 = 44, while in the member's own image it starts at width * 4.
    for (int row = 0; row < member.height; ++row) {
        const unsigned char* inAtlas = atlas.getImage()->data() + ((member.y + row) * atlas.getWidth() + member.x) * 4;
        const unsigned char* own = member.image->data() + row * member.width * 4;
        // A failed ASSERT leaves this helper only, so one wrong member gives one message and the
        // calling test goes on.
        ASSERT_EQ(std::memcmp(inAtlas, own, member.width * 4), 0) << "member " << member.img_id << " row " << row;
    }
}

// Returns the captured reports, so the packing result has to leave through the reference. An empty
// string means that nothing was reported.
std::string packQuietly(Container& atlas, bool strict, bool& result)
{
    tvk::test::captureReports();
    result = atlas.packMembers(strict);
    return tvk::test::takeReports();
}

TEST(TextureAtlas, IdentitiesOnlyGrowAndMembersMoveWithinTheList)
{
    Container atlas(64);
    EXPECT_EQ(atlas.addMember(4, 4)->img_id, 1);
    // Id 1 is free again after this, yet the next member gets 2: ids come from a counter, not from
    // the gaps in the list.
    atlas.removeMember(1);
    EXPECT_EQ(atlas.addMember(4, 4)->img_id, 2);
    atlas.addMember(4, 4);
    atlas.addMember(4, 4);
    // Captures the atlas by reference, so each call reads the list as it stands at that moment.
    const auto order = [&] {
        std::vector<int> ids;
        for (const auto& m : atlas.getMembers()) ids.push_back(m->img_id);
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 4}));
    // The second argument is an offset in the list, cut off at its ends: id 2 goes from index 0 to
    // the last index, 2, rather than to 10.
    EXPECT_TRUE(atlas.moveMember(2, 10));
    EXPECT_EQ(order(), (std::vector<int>{3, 4, 2}));
    EXPECT_TRUE(atlas.moveMember(2, -10));
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 4}));
    // Within the range the offset is exact: id 3 goes from index 1 to 2 and id 4 closes up.
    EXPECT_TRUE(atlas.moveMember(3, 1));
    EXPECT_EQ(order(), (std::vector<int>{2, 4, 3}));
    // An unknown id is answered with false and the order stays.
    EXPECT_FALSE(atlas.moveMember(9, 1));
    EXPECT_EQ(order(), (std::vector<int>{2, 4, 3}));
    EXPECT_EQ(atlas.findMember(4), atlas.getMembers()[1]);
    EXPECT_EQ(atlas.findMember(9), nullptr);
}

TEST(TextureAtlas, PackingDrawsEveryMemberFromItsOwnPixels)
{
    Container atlas(128);
    // Filled with 0xff so that the zeros read below can only come from the packing having cleared
    // the image.
    std::memset(atlas.getImage()->data(), 0xff, atlas.getImage()->size());
    bool packed = false;
    // An empty container packs, strictly too, and clears the atlas.
    EXPECT_EQ(packQuietly(atlas, true, packed), "");
    EXPECT_TRUE(packed);
    EXPECT_EQ(atlas.getImage()->data()[0], 0);
    EXPECT_EQ(atlas.getImage()->data()[atlas.getImage()->size() - 1], 0);

    // Uneven sizes, among them a full 64 square and a member one pixel high. Together they cover
    // 7581 of the 16384 pixels.
    const int sizes[][2] = {{60, 30}, {17, 60}, {64, 64}, {5, 1}, {33, 20}};
    // The pattern is a temporary that ends with the statement, so the container has to take the
    // pixels during the call. The index is the seed, which gives each member its own bytes.
    for (int i = 0; i < 5; ++i) atlas.addMember(sizes[i][0], sizes[i][1], pattern(sizes[i][0], sizes[i][1], i).data());
    EXPECT_EQ(packQuietly(atlas, true, packed), "");
    ASSERT_TRUE(packed);
    EXPECT_FALSE(atlas.membersIntersect());
    for (const auto& member : atlas.getMembers()) {
        EXPECT_TRUE(atlas.isMemberInside(*member));
        expectDrawnAt(atlas, *member);
        // Texture coordinates are divided by the atlas size minus one, here 127, not by 128.
        EXPECT_FLOAT_EQ(member->u_min, member->x / 127.0f);
        EXPECT_FLOAT_EQ(member->v_max, (member->y + member->height) / 127.0f);
    }

    // Members cut out of the atlas again are the pixels they were drawn from.
    const std::vector<unsigned char> before(atlas.getMembers()[2]->image->data(),
                                            atlas.getMembers()[2]->image->data() + 64 * 64 * 4);
    // Blanked first, so that the comparison passes only if the pixels were really fetched back
    // from the atlas. Index 2 is the 64 by 64 member, which is where the byte count comes from.
    std::memset(atlas.getMembers()[2]->image->data(), 0, before.size());
    atlas.extractMemberImages();
    EXPECT_EQ(std::memcmp(atlas.getMembers()[2]->image->data(), before.data(), before.size()), 0);

    // The tightest fit: 1023 pixels plus one fill a side of 1024. The large member lies at 0, 0
    // and its far corner gives 1023 / 1023, exactly 1.
    Container large(1024);
    auto member = large.addMember(1023, 1023);
    large.addMember(1, 1);
    ASSERT_TRUE(large.packMembers(true));
    EXPECT_EQ((std::vector<float>{member->u_min, member->u_max, member->v_min, member->v_max}),
              (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
}

TEST(TextureAtlas, AFailedPackingKeepsPositionsAndPixels)
{
    const std::string failed = "Container::packMembers() - ERROR! Packing failed!\n";
    // Starts as true so that the first EXPECT_FALSE sees a value the call has set.
    bool packed = true;

    // Strict packing wants two members in the atlas; the normal one packs a single member.
    Container single(32);
    single.addMember(8, 8, pattern(8, 8, 1).data());
    EXPECT_EQ(packQuietly(single, true, packed), failed);
    EXPECT_FALSE(packed);
    EXPECT_EQ(packQuietly(single, false, packed), "");
    EXPECT_TRUE(packed);

    Container atlas(64);
    atlas.addMember(40, 20, pattern(40, 20, 1).data());
    atlas.addMember(20, 40, pattern(20, 40, 2).data());
    ASSERT_TRUE(atlas.packMembers(true));
    // Snapshot of the 64 by 64 image and, below, of the positions; all the failed calls that
    // follow are measured against these two.
    const std::vector<unsigned char> pixels(atlas.getImage()->data(), atlas.getImage()->data() + 64 * 64 * 4);
    const auto positions = [&] {
        std::vector<int> xy;
        for (const auto& m : atlas.getMembers()) xy.insert(xy.end(), {m->x, m->y});
        return xy;
    };
    const std::vector<int> placed = positions();

    // Wider than the atlas; then three that need a second page; then a page too small.
    auto wide = atlas.addMember(65, 2);
    // 65 pixels cannot fit a width of 64, even in the normal mode.
    EXPECT_EQ(packQuietly(atlas, false, packed), failed);
    EXPECT_FALSE(packed);
    atlas.removeMember(wide->img_id);
    // The areas are 800 + 800 + 2500 = 4100, more than the 4096 pixels of the page, so no
    // arrangement can succeed in either mode.
    atlas.addMember(50, 50);
    EXPECT_FALSE(atlas.packMembers(true));
    EXPECT_FALSE(atlas.packMembers(false));
    // Removes the 50 by 50 member, last in the list because it was added last. Only the two placed
    // members remain, so the positions can be compared with the snapshot.
    atlas.removeMember(atlas.getMembers().back()->img_id);
    tvk::test::captureReports();
    // The 40 pixel sides do not fit 30, so the width has to stay 64. The report is taken only to
    // end the capture.
    EXPECT_FALSE(atlas.resizeAndRepack(30));
    tvk::test::takeReports();
    EXPECT_EQ(atlas.getWidth(), 64);
    EXPECT_EQ(positions(), placed);
    EXPECT_EQ(std::memcmp(atlas.getImage()->data(), pixels.data(), pixels.size()), 0);

    // Taking a member out rolls back when what is left no longer packs strictly.
    EXPECT_FALSE(atlas.removeMemberAndRepack(1, true));
    // Without id 1 a single member would be left, which strict packing refuses, so the list is
    // back at two. The normal mode then accepts the same removal.
    EXPECT_EQ(atlas.getMembers().size(), 2u);
    EXPECT_TRUE(atlas.removeMemberAndRepack(1, false));
    EXPECT_EQ(atlas.getMembers().size(), 1u);
}

// A member of no width has no pixel buffer: drawing and cutting out pass over it.
TEST(TextureAtlas, MembersOfNoWidthAreDrawnAsNothing)
{
    Container atlas(8);
    const std::vector<unsigned char> pixels = pattern(2, 2, 1);
    atlas.addMember(0, 4, pixels.data());
    const auto drawn = atlas.addMember(2, 2, pixels.data());
    // Placed by hand, since blitMembers() draws at the present positions without packing.
    drawn->x = 3;
    EXPECT_TRUE(atlas.blitMembers());
    expectDrawnAt(atlas, *drawn);
    // 2 * 2 * 4 = 16 bytes, cleared so that the extraction has to bring them back.
    std::fill(drawn->image->data(), drawn->image->data() + 16, 0);
    atlas.extractMemberImages();
    EXPECT_EQ(std::vector<unsigned char>(drawn->image->data(), drawn->image->data() + 16), pixels);
}

// At x 63 the two members share one column, which is tolerated; at 62 they share two and count as
// intersecting.
TEST(TextureAtlas, MembersIntersectOnlyByMoreThanOnePixel)
{
    struct Case {
        int secondX;
        bool intersects;
    };
    // The first member covers x from 0 to 64.
    for (const Case& c : {Case{64, false}, Case{63, false}, Case{62, true}, Case{0, true}}) {
        // A fresh container for each case. Only x is set, so the rows of both members coincide and
        // x alone decides.
        Container atlas(256);
        atlas.addMember(64, 64)->x = 0;
        atlas.addMember(64, 64)->x = c.secondX;
        EXPECT_EQ(atlas.membersIntersect(), c.intersects) << c.secondX;
    }
}

// A file may place members anywhere, up to the edge of the int range: their far corners still
// lie past their near ones, and two members in one place overlap.
TEST(TextureAtlas, MembersAtTheEdgeOfTheIntRangeKeepTheirSize)
{
    const std::string path = tvk::test::scratchPath("atlas_edge.json").string();
    // The tail of a member entry, without its opening brace, so that each use can put its own
    // img_id in front. x is 100 below the largest int and y is the largest int itself, so adding
    // 1000 to either leaves the range.
    const std::string member = R"("width":1000,"height":1000,"x":2147483547,"y":2147483647})";
    ASSERT_TRUE(writeStringToFile(path, R"({"width":1001,"height":1001,"MemberList":[{"img_id":1,)" + member +
                                            R"(,{"img_id":2,)" + member + "]}"));
    Container atlas;
    ASSERT_TRUE(atlas.loadFromFile(path));
    ASSERT_EQ(atlas.getMembers().size(), 2u);
    const Member& first = *atlas.getMembers()[0];
    // The expected sum is made in 64 bits; wrapped to 32 bits it would be negative and u_max would
    // fall below u_min. The divisor is 1001 - 1.
    EXPECT_FLOAT_EQ(first.u_max, float(2147483547LL + 1000) / 1000.0f);
    EXPECT_FLOAT_EQ(first.v_max, float(2147483647LL + 1000) / 1000.0f);
    EXPECT_GT(first.u_max, first.u_min);
    EXPECT_TRUE(atlas.membersIntersect());
}

TEST(TextureAtlas, TheFileIsCompactAndReadsBackWithItsPixels)
{
    Container atlas(64);
    // Only this member gets a tag, so the two entries cannot be mixed up by that field.
    atlas.addMember(30, 20, pattern(30, 20, 1).data())->tag_id = 5;
    atlas.addMember(10, 40, pattern(10, 40, 2).data());
    ASSERT_TRUE(atlas.packMembers(true));
    const auto first = atlas.getMembers()[0];
    const auto second = atlas.getMembers()[1];
    // Spells out one member exactly as the file holds it, with the key order and no spaces. It
    // also serves below to compare six fields of two members at once.
    const auto entry = [](const Member& m) {
        return "{\"img_id\":" + std::to_string(m.img_id) + ",\"width\":" + std::to_string(m.width) + ",\"height\":" +
               std::to_string(m.height) + ",\"x\":" + std::to_string(m.x) + ",\"y\":" + std::to_string(m.y) +
               ",\"tag_id\":" + std::to_string(m.tag_id) + "}";
    };
    EXPECT_EQ(atlas.toJSON(), "{\"img_id_cnter\":2,\"width\":64,\"height\":64,\"MemberList\":[" + entry(*first) +
                                  "," + entry(*second) + "]}");

    const std::string path = tvk::test::scratchPath("atlas_round_trip.json").string();
    ASSERT_TRUE(atlas.writeJSONFile(path));
    Container loaded;
    // The JSON holds no pixels. They come from the atlas image passed here, whose 64 by 64 has to
    // match the size in the file, and each member's image is cut out of it.
    ASSERT_TRUE(loaded.loadFromFile(path, atlas.getImage()->data(), 64, 64));
    ASSERT_EQ(loaded.getMembers().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Member& a = *atlas.getMembers()[i];
        const Member& b = *loaded.getMembers()[i];
        EXPECT_EQ(entry(a), entry(b));
        EXPECT_FLOAT_EQ(a.u_max, b.u_max);
        EXPECT_EQ(std::memcmp(a.image->data(), b.image->data(), a.image->size()), 0);
    }
    // The id counter was read back as 2, so the next member continues with 3.
    EXPECT_EQ(loaded.addMember(1, 1)->img_id, 3);
}

TEST(TextureAtlas, AFileThatIsNoContainerIsNotLoaded)
{
    struct Case {
        const char* what;
        const char* text;
        // Members expected after loading; 99 marks a file that has to be refused.
        size_t members;
    };
    const Case cases[] = {
        {"members missing", R"({"img_id_cnter":3,"width":16,"height":16})", 0},
        {"members not a list", R"({"img_id_cnter":3,"width":16,"height":16,"MemberList":{}})", 0},
        {"not JSON", R"({"width":16,)", 99},
        {"no object", "[1,2]", 99},
        {"size as text", R"({"width":"16","height":16})", 99},
        {"negative size", R"({"width":16,"height":16,"MemberList":[{"width":-2,"height":2}]})", 99},
        {"member larger than the atlas", R"({"width":16,"height":16,"MemberList":[{"width":17,"height":2}]})",
         99},
        // Refused before its pixels are made: they would take 24 GB.
        {"member far taller than the atlas",
         R"({"width":64,"height":64,"MemberList":[{"width":30,"height":201111111}]})", 99},
        {"member no object", R"({"width":16,"height":16,"MemberList":[3]})", 99},
        {"huge atlas", R"({"width":100000,"height":100000})", 99},
        {"members of no size left out",
         R"({"width":16,"height":16,"MemberList":[{"img_id":1,"width":0,"height":4},{"img_id":2,"width":2,"height":2},)"
         R"({"img_id":3,"width":5,"height":0}]})",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tvk::test::scratchPath("atlas_case.json").string();
        ASSERT_TRUE(writeStringToFile(path, c.text));
        // The start width of 8 differs from the 16 in the files, so the width tells a refused
        // file, which leaves 8, from a loaded one.
        Container atlas(8);
        tvk::test::captureReports();
        const bool loaded = atlas.loadFromFile(path);
        const std::string out = tvk::test::takeReports();
        if (c.members == 99) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(out.find("Container::readJSONFile() - ERROR!"), std::string::npos) << out;
            EXPECT_EQ(atlas.getWidth(), 8);
        } else {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(atlas.getMembers().size(), c.members);
            EXPECT_EQ(atlas.getWidth(), 16);
        }
    }

    // More members than packing can compare pair by pair, each of one pixel, within the
    // pixel limit: refused by their number.
    std::string many = R"({"width":256,"height":256,"MemberList":[)";
    // The <= makes one member more than the limit, 16385. The comma goes before each entry except
    // the first.
    for (int i = 0; i <= Container::kMaxMembers; ++i)
        many += std::string(i ? "," : "") + R"({"width":1,"height":1})";
    const std::string manyPath = tvk::test::scratchPath("atlas_many.json").string();
    ASSERT_TRUE(writeStringToFile(manyPath, many + "]}"));
    Container crowded(8);
    tvk::test::captureReports();
    EXPECT_FALSE(crowded.loadFromFile(manyPath));
    EXPECT_NE(tvk::test::takeReports().find("16385 members, more than 16384"), std::string::npos);
    EXPECT_EQ(crowded.getWidth(), 8);

    // Pixels of another size than the file's are not used.
    Container written(16);
    const std::string path = tvk::test::scratchPath("atlas_size.json").string();
    ASSERT_TRUE(written.writeJSONFile(path));
    const std::vector<unsigned char> pixels(32 * 32 * 4);
    Container atlas;
    tvk::test::captureReports();
    EXPECT_FALSE(atlas.loadFromFile(path, pixels.data(), 32, 32));
    EXPECT_NE(tvk::test::takeReports().find("Container::loadFromFile() - ERROR!"), std::string::npos);
    // A container made without a size has width 0 and keeps it when the loading fails.
    EXPECT_EQ(atlas.getWidth(), 0);
    EXPECT_FALSE(atlas.loadFromFile(tvk::test::scratchPath("no_such_atlas.json").string()));
}

} // namespace
