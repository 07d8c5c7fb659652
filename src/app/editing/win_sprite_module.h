#pragma once

// The sprite list of the sprite-swap sheet: the project's sprite atlas ("atlas.json" beside
// "atlas.png"), one vector image per sprite laid out as 200-high tiles in rows, the user's
// selection with the order it was made in, and the keying of the selected region's UV swap
// motor from that selection or from a lip-sync file. A sprite N shows on the region through
// the image tag -N. Sprites may carry one of ten mouth-shape tags (ids -6 to -15), each on at
// most one sprite, which the lip-sync import keys by.
//
// One module lives for the whole process (the sheet's); its atlas is reloaded from the files
// each time the sheet opens. Main thread, under the sheet's canvas's draw lock.

#include "export/texture_atlas.h"

#include <box2d/b2_math.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct NVGcontext;
class meshUVSwapMotor;

class WinSpriteModule {
public:
    static constexpr float kTileHeight = 200.0f;
    static constexpr float kRowHeight = 250.0f;
    static constexpr float kTileGap = 20.0f;
    static constexpr float kMargin = 5.0f;
    static constexpr int kEmptyAtlasSize = 4096;

    WinSpriteModule();
    ~WinSpriteModule();
    WinSpriteModule(const WinSpriteModule&) = delete;
    WinSpriteModule& operator=(const WinSpriteModule&) = delete;

    void setCurFrame(int frame) { cur_frame = frame; }
    int getCurFrame() const { return cur_frame; }
    // The vector context the images are made in; not owned. Changing it forgets the images.
    void setContext(NVGcontext* context);

    // The atlas of the files, or an empty one of kEmptyAtlasSize without "atlas.json" (or,
    // with a message, when the files cannot be read).
    void loadAtlas(const std::string& jsonPath, const std::string& pngPath);
    // Both files replaced together; false (the old files kept) when writing fails.
    bool saveAtlas(const std::string& jsonPath, const std::string& pngPath) const;
    std::shared_ptr<TextureAtlas::Container> getAtlas() const { return atlas; }

    // Cuts every sprite's pixels out of the atlas and makes its vector image (with a context);
    // the selection flags start again, all off, one per sprite.
    void refreshImages();
    // The tiles' offset for the slider's thumb (0 top .. 100 bottom); only once there are rows
    // to scroll.
    void setScroll(int thumb);
    // Places the tiles for a view width (the positions clicks are tested against), then, with a
    // context, draws them.
    void draw(int width, int height, int thumb);
    void layoutTiles(int width);
    // A click at the view point (from the top left); toggle is Ctrl or Cmd held.
    void click(int x, int y, bool toggle);
    void clearSelection();
    std::vector<int> getSelectedIdsInOrder() const;
    bool isSelected(int memberIndex) const;
    // Member index -> top left of its tile in the last layout.
    const std::map<int, b2Vec2>& getTilePositions() const { return tile_positions; }
    float getContentHeight() const { return content_height; }
    float getScrollOffset() const { return scroll_offset; }

    // Keys the selected sprites, in selection order, repeat times, a step of frames apart,
    // from the current frame on the first selected region's UV swap motor; frames past the end
    // of the time range are skipped. Negative counts count as their size. The number of keys
    // set; -1 when there is no region or motor.
    int keySelectedFrames(int repeat, int step);
    // The same on the motor, frames after lastFrame skipped.
    int keySelectedFramesOn(meshUVSwapMotor& motor, int repeat, int step, int lastFrame) const;

    // ---- Mouth-shape tags ----
    const std::map<int, std::string>& getPhonemeTable() const { return phoneme_table; }
    // 0 when no tag has that name.
    int getTagIdByName(const std::string& name) const;
    bool isTagUsed(int tagId) const;
    // The names no sprite carries, in table order (WQ, U, rest, ... AI).
    std::vector<std::string> getFreeTagNames() const;
    // False when the tag is not 0 and some sprite carries it, or no sprite has that id.
    bool setTag(int imgId, int tagId);
    void clearAllTags();
    // Keys the first selected region's UV swap motor from the lip-sync file, placed at the
    // current frame with the frame scale: each key shows the sprite carrying its mouth shape.
    // The keys set; -1 without a region or motor. notes gets what the file reading skipped and
    // the shapes no sprite carries.
    int applyLipSync(const std::string& path, float frameScale, std::vector<std::string>* notes = nullptr);
    // The same on the motor; the keys set.
    int applyLipSyncOn(meshUVSwapMotor& motor, const std::string& path, float frameScale,
                       std::vector<std::string>* notes = nullptr) const;

private:
    static meshUVSwapMotor* selectedRegionMotor();
    void deleteImages();

    int cur_frame = 0;
    NVGcontext* vg = nullptr;
    std::vector<int> image_handles;
    std::vector<bool> selected;
    std::map<int, b2Vec2> tile_positions;
    std::map<int, int> selection_numbers;
    int selection_counter = 0;
    std::shared_ptr<TextureAtlas::Container> atlas;
    float scroll_offset = 0.0f;
    float content_height = 0.0f;
    std::map<int, std::string> phoneme_table;
};
