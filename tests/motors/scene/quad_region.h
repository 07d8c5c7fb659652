#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/mesh_render_region.h"

namespace scenetest {

// One quad region, tag id 7, whose UVs span (0, 0) to (0.5, 0.25) unless given.
struct quadRegion {
    explicit quadRegion(std::vector<float> uvList = {0, 0, 0.5f, 0, 0.5f, 0.25f, 0, 0.25f})
        : uvs(std::move(uvList))
    {
        region = std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), 0, 3, 0, 5);
        region->setTagId(7);
    }
    std::vector<uint32_t> indices{0, 1, 2, 0, 2, 3};
    std::vector<float> rest{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::vector<float> uvs;
    std::unique_ptr<meshRenderRegion> region;
};

} // namespace scenetest
