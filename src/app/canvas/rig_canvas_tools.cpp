// The rig canvas's attachment tools, which take the mouse while active (the clip's anchor
// point, vertex attachments, a point embedded in a posed triangle), and the particle cache
// load run inside a drawn frame.

#include "app/canvas/rig_render_view.h"

#include "render/basic_game.h"
#include "render/components/marker_draws.h"
#include "state/drovane_side_files.h"
#include "state/drovane_utilities.h"

void RigRenderView::createAnchorPointDraw()
{
    anchor_point_draw = new anchorPointDraw("AnchorPointDraw", basic_game.get());
    anchor_point_draw->setActive(false);
    basic_game->addToUi(anchor_point_draw);
}

void RigRenderView::setAnchorPointActive(bool on)
{
    runHoldingDrawLock([&] {
        anchor_point_active = on;
        if (!anchor_point_draw) return;
        anchor_point_draw->setActive(on);
        anchor_point_draw->setAnchorName(DrovaneUtilities::getActiveClipName());
    });
}

void RigRenderView::showVertAttachDraw(bool on)
{
    runHoldingDrawLock([&] {
        vert_attach_active = on;
        if (vert_attach_draw) {
            vert_attach_draw->markedForRemoval = true;
            vert_attach_draw = nullptr;
        }
        if (!on) return;
        vert_attach_draw = new vertAttachDraw("VertAttachDraw", basic_game.get());
        vert_attach_draw->setShown(true);
        basic_game->addToUi(vert_attach_draw);
    });
}

void RigRenderView::showBaryCentricDraw(bool on, const std::function<void(int, const glm::vec3&)>& callback,
                                        const std::pair<int, glm::vec3>& embedData)
{
    runHoldingDrawLock([&] {
        bary_centric_active = on;
        if (bary_centric_draw) {
            bary_centric_draw->markedForRemoval = true;
            bary_centric_draw = nullptr;
        }
        if (!on) return;
        bary_centric_draw = new baryCentricTriDraw("BaryCentricDraw", basic_game.get());
        bary_centric_draw->embedded = {embedData.first, embedData.second.x, embedData.second.y, embedData.second.z};
        bary_centric_draw->callback = callback;
        bary_centric_draw->refreshMarker();
        bary_centric_draw->setShown(true);
        basic_game->addToUi(bary_centric_draw);
    });
}

bool RigRenderView::mouseDownActiveTool(const b2Vec2& point, uint32_t modifiers)
{
    if (anchor_point_active && anchor_point_draw) {
        anchor_point_draw->setAnchorPoint(point);
        return true;
    }
    if (vert_attach_active && vert_attach_draw) {
        vert_attach_draw->press(point, modifiers & kOptionKeyMask);
        return true;
    }
    if (bary_centric_active && bary_centric_draw) {
        bary_centric_draw->press(point);
        return true;
    }
    return false;
}

bool RigRenderView::mouseDraggedActiveTool(const b2Vec2& point)
{
    if (anchor_point_active && anchor_point_draw) {
        anchor_point_draw->setAnchorPoint(point);
        return true;
    }
    return vert_attach_active || bary_centric_active;
}

void RigRenderView::processParticlesCacheLoad()
{
    if (!load_particles_cache) return;
    // Inside a drawn frame: the solvers' draw data needs this canvas's context.
    DrovaneUtilities::loadParticlesCache();
    load_particles_cache = false;
}
