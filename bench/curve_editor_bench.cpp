// One frame of the curve editor at 1600 x 1000 on the vector renderer: 50 curves of 200 keys
// each, every row drawn as the All view draws them (cells, the curve sampled once per pixel,
// handles and key dots, labels), then the frame ruler and the current-frame marker. Timed to
// glFinish on the offscreen GL context the tests use.

#include "app/animate/win_spline_controls_module.h"
#include "app/animate/win_spline_knots.h"
#include "motors/framework/bezier_path_spline_interpolator.h"
#include "motors/framework/interpolator_manager.h"
#include "render/gl_host.h"
#include "render/vg/interface_fonts.h"
#include "render/vg/nanovg.h"
#include "state/drovane_utilities.h"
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

void BM_CurveEditorFrame(benchmark::State& state)
{
    tvk::test::useBuiltResources();
    tvk::test::OffscreenGLContext gl(kFrameWidth, kFrameHeight);
    NVGcontext* vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    const InterfaceFonts fonts = registerInterfaceFonts(vg);
    tvk::gl::setHostFramebuffer(gl.framebuffer());
    DrovaneUtilities::setGlobalTimeRange(0, kKeys - 1);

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
        glFinish();
    };
    // The first frame builds the glyph atlas and the GL programs.
    frame();
    for (auto _ : state)
        frame();
    editor.clearInterpolateManagers();
    nvgDeleteGL3(vg);
}
BENCHMARK(BM_CurveEditorFrame)->Unit(benchmark::kMillisecond);

} // namespace
