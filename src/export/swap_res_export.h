#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/mesh_tri_binding.h"

// A runtime character file at reduced resolution: each region above the minimum triangle
// count is simplified to its share of triangles, the new points are bound to the region's
// old triangles, and what is stored per point follows them (texture coordinates, bone
// weights, the local and post displacements of every frame of every clip). writeToFile puts
// the result in a copy of the file, which every reader of the format reads as it reads the
// original. The whole conversion happens in the constructor.
class SwapObject {
public:
    // One region: its mesh before and after, and what the new points carry.
    struct regionRecord {
        std::string name;
        int tagId = -1;
        // Indices counted from the region's first point.
        meshTriBinding::sourceMesh source;
        meshTriBinding::sourceMesh resampled;
        meshTriBinding binding;
        // Bone name -> one weight per resampled point.
        std::map<std::string, std::vector<float>> weights;
        // Clip -> one list per frame of the clip (empty where the frame has none).
        std::map<std::string, std::vector<std::vector<glm::vec2>>> sourceLocal, sourcePost;
        std::map<std::string, std::vector<std::vector<glm::vec2>>> resampledLocal, resampledPost;
        std::vector<glm::vec2> uvs;
        bool useLocalDisplacements = false;
        bool usePostDisplacements = false;
    };

    // regionRatios (tag id -> share kept) overrides defaultRatio for the regions it names;
    // it may be null. A region is simplified only when it has more triangles than minTris.
    SwapObject(const std::string& inputPath, int minTris, const std::map<int, float>* regionRatios,
               float defaultRatio);

    // The records' bindings point at their own source meshes.
    SwapObject(const SwapObject&) = delete;
    SwapObject& operator=(const SwapObject&) = delete;

    // False when the input could not be read or converted; getError says why.
    bool isValid() const { return error.empty(); }
    const std::string& getError() const { return error; }
    const std::vector<regionRecord>& getRecords() const { return records; }
    int getSourceTriangleCount() const;
    int getResampledTriangleCount() const;

    // The converted file, every float printed with four decimals. False, with a message and
    // nothing written, when the conversion failed or the file cannot be written.
    bool writeToFile(const std::string& outputPath) const;

private:
    void initData(int minTris, float defaultRatio);
    bool fail(const std::string& why);

    std::vector<regionRecord> records;
    std::vector<std::string> clipNames;
    std::map<std::string, std::pair<int, int>> clipRanges;
    std::string inputPath;
    float defaultRatio = 1.0f;
    int minTris = 0;
    std::map<int, float> regionRatios;
    std::string error;
};
