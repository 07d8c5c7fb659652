#pragma once

#include <cstdint>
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
    // The mesh's triangle indices, 3 per triangle; not owned.
    const int32_t* meshIndices = nullptr;
    int32_t indexCount = 0;
};

} // namespace ParticleEngine
