#pragma once

// A point that moves with the character mesh: a barycentric point of one mesh triangle, which
// the user wires into a source's "Position" so that particles follow the character. The engine
// state hands it the posed character's mesh (indices and the vertex count); a particle run
// copies each frame's posed vertices into meshPoints before the step. Used on the thread that
// holds the graph (the editor's, or the run's).

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "particles/data_flow_object.h"

namespace ParticleEngine {

class CharEmbedPos final : public dataFlow::NodeUIObject {
public:
    CharEmbedPos();

    // "OutputPoint" = the corners of triangle "EmbedTri" weighted by "BaryCentricCoords";
    // (0,0,0) for a triangle or corner outside the mesh, unchanged without mesh data.
    void compute() override;

    // x, y, z per mesh vertex.
    std::vector<float> meshPoints;
    int32_t vertexCount = 0;
    // The mesh's triangle indices, 3 per triangle, held jointly with the posed character so
    // that they outlive a character the canvas replaces.
    std::shared_ptr<uint32_t[]> meshIndices;
    int32_t indexCount = 0;

    // Bound to the properties.
    int32_t embedTri = 0;
    glm::vec3 baryCentricCoords{0.33333334f, 0.33333334f, 0.3333333f};
    glm::vec3 outputPoint{0.0f};
};

} // namespace ParticleEngine
