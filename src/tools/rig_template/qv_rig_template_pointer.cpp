// The rig template tool's pointer: the tabs, panning and zooming, part boxes, bone picking and
// box selection in Export, bone ends and the bone sizer in Import.

#include "tools/rig_template/qv_rig_template_module.h"

#include "model/mesh_bone.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_bone_template.h"
#include "render/components/bone_render_component.h"
#include "render/components/rig_bone_sizer.h"
#include "state/engine_state.h"
#include "widgets/button.h"

#include <algorithm>
#include <cmath>

namespace engine_state = tvk::engine_state;

namespace {

// Half the size of a tab's box, less the 2 × 2 square around the pointer.
constexpr float kTabHalfWidth = 74.0f;
constexpr float kTabHalfHeight = 39.0f;
constexpr float kZoomIn = 1.1f;
constexpr float kZoomOut = 0.9f;

// The tab position is the centre of its box and the edges are excluded: with the centre at x = 80,
// whole points from 7 to 153 hit.
bool onTab(const glm::vec2& point, const glm::vec2& tab)
{
    return std::abs(point.x - tab.x) < kTabHalfWidth && std::abs(point.y - tab.y) < kTabHalfHeight;
}

b2Vec2 toB2(const glm::vec2& v)
{
    return b2Vec2(v.x, v.y);
}

} // namespace

// While the view has no size yet the point comes back unchanged, since there is nothing to scale
// it by.
glm::vec2 QVRigTemplateModule::viewToWorld(const glm::vec2& point) const
{
    if (viewWidth <= 0 || viewHeight <= 0) return point;
    return uiPointToWorld(point, float(viewWidth), float(viewHeight));
}

// Returns true for any press on a tab, even the one already shown, so that the press never goes on
// to the parts or bones. Switching sets only flags here; the rebuilding itself is left for later.
bool QVRigTemplateModule::clickTabs(const glm::vec2& point)
{
    if (onTab(point, importTabPos)) {
        if (mode != kImportMode) {
            mode = kImportMode;
            rebuildTemplates = true;
        }
        return true;
    }
    if (!onTab(point, exportTabPos)) return false;
    if (mode != kExportMode) {
        mode = kExportMode;
        meshBoneComposition* rig = engine_state::getGlobalBoneComposition();
        meshBone* root = rig ? rig->getRootBone() : nullptr;
        // The rig may have changed while Import was shown. With the same root only the bone
        // drawing is redone; a new root needs the templates rebuilt as well.
        if (root == rigRoot) {
            rebuildBones = true;
        } else {
            rigRoot = root;
            rebuildTemplates = true;
        }
    }
    return true;
}

// Tabs are tested before the button is looked at, so a right press on a tab switches modes instead
// of starting a pan.
void QVRigTemplateModule::mouseDown(const glm::vec2& point, bool rightButton)
{
    if (clickTabs(point)) return;
    if (rightButton) {
        panning = true;
        panLast = point;
        return;
    }
    if (mode == kExportMode)
        mouseDownExportMode(point);
    else
        mouseDownImportMode(point);
}

// Part boxes come before bones: a press on an unselected part selects it, and a press on the
// selected one opens the rename window. Parts are matched by name, not by address.
void QVRigTemplateModule::mouseDownExportMode(const glm::vec2& point)
{
    auto hit = std::find_if(exportParts.begin(), exportParts.end(),
                            [&](const QVRigTemplatePartNode& part) { return part.contains(point); });
    const QVRigTemplatePartNode* selected = selectedPart();
    if (selected && hit != exportParts.end() && hit->name == selected->name) {
        openInputStringWindow("Rename:", selected->name, [this] { renamePart(); });
        return;
    }
    if (hit != exportParts.end()) {
        selectParts(hit->name);
        return;
    }

    const b2Vec2 world = toB2(viewToWorld(point));
    // Without Control, bones away from the pointer are deselected and the first visible one under
    // it is toggled; with Control, each visible bone under it is toggled and the others keep their
    // state.
    bool firstHit = true;
    for (boneRenderComponent* render : boneRenders) {
        if (!render->isVisible()) continue;
        const bool under = render->hitTest(world);
        if (additiveSelect) {
            if (under) render->setSelected(!render->getSelected());
        } else if (!under) {
            render->setSelected(false);
        } else if (firstHit) {
            render->setSelected(!render->getSelected());
            firstHit = false;
        }
    }

    const auto n = std::count_if(boneRenders.begin(), boneRenders.end(), [](const boneRenderComponent* render) {
        return render->isVisible() && render->getSelected();
    });
    assignBonesButton->setEnabled(n >= 1 && !exportParts.empty());
    const QVRigTemplatePartNode* part = selectedPart();
    removeBonesButton->setEnabled(part && exportTemplate && !exportTemplate->getPartBones(part->name).empty());
    // A selection box starts only if the press leaves no visible bone selected. A Control press on
    // empty space with bones still selected therefore starts none.
    if (n == 0) {
        boxSelecting = true;
        boxStart = boxEnd = point;
    }
}

// Tries, in this order, part boxes, the ends of selected bones, whole bones and the sizer's
// corners. Only a selected bone offers its ends, so one press picks the bone and a later one grabs
// an end.
void QVRigTemplateModule::mouseDownImportMode(const glm::vec2& point)
{
    const glm::vec2 world = viewToWorld(point);
    auto hit = std::find_if(importParts.begin(), importParts.end(),
                            [&](const QVRigTemplatePartNode& part) { return part.contains(point); });
    if (hit != importParts.end()) {
        selectParts(hit->name);
        refreshRegionList();
        highlightPartBones();
        return;
    }
    dragAnchor = world;
    sizerDragging = true;

    int handle = -1;
    boneRenderComponent* candidate = nullptr;
    for (boneRenderComponent* render : boneRenders) {
        if (render->getSelected()) {
            handle = render->hitTestHandles(toB2(world));
            render->setSelectedHandle(handle);
        }
        // Where bones overlap, the last one hit in the list is picked, and a grabbed end rules out
        // picking.
        if (handle < 0 && render->hitTest(toB2(world))) candidate = render;
    }
    if (candidate && handle < 0) {
        for (boneRenderComponent* render : boneRenders)
            render->setSelected(render == candidate);
        return;
    }
    boneSizer->hitTestCorners(toB2(world));
}

void QVRigTemplateModule::mouseDrag(const glm::vec2& point)
{
    if (panning) {
        // Both points are converted with the current camera. A world point stored from the
        // previous event would be out of date once the camera had moved.
        panCamera(toB2(viewToWorld(panLast) - viewToWorld(point)));
        panLast = point;
        return;
    }
    if (mode == kExportMode) {
        if (boxSelecting) boxEnd = point;
        return;
    }
    const glm::vec2 world = viewToWorld(point);
    const glm::vec4 restPoint(world.x, world.y, 0.0f, 1.0f);
    bool movedEnd = false;
    for (boneRenderComponent* render : boneRenders) {
        // Handle 1 is the bone's end, 0 its start and -1 neither. A moved end takes precedence
        // over the sizer.
        if (render->getSelectedHandle() == 1) {
            render->getBone()->setRestEndPt(restPoint);
            movedEnd = true;
        } else if (render->getSelectedHandle() == 0) {
            render->getBone()->setRestStartPt(restPoint);
            movedEnd = true;
        }
    }
    if (movedEnd) return;
    // The sizer gets the movement since the last event, not since the press, so the anchor follows
    // the pointer.
    const glm::vec2 delta = world - dragAnchor;
    dragAnchor = world;
    if (sizerDragging && boneSizer->getSelectedCorner() >= 0)
        boneSizer->dragCorner(boneSizer->getSelectedCorner(), toB2(delta));
}

void QVRigTemplateModule::mouseUp(const glm::vec2&)
{
    panning = false;
    if (mode == kExportMode) {
        if (boxSelecting) boxSelectBones();
        boxSelecting = false;
        return;
    }
    // Letting go of the ends and the corner here keeps the next drag from moving what this one
    // held.
    for (boneRenderComponent* render : boneRenders)
        render->setSelectedHandle(-1);
    boneSizer->clearSelectedCorner();
    sizerDragging = false;
}

// Adds to the selection the visible bones lying strictly inside the box and deselects none. Taking
// minima and maxima lets the box be dragged in any direction. A bone from (1,1) to (3,2) is missed
// by a box from (0,0) to (4,2), because its upper y lies on the edge.
void QVRigTemplateModule::boxSelectBones()
{
    const glm::vec2 a = viewToWorld(boxStart), b = viewToWorld(boxEnd);
    const glm::vec2 low = glm::min(a, b), high = glm::max(a, b);
    bool any = false;
    for (boneRenderComponent* render : boneRenders) {
        if (!render->isVisible()) continue;
        const glm::vec2 s(render->getBone()->getWorldRestStartPt()), e(render->getBone()->getWorldRestEndPt());
        const glm::vec2 boneLow = glm::min(s, e), boneHigh = glm::max(s, e);
        if (boneLow.x > low.x && boneLow.y > low.y && boneHigh.x < high.x && boneHigh.y < high.y) {
            render->setSelected(true);
            any = true;
        }
    }
    if (any && !exportParts.empty()) assignBonesButton->setEnabled(true);
}

// A delta of zero leaves the zoom alone.
void QVRigTemplateModule::scrollZoom(int delta)
{
    if (delta > 0)
        zoom(kZoomIn);
    else if (delta < 0)
        zoom(kZoomOut);
}
