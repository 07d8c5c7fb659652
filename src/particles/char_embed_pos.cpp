/*
 * Turns a triangle number and barycentric weights into a point on the mesh. compute looks up the
 * triangle's three vertices in the flat point array and stores their weighted sum as OutputPoint.
 */
#include "particles/char_embed_pos.h"

#include <algorithm>
#include <iterator>

namespace ParticleEngine {

CharEmbedPos::CharEmbedPos()
{
    m_objType = "CHAR_EMBED_POS";
    m_className = "RegionPos";
    addIntProperty("EmbedTri", &embedTri, 1, 0);
    getProperty("EmbedTri")->m_uiKind = "EMBED_TRI";
    addVec3Property("BaryCentricCoords", &baryCentricCoords.x, 1, 0);
    addVec3Property("OutputPoint", &outputPoint.x, 1, 0);
    for (const char* member : {"BaryCentricCoords.X", "BaryCentricCoords.Y", "BaryCentricCoords.Z"})
        getProperty(member)->m_visible = false;
    for (const char* member : {"OutputPoint.X", "OutputPoint.Y", "OutputPoint.Z"})
        getProperty(member)->m_editable = false;
}

void CharEmbedPos::compute()
{
    // Without a mesh, OutputPoint keeps its previous value.
    if (vertexCount <= 0 || meshPoints.empty() || !meshIndices) return;
    // Widened to 64 bits so that 3 * t cannot overflow for a large triangle number.
    const int64_t t = getIntVal("EmbedTri");
    const bool triangleInside = t >= 0 && 3 * t + 2 < indexCount;
    int64_t offsets[3] = {0, 0, 0};
    if (triangleInside)
        for (int k = 0; k < 3; ++k)
            offsets[k] = 3 * int64_t(meshIndices[std::size_t(3 * t + k)]);
    glm::vec3 corners[3] = {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
    // A triangle or a corner outside the mesh gives the origin.
    const bool inside = triangleInside && std::all_of(std::begin(offsets), std::end(offsets), [&](int64_t o) {
        return o >= 0 && o + 2 < int64_t(meshPoints.size());
    });
    if (inside)
        for (int k = 0; k < 3; ++k)
            corners[k] = {meshPoints[std::size_t(offsets[k])], meshPoints[std::size_t(offsets[k] + 1)],
                          meshPoints[std::size_t(offsets[k] + 2)]};
    const glm::vec3 b = getVec3Val("BaryCentricCoords");
    // The weights are used as given, without normalising. Corner x values 0, 4 and 8 with weights
    // 0.5, 0.25 and 0.25 give 3.
    setVec3Val("OutputPoint", corners[0] * b.x + corners[1] * b.y + corners[2] * b.z);
}

} // namespace ParticleEngine
