// The rig canvas's text overlays, its tools, which take the mouse while active (the guide
// canvas's free-hand strokes, the clip's anchor point, vertex attachments, a point embedded in a
// posed triangle), and the particle cache load run inside a drawn frame.

#include "app/canvas/rig_render_view.h"

#include "document/engine_values.h"
#include "render/basic_game.h"
#include "render/components/descrip_text_render_component.h"
#include "render/components/marker_draws.h"
#include "render/guide_canvas_target.h"
#include "render/render_manager.h"
#include "state/drovane_side_files.h"
#include "state/drovane_utilities.h"
#include "state/invalid_motor_marks.h"
#include "widgets/nano_anim_ui.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <string>

void RigRenderView::createFrameInfoRender()
{
    const auto make = [this](float x, float y, float size, const std::string& text) {
        auto* render = new descripTextRenderComponent(basic_game.get(), b2Vec2(x, y), size);
        render->setText(text);
        basic_game->addToUi(render);
        return render;
    };
    info_renders.frameInfoRender = make(50.0f, 50.0f, 0.8f, "");
    info_renders.modeInfoRender = make(50.0f, 20.0f, 0.6f, "Bone Mode");
    info_renders.curvePoseInfoRender = make(50.0f, 20.0f, 0.45f, "Shift + Drag to Curve Pose");
    info_renders.logInfoRender = make(50.0f, 20.0f, 0.45f, "");
    info_renders.logInfoRender->setAlpha(0.0f);
    info_renders.invalidBoneMotorsInfoRender =
        make(50.0f, 20.0f, 0.45f, "WARNING Run Fix Invalid Bone Motors in Animate Menu");
    info_renders.invalidBoneMotorsInfoRender->setVisible(false);
}

void RigRenderView::updateFrameInfoRender()
{
    frameAnimInfoRenders& renders = info_renders;
    if (!renders.frameInfoRender) return;
    const float w = float(width()), h = float(height());
    for (descripTextRenderComponent* render :
         {renders.frameInfoRender, renders.modeInfoRender, renders.curvePoseInfoRender, renders.logInfoRender,
          renders.invalidBoneMotorsInfoRender})
        render->setViewSize(w, h);
    renders.frameInfoRender->setText("Frame " + std::to_string(DrovaneUtilities::getCurrentTime()));
    renders.frameInfoRender->setVisible(frame_info_shown);
    // "Bone Mode" until a mode or message gives the caption.
    if (!mode_caption.empty()) renders.modeInfoRender->setText(mode_caption);
    renders.modeInfoRender->setVisible(frame_info_shown);
    renders.curvePoseInfoRender->setVisible(frame_info_shown && rig_mode == rigModes::kBones && can_pose_curve &&
                                            !recorder.isRecording());
    renders.curvePoseInfoRender->setPosition(b2Vec2(w - 200.0f, 20.0f));
    renders.logInfoRender->setPosition(b2Vec2(10.0f, h - 25.0f));
    renders.logInfoRender->setAlpha(std::max(0.0f, renders.logInfoRender->getAlpha() - 0.01f));
    // Kept out of recorded frames like the other read-outs.
    renders.invalidBoneMotorsInfoRender->setVisible(frame_info_shown &&
                                                    !AppSideUtil::getInvalidMotorBoneIds().empty());
    renders.invalidBoneMotorsInfoRender->setPosition(b2Vec2(w - 420.0f, h - 25.0f));
}

void RigRenderView::showFrameInfoRender(bool show)
{
    frame_info_shown = show;
    // At once, not from the next update: a recording's first frame must not show them.
    if (!info_renders.frameInfoRender) return;
    info_renders.frameInfoRender->setVisible(show);
    info_renders.modeInfoRender->setVisible(show);
    if (!show) {
        info_renders.curvePoseInfoRender->setVisible(false);
        info_renders.invalidBoneMotorsInfoRender->setVisible(false);
    }
}

void RigRenderView::showLogMessage(const std::string& message)
{
    runHoldingDrawLock([&] {
        if (!info_renders.logInfoRender) return;
        info_renders.logInfoRender->setText(message);
        info_renders.logInfoRender->setAlpha(1.0f);
    });
}

void RigRenderView::createGuideCanvas()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(width(), height());
    guide_canvas =
        std::make_unique<GuideCanvas>(size.width(), size.height(), std::make_unique<guideCanvasTarget>());
    DrovaneUtilities::setGuideCanvas(guide_canvas.get());
}

void RigRenderView::setGuideCanvasActive(bool on)
{
    runHoldingDrawLock([&] {
        guide_canvas_active = on;
        guide_canvas_drawing = false;
    });
}

void RigRenderView::updateGuideCanvas()
{
    if (!guide_canvas_active || !guide_canvas) return;
    render_manager->applyViewport();
    guide_canvas->draw(programs.plain, nvg_context, DrovaneUtilities::getCurrentTime(), width(), height());
}

bool RigRenderView::mouseDownGuideCanvas(const b2Vec2& viewPoint)
{
    if (!guide_canvas_active || !guide_canvas) return false;
    // The strokes are kept from the top-left corner, as they are drawn.
    guide_canvas->addStrokePoint(viewPoint.x, float(height()) - viewPoint.y, DrovaneUtilities::getCurrentTime(),
                                 true);
    guide_canvas_drawing = true;
    return true;
}

bool RigRenderView::mouseDraggedGuideCanvas(const b2Vec2& viewPoint)
{
    if (!guide_canvas_active || !guide_canvas) return false;
    if (guide_canvas_drawing)
        guide_canvas->addStrokePoint(viewPoint.x, float(height()) - viewPoint.y, DrovaneUtilities::getCurrentTime(),
                                     false);
    return true;
}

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
    // Inside a drawn frame: the solvers' draw data needs this canvas's context. The character
    // then draws the solvers' particles with its regions.
    DrovaneUtilities::loadParticlesCache();
    DrovaneUtilities::refreshParticleEmbedPositions();
    load_particles_cache = false;
}
