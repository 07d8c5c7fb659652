#pragma once

// The small canvases on which the user picks something on the character's picture: the
// picture over a checkered backdrop, with one hidden wireframe per mesh grid region, in the
// grid's point space (the picture spans from the origin to the grid's aspect size). A left
// click picks (what it picks is the subclass's), a right drag pans at a fixed rate whatever
// the zoom, the wheel and a pinch zoom; keys and plain moves do nothing, so a left click picks
// even with the space bar held. Each opening asks for the picture again
// (setRefreshBaseRender) so a changed texture shows.
//
// SwapImageRenderView shows every active image of the UV motor manager as a dark portion over
// the picture, the picked one pulsing. AddRegionRenderView shows the wireframes of the regions
// selected in its table, and a click on a region selects its row.
//
// Locking: each frame and each input handler holds the draw lock (not recursive); the flags
// the windows set are read by the next frame. Main thread only.

#include "app/canvas/editing_canvas_view.h"

#include <box2d/b2_math.h>

#include <memory>
#include <utility>
#include <vector>

class QListWidget;
class renderBasicTextureEntity;
class renderGeneralTrianglesEntity;
class singleBounceValue;
class textureObject;

class TexturePickingRenderView : public EditingCanvasView {
    Q_OBJECT
public:
    static constexpr float kWorldScale = 3.5f;
    // The picture's share of the view framePicture leaves it, each side.
    static constexpr float kPictureFrameMargin = 1.1f;
    // World units a right drag pans per view point.
    static constexpr float kPanPerPoint = 0.001f;

    ~TexturePickingRenderView() override;

    // On, the timer draws and (once the canvas exists) the picture is reloaded at the next
    // frame; off, nothing draws.
    void setDrawActive(bool active) override;
    bool getInitReady() const { return render_manager != nullptr; }
    void setRefreshBaseRender(bool flag) { refresh_base_render = flag; }
    // The unit square around (0.5, 0.5), then the view's aspect.
    void resetCamera();
    // The whole picture in view with a margin, kept so as the view is resized.
    void framePicture();

    const std::vector<renderGeneralTrianglesEntity*>& getRegionRenders() const { return region_renders; }
    void invisAllRegionRenders();
    void visAllRegionRenders();
    // Other indices are ignored.
    void setRegionRenderVisible(int index, bool show);
    textureObject* getBaseTexture() const { return base_texture; }
    // The widget point (from the top left) over the world point.
    QPointF viewPointOf(float x, float y) const;

protected:
    struct look {
        // The backdrop's size in world units and how often its tile repeats across it.
        float backdropSize;
        float backdropRepeat;
        float fadeStep;
    };
    TexturePickingRenderView(const look& style, QWidget* parent);

    void initializeGL() override;
    void drawView() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    // The fixed rate: kPanPerPoint world units per view point.
    b2Vec2 panStep(const b2Vec2& from, const b2Vec2& to) const override
    {
        return -kPanPerPoint * (to - from);
    }

    // After the engine set and the picture exist.
    virtual void createExtras() {}
    // Every frame after the picture refresh.
    virtual void updateExtras() {}
    // The picture and the (hidden) wireframes were made again.
    virtual void baseRenderRebuilt() {}
    // A left click at the world point, under the draw lock.
    virtual void pickAt(const b2Vec2& world, Qt::KeyboardModifiers modifiers) = 0;

    void createBaseRender();
    void createRegionRenders();

    bool frames_picture = false;
    std::unique_ptr<singleBounceValue> region_fade_value;
    std::vector<renderGeneralTrianglesEntity*> region_renders;
    int selected_region_index = -1;

private:
    void shutDownCore();
    void placeBaseTextureRender();

    look style;
    // Owned by the texture manager.
    textureObject* base_texture = nullptr;
    textureObject* checker_texture = nullptr;
    // Owned by the render manager.
    renderBasicTextureEntity* base_texture_render = nullptr;
    bool refresh_base_render = false;
};

class SwapImageWindowController;

class SwapImageRenderView : public TexturePickingRenderView {
    Q_OBJECT
public:
    static constexpr float kPortionOpacity = 0.25f;

    explicit SwapImageRenderView(QWidget* parent = nullptr);

    void setParentController(SwapImageWindowController* controller) { parent_controller = controller; }
    // The portions are rebuilt from the manager's active images at the next frame.
    void setShouldCreatePortionRenders(bool flag) { regen_portions = flag; }
    int getSelectSwapIndex() const { return portion_select_index; }
    void setSelectSwapIndex(int tag) { portion_select_index = tag; }
    const std::vector<std::pair<int, renderBasicTextureEntity*>>& getPortionRenders() const { return portion_renders; }
    // The first portion under the world point becomes the pick; none keeps the last pick.
    void trySelectPortion(const b2Vec2& world);

protected:
    void createExtras() override;
    void updateExtras() override;
    void pickAt(const b2Vec2& world, Qt::KeyboardModifiers modifiers) override;

private:
    void createPortionRenders();
    void clearPortionRenders();
    void updatePortionRenders();

    SwapImageWindowController* parent_controller = nullptr;
    // Owned by the texture manager.
    textureObject* select_texture = nullptr;
    // (image tag, sprite owned by the render manager).
    std::vector<std::pair<int, renderBasicTextureEntity*>> portion_renders;
    bool regen_portions = false;
    int portion_select_index = -1;
};

class AddRegionRenderView : public TexturePickingRenderView {
    Q_OBJECT
public:
    // Follows and sets the selection of the table, whose row i is grid region i.
    explicit AddRegionRenderView(QListWidget* table, QWidget* parent = nullptr);
    ~AddRegionRenderView() override;

    // The region under the world point, -1 for none.
    int regionAt(const b2Vec2& world) const;
    // The table's rows shown as wireframes at the next frame.
    void regionSelectionChange();

protected:
    void updateExtras() override;
    void baseRenderRebuilt() override;
    void pickAt(const b2Vec2& world, Qt::KeyboardModifiers modifiers) override;

private:
    void updateSelectedRegion();

    QListWidget* table;
    bool do_region_selection = false;
};
