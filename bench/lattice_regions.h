// Regions of a benchmark character: each a cols x rows lattice of points over shared buffers,
// stacked `spacing` apart, named "region_<n>" with tag id n.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/mesh_render_region.h"

struct latticeRegions {
    // Declared ahead of the regions, so these buffers are destroyed after the regions built on
    // pointers into them.
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    std::vector<std::unique_ptr<meshRenderRegion>> regions;

    latticeRegions(int count, int cols, int rows, float spacing)
    {
        const int perRegion = cols * rows;
        // All three buffers are filled before any region is built, since a growing vector moves
        // its storage and would invalidate the data() pointers passed below.
        for (int r = 0; r < count; ++r)
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    rest.insert(rest.end(), {float(x), float(y) + spacing * float(r), 0.0f});
        uvs.assign(rest.size() / 3 * 2, 0.5f);
        for (int r = 0; r < count; ++r)
            for (int y = 0; y + 1 < rows; ++y)
                for (int x = 0; x + 1 < cols; ++x) {
                    // Indices count points across the whole shared buffer, not per region: with 50
                    // x 40 points, region 1 starts at 2000.
                    const uint32_t a = uint32_t(r * perRegion + y * cols + x);
                    const uint32_t c = uint32_t(cols);
                    // Two triangles split the cell along the diagonal from a to a + c + 1, both
                    // wound the same way.
                    indices.insert(indices.end(), {a, a + 1, a + c + 1, a, a + c + 1, a + c});
                }
        const int indicesPerRegion = int(indices.size()) / count;
        for (int r = 0; r < count; ++r) {
            // Both ranges include their last element, hence the - 1: at 50 x 40, region 1 takes
            // points 2000 to 3999 and indices 11466 to 22931.
            auto region = std::make_unique<meshRenderRegion>(
                indices.data(), rest.data(), uvs.data(), r * perRegion, (r + 1) * perRegion - 1,
                r * indicesPerRegion, (r + 1) * indicesPerRegion - 1);
            region->setName("region_" + std::to_string(r));
            region->setTagId(r);
            regions.push_back(std::move(region));
        }
    }
};
