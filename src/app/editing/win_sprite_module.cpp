/*
 * Keeps an atlas of sprites and two lists that run parallel to its members, the image handles and
 * the selection flags; refreshImages rebuilds both and has to follow each change of the atlas.
 * Drawing first lays the tiles out, and clicks are tested against those stored positions, so a
 * click needs an earlier layout. Clicks number the sprites by image id, and that order decides the
 * order of the keys put on the motor. Both keying paths, from the selection and from a lip-sync
 * file, name a sprite to the motor by its negated image id.
 */
#include "app/editing/win_sprite_module.h"

#include "export/atlas_files.h"
#include "foundation/file_util.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/report.h"
#include "render/gl_host.h"
#include "render/vg/nanovg.h"
#include "sound/phoneme_file.h"
#include "state/engine_state.h"

#include <algorithm>
#include <cstdlib>

namespace {

namespace engine_state = tvk::engine_state;

// Scales the sprite to the fixed tile height, keeping its proportions: 100 x 50 pixels become a
// tile 400 wide. A sprite without height gets width 0 instead of a division by zero.
float tileWidthOf(const TextureAtlas::Member& member)
{
    return member.height > 0 ? float(member.width) / float(member.height) * WinSpriteModule::kTileHeight : 0.0f;
}

} // namespace

// The other methods use the atlas without a null test, so it starts as an empty container.
WinSpriteModule::WinSpriteModule()
    : atlas(createContainer(kEmptyAtlasSize)),
      phoneme_table{{-6, "AI"}, {-7, "E"},    {-8, "etc"}, {-9, "FV"},  {-10, "L"},
                    {-11, "MBP"}, {-12, "O"}, {-13, "rest"}, {-14, "U"}, {-15, "WQ"}}
{
}

WinSpriteModule::~WinSpriteModule() = default;

void WinSpriteModule::setContext(NVGcontext* context)
{
    if (context == vg) return;
    // Handles of another context mean nothing in this one.
    image_handles.clear();
    // No handles exist now until refreshImages runs; draw then shows plain grey tiles.
    vg = context;
}

void WinSpriteModule::loadAtlas(const std::string& jsonPath, const std::string& pngPath)
{
    std::shared_ptr<TextureAtlas::Container> loaded;
    // A missing file is a normal start with an empty atlas and is not reported; only a failed read
    // is.
    if (fileExists(jsonPath)) {
        loaded = loadContainerWithImage(jsonPath, pngPath);
        if (!loaded) tvk::report() << "WinSpriteModule::loadAtlas() - Could not read " << jsonPath << ", starting empty.";
    }
    // The handles and flags still describe the previous atlas here, so call refreshImages before
    // the next draw or click.
    atlas = loaded ? loaded : createContainer(kEmptyAtlasSize);
}

bool WinSpriteModule::saveAtlas(const std::string& jsonPath, const std::string& pngPath) const
{
    return saveContainerAndImage(*atlas, jsonPath, pngPath);
}

void WinSpriteModule::deleteImages()
{
    if (vg)
        for (int handle : image_handles)
            nvgDeleteImage(vg, handle);
    image_handles.clear();
}

void WinSpriteModule::refreshImages()
{
    // The old handles must be released before the list is refilled, or their images could no
    // longer be deleted.
    deleteImages();
    selected.clear();
    // Fills in the member images that the loop below reads.
    atlas->extractMemberImages();
    for (const auto& member : atlas->getMembers()) {
        if (vg && member->image && member->width > 0 && member->height > 0)
            image_handles.push_back(nvgCreateImageRGBA(vg, member->width, member->height, 0, member->image->data()));
        else
            image_handles.push_back(0);
        selected.push_back(false);
    }
}

void WinSpriteModule::setScroll(int thumb)
{
    // Uses the content height of the last layout: with 750 and the thumb at 50 the offset is -375.
    // While the height is 0 the offset stays as it was.
    if (content_height > 0.0f) scroll_offset = -(float(std::min(thumb, 100)) / 100.0f) * content_height;
}

void WinSpriteModule::layoutTiles(int width)
{
    // Places tiles left to right and wraps at the view's width. With a width of 500 and tiles 200
    // wide, the first two land at x = 5 and 225; the third would end at 645, so it goes to x = 5,
    // 250 lower. The content height grows only on a wrap, so it counts the rows below the first.
    tile_positions.clear();
    content_height = 0.0f;
    float x = kMargin, y = scroll_offset + kMargin;
    const auto& members = atlas->getMembers();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const float w = tileWidthOf(*members[i]);
        // Also for a row's first tile: one wider than the view starts a row of its own.
        if (x + w > float(width)) {
            x = kMargin;
            y += kRowHeight;
            content_height += kRowHeight;
        }
        // The scroll offset is already in y, so click can compare view coordinates directly.
        tile_positions[int(i)] = b2Vec2(x, y);
        x += w + kTileGap;
    }
}

void WinSpriteModule::draw(int width, int height, int thumb)
{
    // The scroll comes first because the layout builds on the offset; it therefore works from the
    // content height of the previous draw.
    setScroll(thumb);
    layoutTiles(width);
    // The layout above has run even without a context, so clicks still find their tiles.
    if (!vg) return;
    tvk::gl::clearColorAndDepth(0.25f, 0.25f, 0.25f, 0.25f);
    nvgBeginFrame(vg, float(width), float(height), 1.0f);
    const auto& members = atlas->getMembers();
    // Sets the whole text style each time, since NanoVG keeps font, size and colour from one call
    // to the next.
    const auto centredText = [&](const char* text, float size, float x, float y) {
        nvgFontFace(vg, "bold");
        nvgFontSize(vg, size);
        nvgFontBlur(vg, 0.1f);
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
        nvgText(vg, x, y, text, nullptr);
    };
    for (const auto& [index, at] : tile_positions) {
        const TextureAtlas::Member& member = *members[std::size_t(index)];
        const float w = tileWidthOf(member), x = at.x, y = at.y;
        const bool on = isSelected(index);
        // Drawn 3 larger on each side and before the tile, which covers all but a light rim.
        if (on) {
            nvgBeginPath(vg);
            nvgRoundedRect(vg, x - 3, y - 3, w + 6, kTileHeight + 6, 5);
            nvgFillColor(vg, nvgRGBA(192, 192, 192, 255));
            nvgFill(vg);
        }
        nvgBeginPath(vg);
        nvgRoundedRect(vg, x, y, w, kTileHeight, 5);
        nvgFillColor(vg, nvgRGBA(75, 75, 75, 255));
        nvgFill(vg);
        if (std::size_t(index) < image_handles.size() && image_handles[std::size_t(index)] > 0) {
            nvgBeginPath(vg);
            nvgRect(vg, x, y, w, kTileHeight);
            // The pattern gets the tile's own corner and size, so the picture fills the tile
            // exactly and moves with it.
            nvgFillPaint(vg, nvgImagePattern(vg, x, y, w, kTileHeight, 0.0f, image_handles[std::size_t(index)], 1.0f));
            nvgFill(vg);
        }
        if (on) {
            // The badge on the lower right corner shows the sprite's place in the selection order.
            const auto number = selection_numbers.find(member.img_id);
            if (number != selection_numbers.end()) {
                nvgBeginPath(vg);
                nvgCircle(vg, x + w, y + kTileHeight, 20);
                nvgFillColor(vg, nvgRGBA(155, 155, 15, 255));
                nvgFill(vg);
                centredText(std::to_string(number->second).c_str(), 18, x + w, y + kTileHeight);
            }
            // Shows the number the motor is keyed with: sprite 12 reads "Tag: -12".
            centredText(("Tag: " + std::to_string(-member.img_id)).c_str(), 18, x + w / 2, y + 188);
        }
        // An untagged sprite has tag id 0, which is not in the table, so it gets no band.
        const auto phoneme = phoneme_table.find(member.tag_id);
        if (phoneme != phoneme_table.end()) {
            nvgBeginPath(vg);
            nvgRect(vg, x, y, w, 20);
            nvgFillColor(vg, nvgRGBA(55, 55, 155, 155));
            nvgFill(vg);
            centredText(phoneme->second.c_str(), 22, x + w / 2, y + 10);
        }
    }
    nvgEndFrame(vg);
}

bool WinSpriteModule::isSelected(int memberIndex) const
{
    // The range test matters when the layout holds more tiles than there are flags.
    return memberIndex >= 0 && std::size_t(memberIndex) < selected.size() && selected[std::size_t(memberIndex)];
}

void WinSpriteModule::clearSelection()
{
    std::fill(selected.begin(), selected.end(), false);
    selection_numbers.clear();
    selection_counter = 0;
}

void WinSpriteModule::click(int x, int y, bool toggle)
{
    const auto& members = atlas->getMembers();
    // Images not refreshed since the atlas changed: the tiles are not the members.
    if (members.size() != selected.size()) return;
    // Done before the hit test, so a plain click beside the tiles clears the selection, while a
    // toggle click there changes nothing.
    if (!toggle) clearSelection();
    for (const auto& [index, at] : tile_positions) {
        if (std::size_t(index) >= members.size()) continue;
        const float w = tileWidthOf(*members[std::size_t(index)]);
        // The tile's edges count as hits: one at x = 5 and 200 wide takes clicks from 5 to 205.
        if (float(x) < at.x || float(x) > at.x + w || float(y) < at.y || float(y) > at.y + kTileHeight) continue;
        if (toggle && selected[std::size_t(index)]) {
            selected[std::size_t(index)] = false;
            --selection_counter;
        } else {
            selected[std::size_t(index)] = true;
            selection_numbers[members[std::size_t(index)]->img_id] = ++selection_counter;
        }
        return;
    }
}

std::vector<int> WinSpriteModule::getSelectedIdsInOrder() const
{
    // Pairs of selection number and image id, so that sorting by the first gives the order of the
    // clicks: sprites clicked as 7, 3, 5 come back as 7, 3, 5 wherever they sit in the atlas.
    std::vector<std::pair<int, int>> picked;
    const auto& members = atlas->getMembers();
    for (std::size_t i = 0; i < members.size() && i < selected.size(); ++i) {
        if (!selected[i]) continue;
        const auto number = selection_numbers.find(members[i]->img_id);
        picked.emplace_back(number == selection_numbers.end() ? 0 : number->second, members[i]->img_id);
    }
    std::stable_sort(picked.begin(), picked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> ids;
    for (const auto& entry : picked)
        ids.push_back(entry.second);
    return ids;
}

meshUVSwapMotor* WinSpriteModule::selectedRegionMotor()
{
    // Only the first selected region counts. Null covers no manager, no selection and no motor for
    // the region, which the callers turn into -1.
    const std::vector<meshRenderRegion*>& regions = engine_state::getSelectedRegions();
    meshUVMotorManager* manager = engine_state::getGlobalUVMotorManager();
    return manager && !regions.empty() ? manager->getMotorForRegion(regions.front()) : nullptr;
}

int WinSpriteModule::keySelectedFrames(int repeat, int step)
{
    meshUVSwapMotor* motor = selectedRegionMotor();
    return motor ? keySelectedFramesOn(*motor, repeat, step, engine_state::getGlobalTimeRange().second) : -1;
}

int WinSpriteModule::keySelectedFramesOn(meshUVSwapMotor& motor, int repeat, int step, int lastFrame) const
{
    // With current frame 10, sprites 7 and 3, repeat 2, step 5 and last frame 22, the keys are -7
    // at 10, -3 at 15 and -7 at 20; the next would fall on 25, so the result is 3. A step of -5
    // gives the same.
    step = std::abs(step);
    // Without a step every key lands on the same frame: one round gives the same keys.
    repeat = step == 0 ? std::min(std::abs(repeat), 1) : std::abs(repeat);
    const std::vector<int> ids = getSelectedIdsInOrder();
    const int end = lastFrame;
    int offset = 0, keyed = 0;
    for (int round = 0; round < repeat; ++round)
        for (int id : ids) {
            const int frame = cur_frame + offset;
            if (frame <= end) {
                motor.setImageKey(frame, -id);
                ++keyed;
            }
            // Skipped frames still count, so the later ones keep their place.
            offset += step;
            // Nothing more can land inside the range.
            if (cur_frame + offset > end && step > 0) return keyed;
        }
    return keyed;
}

// ---- Mouth-shape tags ----

int WinSpriteModule::getTagIdByName(const std::string& name) const
{
    for (const auto& [id, tag] : phoneme_table)
        if (tag == name) return id;
    // Zero is not an id in the table, so it cannot be mistaken for a tag.
    return 0;
}

bool WinSpriteModule::isTagUsed(int tagId) const
{
    const auto& members = atlas->getMembers();
    return std::any_of(members.begin(), members.end(), [&](const auto& member) { return member->tag_id == tagId; });
}

std::vector<std::string> WinSpriteModule::getFreeTagNames() const
{
    std::vector<std::string> names;
    for (const auto& [id, name] : phoneme_table)
        if (!isTagUsed(id)) names.push_back(name);
    return names;
}

bool WinSpriteModule::setTag(int imgId, int tagId)
{
    // Tag 0 means untagged and may be on many sprites, so it skips the test. A sprite's own tag
    // counts as used too; to move a tag, set its carrier to 0 first.
    if (tagId != 0 && isTagUsed(tagId)) return false;
    std::shared_ptr<TextureAtlas::Member> member = atlas->findMember(imgId);
    if (!member) return false;
    member->tag_id = tagId;
    return true;
}

void WinSpriteModule::clearAllTags()
{
    for (const auto& member : atlas->getMembers())
        member->tag_id = 0;
}

int WinSpriteModule::applyLipSync(const std::string& path, float frameScale, std::vector<std::string>* notes)
{
    meshUVSwapMotor* motor = selectedRegionMotor();
    return motor ? applyLipSyncOn(*motor, path, frameScale, notes) : -1;
}

int WinSpriteModule::applyLipSyncOn(meshUVSwapMotor& motor, const std::string& path, float frameScale,
                                    std::vector<std::string>* notes) const
{
    const lipSyncPhonemeList keys = readPhonemeFile(path, notes);
    // Without keys the motor is left untouched.
    if (keys.empty()) return 0;
    // Maps each carried mouth shape to the image tag the motor shows: "FV" has id -9, so if sprite
    // 4 carries it the entry is "FV" to -4. Shapes without a sprite get no entry.
    std::map<std::string, int> tags;
    for (const auto& [id, name] : phoneme_table)
        for (const auto& member : atlas->getMembers())
            if (member->tag_id == id) {
                tags.emplace(name, -member->img_id);
                break;
            }
    int keyed = 0;
    std::vector<std::string> untagged;
    // This pass only counts and collects notes; the keys are set by the motor below. A missing
    // shape is noted once, however many keys use it.
    for (const lipSyncPhoneme& key : keys) {
        if (tags.count(key.phoneme)) {
            ++keyed;
        } else if (std::find(untagged.begin(), untagged.end(), key.phoneme) == untagged.end()) {
            untagged.push_back(key.phoneme);
            if (notes) notes->push_back("no sprite carries the tag \"" + key.phoneme + "\": its keys are left out");
        }
    }
    // The whole list goes to the motor, including keys whose shape has no entry in tags.
    motor.applyPhonemes(cur_frame, keys, tags, frameScale);
    return keyed;
}
