#include "app/animate/win_anim_analysis.h"

#include "document/ui_bridge_edits.h"
#include "document/engine_values.h"
#include "model/rig_measures.h"
#include "platform/dispatch.h"
#include "platform/ui_bridge.h"
#include "render/render_pose_mesh_entity.h"
#include "state/engine_state.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <tuple>

namespace {

constexpr float kUIScaleCap = 2.0f;
constexpr float kBackgroundAlpha = 0.97f;
constexpr float kPlotWidth = 420.0f, kPlotHeight = 100.0f;
constexpr float kMarkerWidth = 2.0f;
// Canvas frames after the starting frame last moved before the differences follow it.
constexpr int kRecomputeDelay = 30;
// Gaps before "Snap to Closest", "Set Frame Range" and "Dismiss".
constexpr float kSnapGap = 50.0f, kSetRangeGap = 10.0f, kDismissGap = 80.0f;
// "Snap to Closest" looks this share of the differences' count either side of the ending frame.
constexpr float kSnapShare = 0.15f;
// A loop shorter than this share of what follows its first frame is no loop.
constexpr float kMinLoopShare = 0.25f;

WinAnimAnalysis::box lastItemBox()
{
    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
    return {low.x, low.y, high.x, high.y};
}

// An integer slider; its box is the slider's frame, without the label.
WinAnimAnalysis::box frameSlider(const char* label, int& value, int low, int high)
{
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::CalcItemWidth();
    // Typed values (Ctrl+click) are held to the bounds too.
    ImGui::SliderInt(label, &value, low, high, "%.0f", ImGuiSliderFlags_AlwaysClamp);
    return {at.x, at.y, at.x + width, ImGui::GetItemRectMax().y};
}

} // namespace

WinAnimAnalysis::WinAnimAnalysis(renderPoseMeshEntity* poseEntity)
{
    std::tie(rangeStart, rangeEnd) = tvk::engine_state::getGlobalTimeRange();
    startFrame = analysedStartFrame = rangeStart;
    endFrame = rangeEnd;
    testFrame = float(tvk::engine_state::getCurrentTime());
    if (!poseEntity) return;
    framePoints = poseEntity->getGhostFramePoints(rangeStart, rangeEnd);
    pointCount = poseEntity->getPointCount();
}

std::vector<float> WinAnimAnalysis::differencesFrom(int frame) const
{
    std::vector<float*> frames;
    frames.reserve(framePoints.size());
    for (const std::vector<float>& points : framePoints)
        frames.push_back(const_cast<float*>(points.data()));
    return meshBoneUtil::computeLoopDistances(frames, pointCount, frame - rangeStart);
}

void WinAnimAnalysis::computeDifferences()
{
    differences = differencesFrom(startFrame);
}

int WinAnimAnalysis::loopEndIndex(const std::vector<float>& values)
{
    const auto first = values.begin() + std::ptrdiff_t(kMinLoopShare * float(values.size()));
    if (first == values.end()) return -1;
    return int(std::min_element(first, values.end()) - values.begin());
}

std::pair<int, int> WinAnimAnalysis::findBestLoop(float fraction) const
{
    const int last = startFrame + int(float(endFrame - startFrame) * fraction);
    const int count = std::max(last - startFrame + 1, 0);
    // Each starting frame is measured on its own; the best is then picked in frame order.
    std::vector<std::pair<int, float>> ends(std::size_t(count), {-1, 0.0f});
    tvk::dispatch::apply(std::size_t(count), [&](std::size_t i) {
        const std::vector<float> values = differencesFrom(startFrame + int(i));
        const int index = loopEndIndex(values);
        if (index >= 0) ends[i] = {index, values[std::size_t(index)]};
    });
    float bestValue = std::numeric_limits<float>::max();
    std::pair<int, int> best{0, 0};
    for (int i = 0; i < count; ++i) {
        const auto [index, value] = ends[std::size_t(i)];
        if (index < 0 || !(value < bestValue)) continue;
        bestValue = value;
        best = {startFrame + i, startFrame + i + index};
    }
    return best;
}

int WinAnimAnalysis::snapIndex(const std::vector<float>& values, int e)
{
    const int n = int(values.size());
    // Past the list the differences still belong to an earlier starting frame: no snap.
    if (n < 3 || e < 0 || e >= n) return e;
    const int w = int(kSnapShare * float(n));
    int best = e;
    for (int i = std::max(0, e - w); i <= std::min(n - 1, e + w); ++i)
        if (values[std::size_t(i)] < values[std::size_t(best)]) best = i;
    return best;
}

void WinAnimAnalysis::snapToClosest()
{
    endFrame = startFrame + snapIndex(differences, endFrame - startFrame);
}

void WinAnimAnalysis::startTesting()
{
    isTesting = true;
    testFrame = float(startFrame);
    tvk::ui_bridge::setLoopTestPlayback(false);
}

void WinAnimAnalysis::stopTesting()
{
    if (!isTesting) return;
    isTesting = false;
    tvk::ui_bridge::setLoopTestPlayback(true);
}

int WinAnimAnalysis::update()
{
    int count = countdown;
    if (!ImGui::GetIO().MouseDown[0]) count = client::update();

    const float scale = tvk::engine_state::getUIScale(kUIScaleCap);
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth * scale, kWindowHeight * scale), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(kBackgroundAlpha);
    // The controls fill the window to its bottom padding: no scroll bar for that.
    ImGui::Begin("Animation Loop Analysis", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
    const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    window_box = {position.x, position.y, position.x + size.x, position.y + size.y};

    start_slider_box = frameSlider("Starting Frame", startFrame, rangeStart, rangeEnd);
    if (endFrame < startFrame) endFrame = startFrame;
    end_slider_box = frameSlider("Ending Frame", endFrame, startFrame, rangeEnd);

    if (differences.empty()) {
        analysedStartFrame = startFrame;
        computeDifferences();
    }
    if (countdown == 0) computeDifferences();
    drawPlot();
    if (startFrame != analysedStartFrame) {
        analysedStartFrame = startFrame;
        countdown = kRecomputeDelay;
    }

    ImGui::LabelText(".", "%d", int(testFrame));
    drawButtons();
    ImGui::End();

    if (isTesting) {
        tvk::ui_bridge::showRigFrame(testFrame);
        testFrame += 1.0f;
        if (testFrame > float(endFrame)) testFrame = float(startFrame);
    }
    return count;
}

void WinAnimAnalysis::drawPlot()
{
    plot_box = {};
    const int n = int(differences.size());
    const int marker = endFrame - startFrame;
    if (n == 0 || marker >= n) return;
    ImGui::PlotLines("Differences", differences.data(), n, 0, nullptr, std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max(), ImVec2(kPlotWidth, kPlotHeight));
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 low = ImGui::GetItemRectMin();
    const ImVec2 inner(low.x + padding.x, low.y + padding.y);
    const float innerWidth = kPlotWidth - 2.0f * padding.x, innerHeight = kPlotHeight - 2.0f * padding.y;
    plot_box = {low.x, low.y, low.x + kPlotWidth, low.y + kPlotHeight};
    // Value i sits at i / (n - 1) of the line's width.
    const float step = n > 1 ? innerWidth / float(n - 1) : 0.0f;
    const float x = inner.x + step * float(marker);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, inner.y), ImVec2(x, inner.y + innerHeight),
                                        ImGui::GetColorU32(ImGuiCol_PlotLinesHovered), kMarkerWidth);
    // The plot's own tip counts values from 0; the artist thinks in frames.
    if (ImGui::IsItemHovered() && n > 1) {
        const float t = std::clamp((ImGui::GetIO().MousePos.x - inner.x) / innerWidth, 0.0f, 0.9999f);
        const int index = std::min(int(t * float(n - 1) + 0.5f), n - 1);
        ImGui::SetTooltip("%d: %8.4g", startFrame + index, double(differences[std::size_t(index)]));
    }
}

void WinAnimAnalysis::drawButtons()
{
    snap_box = set_range_box = dismiss_box = {};
    if (isTesting) {
        if (ImGui::Button("Stop")) stopTesting();
        test_box = lastItemBox();
        return;
    }
    if (ImGui::Button("Test >")) startTesting();
    test_box = lastItemBox();
    // The button pressed in this frame already shows "Stop" next time; the others wait.
    if (isTesting) return;
    ImGui::SameLine(0.0f, kSnapGap);
    if (ImGui::Button("Snap to Closest")) snapToClosest();
    snap_box = lastItemBox();
    ImGui::SameLine(0.0f, kSetRangeGap);
    if (ImGui::Button("Set Frame Range")) {
        // It asks the user: not from inside the canvas's frame.
        const int first = startFrame, last = endFrame;
        tvk::ui_bridge::queueOnMain([first, last] {
            tvk::ui_bridge::offerLoopFrameRange(tvk::engine_state::getActiveClipName(), first, last);
        });
    }
    set_range_box = lastItemBox();
    ImGui::SameLine(0.0f, kDismissGap);
    if (ImGui::Button("Dismiss")) isDismissed = true;
    dismiss_box = lastItemBox();
}
