#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "model/mesh_render_region.h"

namespace tvk::test {

// Several regions over one set of shared point, UV and index buffers, laid out one after the
// other as the posed rig builder does. Add the regions, then build(); the buffers stay put
// for the regions' lifetime.
class regionSet {
public:
    // Triangles are local point indices of the region; unusedLeading points are placed before
    // the region's own points and used by no triangle.
    int add(const std::string& name, int32_t tagId, std::vector<glm::vec2> pts, std::vector<int> tris,
            int unusedLeading = 0)
    {
        specs.push_back({name, tagId, std::move(pts), std::move(tris), unusedLeading});
        return int(specs.size()) - 1;
    }

    void build()
    {
        std::vector<std::pair<int32_t, int32_t>> ranges;
        for (const spec& s : specs) {
            const int32_t first = int32_t(rest.size() / 3);
            for (int u = 0; u < s.unusedLeading; ++u)
                rest.insert(rest.end(), {-1000.0f, -1000.0f, 0.0f});
            const int32_t own = int32_t(rest.size() / 3);
            for (glm::vec2 p : s.pts)
                rest.insert(rest.end(), {p.x, p.y, 0.0f});
            const int32_t firstIndex = int32_t(indices.size());
            for (int t : s.tris)
                indices.push_back(uint32_t(own + t));
            ranges.push_back({first, firstIndex});
        }
        uvs.assign(rest.size() / 3 * 2, 0.5f);
        for (std::size_t k = 0; k < specs.size(); ++k) {
            const spec& s = specs[k];
            const int32_t first = ranges[k].first;
            const int32_t last = first + s.unusedLeading + int32_t(s.pts.size()) - 1;
            const int32_t firstIndex = ranges[k].second;
            auto region =
                std::make_unique<meshRenderRegion>(indices.data(), rest.data(), uvs.data(), first, last,
                                                   firstIndex, firstIndex + int32_t(s.tris.size()) - 1);
            region->setName(s.name);
            region->setTagId(s.tagId);
            regions.push_back(std::move(region));
        }
    }

    meshRenderRegion& operator[](int k) { return *regions[std::size_t(k)]; }
    std::vector<meshRenderRegion*> all()
    {
        std::vector<meshRenderRegion*> out;
        for (auto& r : regions)
            out.push_back(r.get());
        return out;
    }

    // An nx by ny lattice of points spaced `spacing` from origin, x running fastest, and its
    // two triangles per cell.
    static std::vector<glm::vec2> gridPts(int nx, int ny, glm::vec2 origin, float spacing)
    {
        std::vector<glm::vec2> pts;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                pts.push_back(origin + spacing * glm::vec2(float(x), float(y)));
        return pts;
    }
    static std::vector<int> gridTris(int nx, int ny)
    {
        std::vector<int> tris;
        for (int y = 0; y + 1 < ny; ++y)
            for (int x = 0; x + 1 < nx; ++x) {
                const int a = y * nx + x, b = a + 1, c = a + nx, d = c + 1;
                tris.insert(tris.end(), {a, b, d, a, d, c});
            }
        return tris;
    }

private:
    struct spec {
        std::string name;
        int32_t tagId;
        std::vector<glm::vec2> pts;
        std::vector<int> tris;
        int unusedLeading;
    };
    std::vector<spec> specs;
    std::vector<float> rest;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    std::vector<std::unique_ptr<meshRenderRegion>> regions;
};

} // namespace tvk::test
