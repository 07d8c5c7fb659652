/*
 * Turns a path's key points into sprites the renderer draws, and keeps them in step with the path.
 * rebuild samples the curve and, when asked, makes the nodes, labels and handle lines; update runs
 * afterwards and only moves, sizes and fades what rebuild made. The two are tied by key index, so
 * a change in the number of keys needs rebuild(true) before the sprites match again. Sprites are
 * handed to the renderer and given up by setting removeMark, not by deleting them here.
 */
#include "render/components/path_render_component.h"

#include "motors/scene/mesh_path_motor.h"
#include "render/basic_game.h"
#include "render/font_texture_glyphs.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_curve_entity.h"
#include "render/render_manager.h"
#include "render/render_text_entity.h"
#include "state/engine_state.h"

#include <algorithm>
#include <string>

std::vector<int> pathSampleFrames(int t0, int t1, int maxSamples)
{
    std::vector<int> frames;
    if (t0 > t1 || maxSamples < 2) return frames;
    // The span is taken in 64 bits, so frames far apart on both sides of zero cannot overflow the
    // subtraction.
    const long long span = (long long)t1 - t0;
    if (span + 1 <= maxSamples) {
        for (long long t = t0; t <= t1; ++t)
            frames.push_back(int(t));
        return frames;
    }
    frames.reserve(std::size_t(maxSamples));
    // The last step lands exactly on t1, and maxSamples of at least 2 keeps the divisor above
    // zero. For 0..10 with 5 samples the frames are 0, 2, 5, 7 and 10, rounded down.
    for (int i = 0; i < maxSamples; ++i)
        frames.push_back(int(t0 + span * i / (maxSamples - 1)));
    return frames;
}

pathRenderComponent::pathRenderComponent(basicGame* game, meshPathMotor* path) : game(game), path(path)
{
    curve = new renderCurveEntity(game->getPlainProgram(), game->getGameTexture("line-block.png"));
    curve->tag = 2;
    game->getRenderer()->addEntity(curve, false);
    timeMarker = game->makeSprite("bone-select-circle.png", 0.2f);
}

pathRenderComponent::~pathRenderComponent()
{
    curve->removeMark = true;
    clearNodes();
    if (timeMarker) timeMarker->removeMark = true;
}

void pathRenderComponent::clearNodes()
{
    for (renderBasicTextureEntity* node : nodes)
        node->removeMark = true;
    for (renderTextEntity* label : labels)
        label->removeMark = true;
    for (const handleLine& line : handleLines)
        line.sprite->removeMark = true;
    nodes.clear();
    labels.clear();
    handleLines.clear();
}

void pathRenderComponent::rebuild(bool withNodes)
{
    const std::vector<int> times = path->getTimes();
    const auto [t0, t1] = path->getTimeRange();
    std::vector<b2Vec2> samples;
    if (!times.empty()) {
        for (int t : pathSampleFrames(t0, t1, kMaxSamples)) {
            const glm::vec2 p = path->getPosAtTime(t, times);
            samples.emplace_back(p.x, p.y);
        }
    }
    // One sample makes no line; passing an empty list replaces the former curve instead of leaving
    // it in place.
    if (samples.size() < 2) samples.clear();
    curve->setPoints(samples, 2.85f);

    if (!withNodes) return;
    clearNodes();
    for (int n = 0; n < int(times.size()); ++n) {
        if (std::unique_ptr<renderTextEntity> label = renderTextEntity::create(
                game->getPlainProgram(), game->getGameTexture("fontTexture.png"), &getFontTextureGlyphs())) {
            label->scale = 1.0f;
            label->tag = 2;
            // The raw pointer is kept before release hands the label to the renderer.
            labels.push_back(label.get());
            game->getRenderer()->addEntity(label.release(), false);
        }
        const bool knot = meshPathMotor::isKnotIndex(n);
        if (renderBasicTextureEntity* node = game->makeSprite(knot ? "bone-circle.png" : "bone-dark-circle.png", 0.2f))
            nodes.push_back(node);
        if (!knot) {
            // The knot the handle belongs to.
            const int a = meshPathMotor::isKnotIndex(n - 1) ? n - 1 : n + 1;
            // A handle at the end of the path whose knot would come after the last key gets no
            // line.
            if (a < int(times.size()))
                if (renderBasicTextureEntity* line = game->makeSprite("line-red-block.png", 0.2f))
                    handleLines.push_back({line, a, n});
        }
    }
}

void pathRenderComponent::update()
{
    nodePulse.step();
    markerPulse.step();
    const std::vector<int> times = path->getTimes();
    const auto [t0, t1] = path->getTimeRange();
    const int now = tvk::engine_state::getCurrentTime();
    if (timeMarker) {
        // Both ends of the range count as on the path. Outside it the marker turns transparent and
        // markerTime keeps the last frame at which it was shown.
        if (times.size() > 1 && t0 <= now && now <= t1) {
            timeMarker->opacity = 1.0f;
            markerTime = now;
            const glm::vec2 p = path->getPosAtTime(now, times);
            timeMarker->position = b2Vec2(p.x, p.y);
            const float size = 0.85f * markerPulse.getValue();
            timeMarker->size = b2Vec2(size, size);
        } else {
            timeMarker->opacity = 0.0f;
        }
    }

    const float m = game->getMarkerUnit();
    // A key past the list, or one without a point at its frame, falls back to the origin, so stale
    // indices are harmless to look up.
    const auto pointAt = [&](int key) {
        const glm::vec2* p = key >= 0 && key < int(times.size()) ? path->findPointAtTime(times[std::size_t(key)]) : nullptr;
        return p ? b2Vec2(p->x, p->y) : b2Vec2(0.0f, 0.0f);
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        renderBasicTextureEntity* node = nodes[i];
        node->position = pointAt(int(i));
        // The marker unit sets the size down to a floor: a unit of 1 gives 1.5 for a knot and 1.35
        // for a handle, while 0.2 gives 0.55 for both.
        const float size = std::max(0.55f, m * (meshPathMotor::isKnotIndex(int(i)) ? 1.5f : 1.35f));
        node->size = b2Vec2(size, size);
        node->opacity = clampUnit(nodePulse.getValue());
        if (i < labels.size() && i < times.size()) {
            renderTextEntity* label = labels[i];
            label->scale = 0.05f * m;
            label->setText(std::to_string(times[i]));
            label->position[0] = node->position.x;
            label->position[1] = node->position.y + 0.1f;
        }
    }
    for (const handleLine& line : handleLines)
        line.sprite->setAsLine(pointAt(line.knot), pointAt(line.handle), 0.15f);
}

void pathRenderComponent::show(bool flag)
{
    // The flag reaches only the sprites that exist now; nodes, labels and lines made by a later
    // rebuild do not receive it.
    curve->visible = flag;
    for (renderBasicTextureEntity* node : nodes)
        node->visible = flag;
    for (const handleLine& line : handleLines)
        line.sprite->visible = flag;
    for (renderTextEntity* label : labels)
        label->visible = flag;
    if (timeMarker) timeMarker->visible = flag;
}

// Nodes are tried in key order, so the lowest key wins where nodes overlap. time is written only
// on a hit.
bool pathRenderComponent::hitTestNodes(const b2Vec2& point, int& time)
{
    const std::vector<int> times = path->getTimes();
    for (std::size_t i = 0; i < nodes.size() && i < times.size(); ++i)
        if (nodes[i]->hitTest(point)) {
            time = times[i];
            return true;
        }
    return false;
}
