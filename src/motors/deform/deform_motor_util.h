#pragma once

#include <vector>

#include <glm/vec2.hpp>

class meshRenderRegion;

// The region's rest points in region-local order.
std::vector<glm::vec2> regionRestPts(const meshRenderRegion& region);
// The smallest rest y of the region's points, from point 0 on; 0 for a region without points.
float lowestRestY(const meshRenderRegion& region);
// Adds to each point's local displacement what scales its rest y about baseY by factor,
// leaving x alone: the squash of the flap and blink motors.
void scaleAboutBaseY(meshRenderRegion& region, float baseY, float factor);
