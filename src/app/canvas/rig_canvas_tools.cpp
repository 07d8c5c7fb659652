// The rig canvas's tools, which take the mouse while active (the guide
// canvas's free-hand strokes, the clip's anchor point, vertex attachments, a point embedded in a
// posed triangle), and the particle cache load run inside a drawn frame.

#include "app/canvas/rig_render_view.h"

#include "app/canvas/panels/nano_anim_ui.h"
#include "document/engine_values.h"
#include "render/basic_game.h"
#include "render/components/marker_draws.h"
#include "render/guide_canvas_target.h"
#include "render/render_manager.h"
#include "state/engine_state_side_files.h"
#include "state/engine_state.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <string>

void RigRenderView::updateFrameInfoRender()
{
    // The curve-posing hint needs all three: bones mode, curve posing allowed, and no recording
    // under way.
    info_overlays.update(float(width()), float(height()), tvk::engine_state::getCurrentTime(),
                         rig_mode == rigModes::kBones && can_pose_curve && !recorder.isRecording());
}

void RigRenderView::showLogMessage(const std::string& message)
{
    runHoldingDrawLock([&] { info_overlays.showLogMessage(message); });
    // Asked for once the lock is released. The overlay's text appears and fades only as frames are
    // drawn, so an idle canvas needs this one to show the message.
    requestFrame();
}

void RigRenderView::createGuideCanvas()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Sized for the whole primary screen rather than for the view; the view's own size serves only
    // when there is no screen.
    const QSize size = screen ? screen->size() : QSize(width(), height());
    guide_canvas =
        std::make_unique<GuideCanvas>(size.width(), size.height(), std::make_unique<guideCanvasTarget>());
    // The engine state gets a plain pointer while this view stays the owner. Making a new guide
    // canvas frees the one before, so the pointer has to be handed over again each time.
    tvk::engine_state::setGuideCanvas(guide_canvas.get());
}

void RigRenderView::setGuideCanvasActive(bool on)
{
    runHoldingDrawLock([&] {
        guide_canvas_active = on;
        // Switching either way ends a stroke in progress, so drags add no points until the next
        // press.
        guide_canvas_drawing = false;
    });
}

void RigRenderView::updateGuideCanvas()
{
    if (!guide_canvas_active || !guide_canvas) return;
    render_manager->applyViewport();
    guide_canvas->draw(programs.plain, nvg_context, tvk::engine_state::getCurrentTime(), width(), height());
}

bool RigRenderView::guideCanvasGesture(gesturePhase phase, const b2Vec2& viewPoint)
{
    // Handled before the other tests, so a stroke ends even if the guide canvas was switched off
    // during the drag.
    if (phase == gesturePhase::release) {
        guide_canvas_drawing = false;
        return guide_canvas_active;
    }
    if (!guide_canvas_active || !guide_canvas) return false;
    // The strokes are kept from the top-left corner, as they are drawn.
    const bool press = phase == gesturePhase::press;
    // A drag with no press before it is still taken from the other tools but adds no point. The y
    // is flipped: in a view 600 high, a point at y 20 is stored at 580.
    if (press || guide_canvas_drawing)
        guide_canvas->addStrokePoint(viewPoint.x, float(height()) - viewPoint.y,
                                     tvk::engine_state::getCurrentTime(), press);
    if (press) guide_canvas_drawing = true;
    return true;
}

void RigRenderView::createAnchorPointDraw()
{
    // The scene's ui group draws it and this view keeps a plain pointer for the gestures. It stays
    // inactive until setAnchorPointActive turns it on.
    anchor_point_draw = new anchorPointDraw("AnchorPointDraw", basic_game.get());
    anchor_point_draw->setActive(false);
    basic_game->addToUi(anchor_point_draw);
}

void RigRenderView::setAnchorPointActive(bool on)
{
    runHoldingDrawLock([&] {
        // The flag is set even without a draw, because toolGesture goes by it when it claims
        // releases.
        anchor_point_active = on;
        if (!anchor_point_draw) return;
        anchor_point_draw->setActive(on);
        anchor_point_draw->setAnchorName(tvk::engine_state::getActiveClipName());
    });
}

void RigRenderView::showVertAttachDraw(bool on)
{
    runHoldingDrawLock([&] {
        vert_attach_active = on;
        if (vert_attach_draw) {
            // The scene is left to remove the old draw, and the pointer is cleared at once so no
            // further press reaches it. This also runs when switching on, so showing the tool
            // twice leaves one live draw, not two.
            vert_attach_draw->markedForRemoval = true;
            vert_attach_draw = nullptr;
        }
        // The panels may be absent, when the widget layer was not made; the draw in the scene
        // works without them.
        if (const std::shared_ptr<NanoAnimUI> panels = getSkinSwapUI()) panels->showVertAttachWindow(on);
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
        // Replaced in the same way as the vertex attachment draw: marked for removal, forgotten
        // here, and made anew only when switching on.
        if (bary_centric_draw) {
            bary_centric_draw->markedForRemoval = true;
            bary_centric_draw = nullptr;
        }
        if (!on) return;
        bary_centric_draw = new baryCentricTriDraw("BaryCentricDraw", basic_game.get());
        // The embedded point and the callback are in place before the marker is refreshed and
        // before the draw joins the scene.
        bary_centric_draw->embedded = {embedData.first, embedData.second.x, embedData.second.y, embedData.second.z};
        bary_centric_draw->callback = callback;
        bary_centric_draw->refreshMarker();
        bary_centric_draw->setShown(true);
        basic_game->addToUi(bary_centric_draw);
    });
}

// Offers the gesture to the tools in a fixed order: anchor point, vertex attachment, embedded
// point. The first active tool that has a draw takes the press. True means the gesture is used up
// and must not reach the canvas's own handling.
bool RigRenderView::toolGesture(gesturePhase phase, const b2Vec2& point, uint32_t modifiers)
{
    // An active tool holds the drags and releases even before its draw exists.
    if (phase == gesturePhase::release)
        return anchor_point_active || vert_attach_active || bary_centric_active;
    // Tested before the drag line below, so the anchor point follows drags as well as presses.
    if (anchor_point_active && anchor_point_draw) {
        anchor_point_draw->setAnchorPoint(point);
        return true;
    }
    // These two tools act on the press alone. Their drags are swallowed so that moving the mouse
    // after a press does nothing else on the canvas.
    if (phase == gesturePhase::drag) return vert_attach_active || bary_centric_active;
    if (vert_attach_active && vert_attach_draw) {
        vert_attach_draw->press(point, modifiers & rigCanvasInput::kOptionKeyMask);
        return true;
    }
    if (bary_centric_active && bary_centric_draw) {
        bary_centric_draw->press(point);
        return true;
    }
    return false;
}

void RigRenderView::processParticlesCacheLoad()
{
    if (!load_particles_cache) return;
    // Inside a drawn frame: the solvers' draw data needs this canvas's context. The character
    // then draws the solvers' particles with its regions.
    tvk::engine_state::loadParticlesCache();
    // Runs after the load, so that the positions are worked out from the particles just read.
    tvk::engine_state::refreshParticleEmbedPositions();
    // Clearing the request makes this a single load for each time it is asked for, not one in
    // every drawn frame.
    load_particles_cache = false;
}
