#pragma once

#include <memory>
#include <optional>

class bodyManager;
class renderManager;
class textureManager;

// The physics, render and texture managers a canvas view draws with, set up alike for every view.
struct canvasEngineSet {
    std::unique_ptr<bodyManager>& bodies;
    std::unique_ptr<renderManager>& render;
    std::unique_ptr<textureManager>& textures;
};

// Builds the managers over a 512-unit world scaled per axis. The render manager's smallest view
// follows the world size unless a fixed one is given. Shaders are left to the view.
void createCanvasEngineSet(const canvasEngineSet& set, float worldXScaling, float worldYScaling,
                           std::optional<float> fixedMinViewSize = std::nullopt);
