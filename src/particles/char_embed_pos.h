#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "particles/data_flow_object.h"

namespace ParticleEngine {

// A point that moves with the character mesh, for particle sources to follow. The engine
// state hands it the posed character's mesh; a particle run fills meshPoints every frame.
class CharEmbedPos : public dataFlow::Object {
public:
    CharEmbedPos();
    ~CharEmbedPos() override;

    // x, y, z per mesh vertex.
    std::vector<float> meshPoints;
    int32_t vertexCount = 0;
    // The mesh's triangle indices, 3 per triangle, held jointly with the posed character so
    // that they outlive a character the canvas replaces.
    std::shared_ptr<uint32_t[]> meshIndices;
    int32_t indexCount = 0;
};

} // namespace ParticleEngine
