/*
 * Keeps a list of selected region indices into a packet vector owned elsewhere, and moves, turns
 * and scales those regions as one group. Edits go through refreshRegion, which recomputes a
 * package's points, refills its mesh and updates its box, so the data, the drawing and the
 * selection boxes stay in step. Indices enter the selection through addSelected, either from the
 * caller or from a rubber band that runs begin, drag, end. The rulers are laid out by one shared
 * routine, so what is drawn and what is hit cannot drift apart. The packet vector may shrink while
 * indices are held, so the loops over the selection skip those past its end.
 */
#include "app/canvas/rig_build/rig_regions_controller.h"

#include "foundation/vector_util.h"
#include "model/mesh_tri_package.h"
#include "render/components/group_box_render_component.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/vg/nanovg.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace AppSideUtil {

namespace {

b2Vec2 toB2(const glm::vec2& v)
{
    return b2Vec2(v.x, v.y);
}

glm::vec2 toGlm(const b2Vec2& v)
{
    return glm::vec2(v.x, v.y);
}

// A fraction of the margin between the box and the outer edge of a ruler, not a size in pixels.
// The remaining 0.3 is the gap between ruler and box.
constexpr float kRulerThickness = 0.7f;

} // namespace

// Both pointers are kept and neither is deleted here, so they must outlive the controller. The
// packet pointer is used without a null check; the box pointer is tested before use.
rigRegionsController::rigRegionsController(std::vector<triPacketData>* packets, groupBoxRenderComponent* box)
    : packets(packets), box(box)
{
}

void rigRegionsController::addSelected(int index)
{
    if (index < 0 || index >= int(packets->size())) return;
    // An index must appear once at most: a duplicate would make translateSelected apply its delta
    // twice to the same region.
    if (std::find(selected.begin(), selected.end(), index) != selected.end()) return;
    selected.push_back(index);
    if (box) {
        const auto& bounds = (*packets)[std::size_t(index)].package->getBoundingBox();
        box->addGroup(index, toB2(bounds.first), toB2(bounds.second));
    }
}

void rigRegionsController::removeSelected(int index)
{
    const auto found = std::find(selected.begin(), selected.end(), index);
    if (found == selected.end()) return;
    selected.erase(found);
    // Groups are keyed by region index, not by position in the selection, so erasing from the
    // middle needs no renumbering of the others.
    if (box) box->removeGroup(index);
}

void rigRegionsController::clearSelected()
{
    selected.clear();
    if (box) box->clearGroups();
}

void rigRegionsController::updateBoxes()
{
    if (!box) return;
    for (int index : selected) {
        // Testing the upper bound is enough here, because addSelected lets no negative index in.
        if (index >= int(packets->size())) continue;
        const auto& bounds = (*packets)[std::size_t(index)].package->getBoundingBox();
        box->setGroupBox(index, toB2(bounds.first), toB2(bounds.second));
    }
}

int rigRegionsController::pick(const b2Vec2& point)
{
    // With no box component nothing can be hit, so the pick counts as a miss and empties the
    // selection.
    const int hit = box ? box->hitTestGroups(point) : -1;
    if (hit < 0) clearSelected();
    return hit;
}

void rigRegionsController::beginBoxSelect(const b2Vec2& point)
{
    banding = true;
    // Both corners start at the press point, so a release without a drag measures a band of zero
    // size and not one left from the previous selection.
    bandStart = bandEnd = point;
    if (box) box->beginBand(point);
}

void rigRegionsController::dragBoxSelect(const b2Vec2& point)
{
    if (!banding) return;
    bandEnd = point;
    if (box) box->dragBand(point);
}

bool rigRegionsController::endBoxSelect()
{
    if (!banding) return false;
    // The flag falls before the regions are tested, so a second call without a new begin returns
    // false and changes nothing.
    banding = false;
    if (box) box->endBand();
    // The drag may run in any direction, so the corners are sorted per axis: from (5, 1) to (2, 4)
    // gives low (2, 1) and high (5, 4).
    const glm::vec2 low(std::min(bandStart.x, bandEnd.x), std::min(bandStart.y, bandEnd.y));
    const glm::vec2 high(std::max(bandStart.x, bandEnd.x), std::max(bandStart.y, bandEnd.y));
    for (int i = 0; i < int(packets->size()); ++i) {
        const auto& bounds = (*packets)[std::size_t(i)].package->getBoundingBox();
        // Regions are added to the existing selection, which is not cleared first; those already
        // in it are ignored by addSelected. The result is true even when no region joined.
        if (VectorUtil::boxInsideBox(bounds.first, bounds.second, low, high)) addSelected(i);
    }
    return true;
}

std::pair<b2Vec2, b2Vec2> rigRegionsController::boundsOf(const std::vector<int>& indices) const
{
    // The box starts inside out so that the first region replaces both corners. The negated max is
    // needed because the float min() is the smallest positive value, not the lowest one.
    glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    bool any = false;
    for (int index : indices) {
        if (index < 0 || index >= int(packets->size())) continue;
        const auto& bounds = (*packets)[std::size_t(index)].package->getBoundingBox();
        low = glm::min(low, bounds.first);
        high = glm::max(high, bounds.second);
        any = true;
    }
    // Without this the inverted starting corners would be returned for an empty or wholly stale
    // list, and callers would compute huge pivots from them.
    if (!any) return {b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    return {toB2(low), toB2(high)};
}

std::pair<b2Vec2, b2Vec2> rigRegionsController::getAllBounds() const
{
    std::vector<int> all(packets->size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return boundsOf(all);
}

std::pair<b2Vec2, b2Vec2> rigRegionsController::getSelectedBounds() const
{
    return boundsOf(selected);
}

b2Vec2 rigRegionsController::getSelectedCentre() const
{
    // This averages translations and ignores the regions' sizes, so it can differ from the box
    // centre that rotateSelected and scaleRegions use as pivot.
    glm::vec2 sum(0.0f);
    int count = 0;
    for (int index : selected) {
        if (index >= int(packets->size())) continue;
        sum += (*packets)[std::size_t(index)].package->getTranslate();
        ++count;
    }
    return count ? toB2(sum / float(count)) : b2Vec2(0.0f, 0.0f);
}

void rigRegionsController::refreshRegion(int index)
{
    // The index is not checked here: callers test it against the packet count first.
    triPacketData& packet = (*packets)[std::size_t(index)];
    // The points are recomputed before the mesh and the box are read from the package; the other
    // way round both could show the state before the edit.
    packet.package->computeFinalPts();
    fillMeshFromPackage(*packet.render, *packet.package);
    if (box) {
        const auto& bounds = packet.package->getBoundingBox();
        box->setGroupBox(index, toB2(bounds.first), toB2(bounds.second));
    }
}

void rigRegionsController::translateSelected(const b2Vec2& delta)
{
    for (int index : selected) {
        if (index >= int(packets->size())) continue;
        meshTriPackage& package = *(*packets)[std::size_t(index)].package;
        package.setTranslate(package.getTranslate() + toGlm(delta));
        refreshRegion(index);
    }
}

void rigRegionsController::rotateSelected(float direction, float step)
{
    // The pivot is fixed once, before the loop. Each refreshRegion changes a region's bounds, so a
    // pivot taken inside the loop would wander and pull the group apart.
    const auto [low, high] = getSelectedBounds();
    const glm::vec2 pivot = 0.5f * (toGlm(low) + toGlm(high));
    const float angle = direction < 0.0f ? -step : step;
    for (int index : selected) {
        if (index >= int(packets->size())) continue;
        // The translation orbits the pivot while the region's own angle grows by the same amount,
        // so the group turns as one rigid piece.
        meshTriPackage& package = *(*packets)[std::size_t(index)].package;
        package.setTranslate(pivot + VectorUtil::rotateVec2(package.getTranslate() - pivot, angle));
        package.setAngle(package.getAngle() + angle);
        refreshRegion(index);
    }
}

void rigRegionsController::scaleRegions(bool absolute, int axis, bool allRegions, float direction, float step,
                                        float target)
{
    if (absolute && target <= 0.0f) return;
    // A copy, so that the allRegions case can replace the list without touching the user's
    // selection.
    std::vector<int> indices = selected;
    if (allRegions) {
        indices.resize(packets->size());
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = int(i);
    }
    // A direction of 0 counts as growing. Steps up and down do not cancel: with step 0.1 they give
    // 1.1 * 0.9 = 0.99 of the starting size.
    float factor = direction >= 0.0f ? 1.0f + step : 1.0f - step;
    const auto [low, high] = allRegions ? getAllBounds() : getSelectedBounds();
    const glm::vec2 pivot = 0.5f * (toGlm(low) + toGlm(high));
    if (absolute && (axis == 0 || axis == 1)) {
        const float extent = axis == 0 ? high.x - low.x : high.y - low.y;
        // A box without that extent has no size to scale to.
        if (extent <= 0.0f) return;
        // One factor serves both axes, so proportions are kept. A box 4 wide with target 6 gives
        // 1.5, and a region 2 from the pivot ends 3 from it.
        factor = target / extent;
    }
    for (int index : indices) {
        if (index < 0 || index >= int(packets->size())) continue;
        meshTriPackage& package = *(*packets)[std::size_t(index)].package;
        package.setScale(package.getScaleX() * factor, package.getScaleY() * factor);
        package.setTranslate(pivot + (package.getTranslate() - pivot) * factor);
        refreshRegion(index);
    }
}

bool rigRegionsController::rulerBandsFor(float viewWidth, float viewHeight, const renderManager& manager,
                                         float uiScale, rulerBands& bands) const
{
    if (packets->empty()) return false;
    const auto [low, high] = getAllBounds();
    const b2Vec2 screenLow = manager.worldToScreen(low, viewWidth, viewHeight);
    const b2Vec2 screenHigh = manager.worldToScreen(high, viewWidth, viewHeight);
    // With uiScale 1 the margin is 80 pixels and the thickness 56, so the width ruler runs from 80
    // to 24 pixels above the box and the height ruler likewise to its left.
    const float margin = 80.0f * uiScale;
    const float left = screenLow.x, right = screenHigh.x;
    // Screen y is flipped to count from the top, so the box's high y becomes its top edge.
    const float top = viewHeight - screenHigh.y, bottom = viewHeight - screenLow.y;
    const float thickness = kRulerThickness * margin;
    const float width[4] = {left, top - margin, right - left, thickness};
    const float height[4] = {left - margin, top, thickness, bottom - top};
    std::copy(width, width + 4, bands.width);
    std::copy(height, height + 4, bands.height);
    return true;
}

int rigRegionsController::hitRuler(float viewWidth, float viewHeight, const renderManager& manager,
                                   const b2Vec2& mouse, float uiScale) const
{
    rulerBands bands;
    if (!rulerBandsFor(viewWidth, viewHeight, manager, uiScale, bands)) return kNoRuler;
    // The edges count as inside. The mouse must be in the bands' own space, view pixels with y
    // from the top.
    const auto inside = [&](const float* band) {
        return mouse.x >= band[0] && mouse.x <= band[0] + band[2] && mouse.y >= band[1] &&
               mouse.y <= band[1] + band[3];
    };
    if (inside(bands.height)) return kHeightRuler;
    if (inside(bands.width)) return kWidthRuler;
    return kNoRuler;
}

void rigRegionsController::drawRulers(NVGcontext* ctx, float viewWidth, float viewHeight,
                                      const renderManager& manager, const b2Vec2& mouse, float uiScale) const
{
    rulerBands bands;
    // Leaving before nvgBeginFrame keeps the begin and end calls paired.
    if (!ctx || !rulerBandsFor(viewWidth, viewHeight, manager, uiScale, bands)) return;
    const int hit = hitRuler(viewWidth, viewHeight, manager, mouse, uiScale);
    const auto [low, high] = getAllBounds();
    nvgBeginFrame(ctx, viewWidth, viewHeight, viewWidth / viewHeight);
    // Text settings are made after the frame begins, because NanoVG resets its drawing state
    // there.
    nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFontFace(ctx, "bold");
    nvgFontSize(ctx, 20.0f * uiScale);
    for (int ruler = 0; ruler < 2; ++ruler) {
        const bool horizontal = ruler == 0;
        const float* band = horizontal ? bands.width : bands.height;
        const bool lit = hit == (horizontal ? kWidthRuler : kHeightRuler);
        nvgBeginPath(ctx);
        nvgRect(ctx, band[0], band[1], band[2], band[3]);
        nvgFillColor(ctx, lit ? nvgRGBA(60, 60, 10, 100) : nvgRGBA(30, 30, 30, 100));
        nvgFill(ctx);

        const float across = horizontal ? band[3] : band[2];
        const float along = horizontal ? band[2] : band[3];
        nvgFillColor(ctx, nvgRGBA(120, 120, 120, 150));
        for (int i = 0; i <= 10; ++i) {
            // Eleven ticks split the ruler into tenths, with long ones at the start, middle and
            // end. They grow from the edge nearest the box: 39.2 or 16.8 pixels on a 56 pixel
            // band.
            const float length = (i % 5 == 0 ? 0.7f : 0.3f) * across;
            const float at = along * float(i) / 10.0f;
            nvgBeginPath(ctx);
            if (horizontal)
                nvgRect(ctx, band[0] + at, band[1] + band[3] - length, 2.0f * uiScale, length);
            else
                nvgRect(ctx, band[0] + band[2] - length, band[1] + at, length, 2.0f * uiScale);
            nvgFill(ctx);
        }
        const float worldSize = horizontal ? high.x - low.x : high.y - low.y;
        nvgFillColor(ctx, nvgRGBA(255, 255, 155, 255));
        for (int c = 0; c <= 2; ++c) {
            char label[32] = "0";
            // Labels give world units, not pixels: a box 3.5 wide reads 0, 1.75 and 3.50. On the
            // height ruler the count runs downward from the top.
            if (c > 0) std::snprintf(label, sizeof(label), "%.2f", double(float(c) * 0.5f * worldSize));
            const float at = along * float(c) * 0.5f;
            if (horizontal)
                nvgText(ctx, band[0] + at, band[1] + 0.5f * band[3], label, nullptr);
            else
                nvgText(ctx, band[0] + 0.5f * band[2], band[1] + at, label, nullptr);
        }
    }
    nvgEndFrame(ctx);
}

void refreshAfterGlobalScale(const b2Vec2& factors, std::vector<triPacketData>& packets, int index,
                             renderGeneralTrianglesEntity* extraRender)
{
    std::vector<meshTriPackage*> packages;
    for (const triPacketData& packet : packets)
        packages.push_back(packet.package);
    // The packages are scaled in one call because the pivot depends on all of them; the meshes are
    // refilled only afterwards, from the final state.
    meshTriPackage::scaleGroup(toGlm(factors), packages);
    for (triPacketData& packet : packets)
        fillMeshFromPackage(*packet.render, *packet.package);
    if (index >= 0 && index < int(packets.size()) && extraRender)
        fillMeshFromPackage(*extraRender, *packets[std::size_t(index)].package);
}

} // namespace AppSideUtil
