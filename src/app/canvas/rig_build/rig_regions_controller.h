#pragma once

// The rig-building canvas's group of selected regions: indices into its packet list, shown as
// boxes by the group box component once two or more are chosen; box selection with a rubber
// band; moving, turning and scaling the group; and the two rulers along the whole character's
// box, through which it is scaled to a typed width or height. Main thread, under the canvas's
// draw lock.

#include "app/canvas/rig_build/rig_build_packet.h"

#include <box2d/b2_math.h>

#include <utility>
#include <vector>

class groupBoxRenderComponent;
class renderManager;
struct NVGcontext;

namespace AppSideUtil {

class rigRegionsController {
public:
    // Ruler hits.
    enum : int { kNoRuler = 0, kHeightRuler = 1, kWidthRuler = 2 };

    // The component may be null: the selection then works without boxes.
    rigRegionsController(std::vector<triPacketData>* packets, groupBoxRenderComponent* box);
    virtual ~rigRegionsController() = default;

    void addSelected(int index);
    void removeSelected(int index);
    void clearSelected();
    const std::vector<int>& getSelected() const { return selected; }
    // The boxes follow the regions' current bounds.
    void updateBoxes();
    // The first selected box under the point; -1, clearing the selection, when none.
    int pick(const b2Vec2& point);
    void beginBoxSelect(const b2Vec2& point);
    void dragBoxSelect(const b2Vec2& point);
    // Regions lying strictly inside the band join the selection; false without a band.
    bool endBoxSelect();

    // (min, max); zeros for none.
    std::pair<b2Vec2, b2Vec2> getAllBounds() const;
    std::pair<b2Vec2, b2Vec2> getSelectedBounds() const;
    // The mean translation of the selected regions.
    b2Vec2 getSelectedCentre() const;

    void translateSelected(const b2Vec2& delta);
    // Turns the group about its box's centre by -step for a negative direction, else +step.
    void rotateSelected(float direction, float step);
    // Relative: by 1 ± step on both axes. Absolute: so that the box's width (axis 0) or height
    // (axis 1) becomes target; a target of 0 or less, or a box without that extent, changes
    // nothing. allRegions scales every region about the whole box's centre.
    void scaleRegions(bool absolute, int axis, bool allRegions, float direction, float step, float target);

    // The rulers along the whole box, in view pixels with y from the top; nothing without
    // regions.
    void drawRulers(NVGcontext* ctx, float viewWidth, float viewHeight, const renderManager& manager,
                    const b2Vec2& mouse, float uiScale) const;
    int hitRuler(float viewWidth, float viewHeight, const renderManager& manager, const b2Vec2& mouse,
                 float uiScale) const;

private:
    struct rulerBands {
        // x, y, width, height in view pixels, y from the top.
        float width[4];
        float height[4];
    };
    bool rulerBandsFor(float viewWidth, float viewHeight, const renderManager& manager, float uiScale,
                       rulerBands& bands) const;
    void refreshRegion(int index);
    std::pair<b2Vec2, b2Vec2> boundsOf(const std::vector<int>& indices) const;

    std::vector<int> selected;
    std::vector<triPacketData>* packets;
    groupBoxRenderComponent* box;
    bool banding = false;
    b2Vec2 bandStart{0.0f, 0.0f};
    b2Vec2 bandEnd{0.0f, 0.0f};
};

// Scales every region of the rig by the factors about the mean of their box centres and
// refills their meshes; the extra mesh (the canvas's highlight) is refilled from the packet at
// index when both are given.
void refreshAfterGlobalScale(const b2Vec2& factors, std::vector<triPacketData>& packets, int index,
                             renderGeneralTrianglesEntity* extraRender);

} // namespace AppSideUtil
