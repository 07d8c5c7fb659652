#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class meshBoneComposition;
class meshRenderBoneComposition;

// Turns editor rigs into posed rigs whose regions all draw from one shared point buffer
// (x, y, z per point), one texture-coordinate buffer (u, v) and one index buffer, with
// indices global to the point buffer. The posed rigs use the editor rigs' own bones.
//
// The buffers are shared: the regions point into them, so whoever keeps posed rigs keeps the
// buffers of their build alive through these pointers. A new build makes new buffers.
class meshBoneRenderManager {
public:
    meshBoneRenderManager();
    virtual ~meshBoneRenderManager();

    // The rig is not owned.
    void addRender(meshBoneComposition* composition);
    // Appends one posed rig per added rig; the caller owns them. flipV stores 1 - v.
    void buildRenderCompositions(std::vector<meshRenderBoneComposition*>& out, bool flipV);

    const std::shared_ptr<uint32_t[]>& getIndices() const { return indices; }
    const std::shared_ptr<float[]>& getPoints() const { return points; }
    const std::shared_ptr<float[]>& getUvs() const { return uvs; }
    int getNumPts() const { return num_pts; }
    int getNumIndices() const { return num_indices; }

    void setPoint(int i, float x, float y);
    void setUv(int i, float u, float v, bool flipV);
    void setIndex(int i, uint32_t value);

private:
    std::vector<meshBoneComposition*> compositions;
    std::shared_ptr<uint32_t[]> indices;
    std::shared_ptr<float[]> points;
    std::shared_ptr<float[]> uvs;
    int num_pts = 0;
    int num_indices = 0;
};
