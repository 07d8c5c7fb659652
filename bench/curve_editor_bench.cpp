// One frame of the curve editor at 1600 x 1000 on the vector renderer: 50 curves of 200 keys
// each, every row drawn as the All view draws them (cells, the curve sampled once per pixel,
// handles and key dots, labels), then the frame ruler and the current-frame marker. Timed to
// glFinish on the offscreen GL context the tests use, drawn straight into it (samples 1) and,
// as the editor's view draws, into four samples resolved into it at the end (samples 4).
// Rows come from their kept pictures unless they changed, so a frame is timed as the user
// makes it: nothing changed but the marker (still), one key dragged (drag), or the view
// scrolled so that every row changes (scroll).

#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "render/gl_host.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "support/gl_context.h"
#include "support/test_paths.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFrameWidth = 1600, kFrameHeight = 1000;
constexpr int kMotors = 10, kCurvesPerMotor = 5, kKeys = 200;

// The motors whose curves the editor shows; they own their curves.
std::vector<std::unique_ptr<interpolatorManager>> makeMotors()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::vector<std::unique_ptr<interpolatorManager>> motors;
    for (int m = 0; m < kMotors; ++m) {
        auto motor = std::make_unique<interpolatorManager>();
        for (int c = 0; c < kCurvesPerMotor; ++c) {
            auto* curve = new bezierPathSplineInterpolator(0.0f, value(rng));
            for (int k = 1; k < kKeys; ++k)
                curve->addKey(float(k), value(rng));
            curve->rebuildCurve();
            motor->setInterpolator("curve" + std::to_string(c), curve);
        }
        motors.push_back(std::move(motor));
    }
    return motors;
}

// A framebuffer of four samples with a stencil, as the editor's view asks for.
struct MultisampleTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    explicit MultisampleTarget(int samples)
    {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kFrameWidth, kFrameHeight);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, kFrameWidth,
                                         kFrameHeight);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    ~MultisampleTarget()
    {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
    }
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;
};

enum class Change { still, drag, scroll };

void BM_CurveEditorFrame(benchmark::State& state, Change change)
{
    tvk::test::useBuiltResources();
    tvk::test::OffscreenGLContext gl(kFrameWidth, kFrameHeight);
    const int samples = int(state.range(0));
    std::unique_ptr<MultisampleTarget> multisample;
    if (samples > 1) {
        multisample = std::make_unique<MultisampleTarget>(samples);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            state.SkipWithError("no multisampled framebuffer");
            return;
        }
        tvk::gl::enableMultisample();
    }
    const GLuint target = multisample ? multisample->fbo : gl.framebuffer();
    NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    const InterfaceFonts fonts = registerInterfaceFonts(vg);
    tvk::gl::setHostFramebuffer(target);
    tvk::engine_state::setGlobalTimeRange(0, kKeys - 1);

    std::vector<std::unique_ptr<interpolatorManager>> motors = makeMotors();
    WinSplineControlsModule editor;
    editor.loadFonts(fonts.regular, fonts.bold);
    for (const auto& motor : motors)
        editor.addInterpolateManager(motor.get());
    editor.createEditorViews();
    editor.onViewCombo(WinSplineControlsModule::VIEW_ALL, "");
    // The narrowest cells: about 90 frames of every curve on screen.
    editor.setZoomAndScroll(0.0f, 15.0f);
    int rows = 0;
    for (const auto& row : editor.getPanels())
        rows += row->getCurveMode() ? 1 : 0;
    state.counters["curves"] = double(rows);

    auto* dragged =
        dynamic_cast<bezierPathSplineInterpolator*>(editor.getPanels().front()->getInterpolator());
    float scroll = 0.0f, step = 1.0f;
    auto makeChange = [&] {
        if (change == Change::drag) {
            // Up and down by a pixel's worth, as a key under the mouse.
            glm::vec2& key = dragged->getPoints()[30];
            key.y += step;
            step = -step;
            dragged->rebuildCurve();
        } else if (change == Change::scroll) {
            scroll = scroll == 0.0f ? -1.0f : 0.0f;
            editor.setZoomAndScroll(scroll, 15.0f);
        }
    };

    auto frame = [&] {
        tvk::gl::bindHostFramebuffer();
        tvk::gl::setViewport(0, 0, kFrameWidth, kFrameHeight);
        const float grey = WinSplineKnots::curveEditorGrey;
        tvk::gl::clearColorAndDepth(grey, grey, grey, 1.0f);
        nvgBeginFrame(vg, float(kFrameWidth), float(kFrameHeight), 1.0f);
        editor.drawPanels(vg, float(kFrameWidth), float(kFrameHeight), 1.0f);
        editor.drawFramesUI(vg, float(kFrameWidth), 0.0f, 0.0f);
        editor.drawCurrentFrameMarker(vg, float(kFrameHeight));
        nvgEndFrame(vg);
        if (multisample) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample->fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.framebuffer());
            glBlitFramebuffer(0, 0, kFrameWidth, kFrameHeight, 0, 0, kFrameWidth, kFrameHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glFinish();
    };
    // The first frame builds the glyph atlas and the GL programs.
    frame();
    for (auto _ : state) {
        makeChange();
        frame();
    }
    editor.clearInterpolateManagers();
    nvgDeleteGL3(vg);
}
// Straight into the frame, and into four samples as the editor's view draws.
void bothTargets(benchmark::internal::Benchmark* b)
{
    b->ArgName("samples")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_CurveEditorFrame, still, Change::still)->Apply(bothTargets);
BENCHMARK_CAPTURE(BM_CurveEditorFrame, drag, Change::drag)->Apply(bothTargets);
BENCHMARK_CAPTURE(BM_CurveEditorFrame, scroll, Change::scroll)->Apply(bothTargets);

} // namespace
