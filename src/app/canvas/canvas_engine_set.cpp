/*
 * Creates the body, render and texture managers in that order, with the first two sharing one
 * rectangle centred on the origin.
 */
#include "app/canvas/canvas_engine_set.h"
#include "platform/report.h"
#include "render/render_manager.h"
#include "render/texture_manager.h"
#include "scene/body_manager.h"
#include <algorithm>

// The set is const, but its members are references, so the caller's pointers are assigned here and
// managers they held before are destroyed.
void createCanvasEngineSet(const canvasEngineSet& set, float worldXScaling, float worldYScaling,
                           std::optional<float> fixedMinViewSize)
{
    // Scalings of 2 and 1 give a 1024 by 512 world, with x from -512 to 512 and y from -256 to
    // 256.
    const float worldWidth = 512.0f * worldXScaling, worldHeight = 512.0f * worldYScaling;
    const float left = -worldWidth / 2.0f, bottom = -worldHeight / 2.0f, right = worldWidth / 2.0f,
                top = worldHeight / 2.0f;

    tvk::report() << "GLKView::initCore() - Creating bodyManager.";
    set.bodies = std::make_unique<bodyManager>(left, bottom, right, top, 0.0f, -980.0f, 5000.0f);
    set.bodies->subSteps = 8;
    set.bodies->worldScale = 2.0f;

    tvk::report() << "GLKView::initCore() - Creating renderManager.";
    set.render = std::make_unique<renderManager>(0, left, bottom, right, top, left, bottom, right, top, left,
                                                 bottom, right, top);
    // A 1024-unit width gives a minimum of 1.024; a fixed size replaces both width and height.
    set.render->minViewWidth = fixedMinViewSize ? *fixedMinViewSize : worldWidth * 0.001f;
    set.render->minViewHeight = fixedMinViewSize ? *fixedMinViewSize : worldHeight * 0.001f;
    const float lightPosition[3] = {0.0f, -20.0f, 500.0f}, eyePosition[3] = {500.0f, 500.0f, 40.0f};
    std::copy(lightPosition, lightPosition + 3, set.render->lightPosition);
    std::copy(eyePosition, eyePosition + 3, set.render->eyePosition);
    set.render->resetCameraView();

    tvk::report() << "GLKView::initCore() - Creating textureManager.";
    set.textures = std::make_unique<textureManager>();
}
