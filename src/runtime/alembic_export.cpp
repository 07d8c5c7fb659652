/*
 * Bakes each clip of a runtime character into an Alembic archive, as a mesh under a transform of
 * its own. Settings, character data, clip names and the triangle count are checked before the
 * output is opened, and each failure goes through fail. The clips share one character, one manager
 * and one set of buffers, so they are posed and written strictly one after another. Indices, face
 * counts and normals stay fixed, while positions and texture coordinates are refilled for every
 * sample.
 */
#include "runtime/alembic_export.h"
#include "platform/report.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <vector>

#include "foundation/file_util.h"
#include "foundation/ogawa_writer.h"
#include "model/mesh_render_region.h"
#include "runtime/alembic_writer.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_json_read.h"
#include "runtime/tarvick_manager.h"

namespace TarvickModule {

namespace {

const std::string kXformSuffix = "_global_xform_";
const std::string kUvSource = "uvSource";
// Lowest x, y, z, then highest. The same box is written with every sample; it is not worked out
// from the points.
constexpr std::array<double, 6> kChildBounds{-1000.0, -1000.0, -1000.0, 1000.0, 1000.0, 1000.0};
// Clips are baked one frame every 1/24 s; readers place the samples in seconds.
constexpr int kFramesPerSecond = 24;

// Returns false so that a caller can report and leave in one statement.
bool fail(const std::string& why)
{
    tvk::reportError() << "exportAlembic() - ERROR! " << why << "; the Alembic file was not written.";
    return false;
}

// The y of each point: the layer step times the position, in the region list, of the last
// region whose point range holds it (0 for points no region holds).
std::vector<float> pointLayers(Tarvick& character, float layerStep)
{
    std::vector<float> layers(size_t(character.GetPointCount()), 0.0f);
    const auto& regions = character.GetRenderComposition().getRegions();
    for (size_t p = 0; p < regions.size(); ++p) {
        // The end index is inclusive, and later regions overwrite earlier ones. With a layer step
        // of 0.5, a point held by regions 0 and 2 ends at y = 1.0.
        for (int i = regions[p]->getStartPtIndex(); i <= regions[p]->getEndPtIndex(); ++i) {
            layers[size_t(i)] = float(p) * layerStep;
        }
    }
    return layers;
}

} // namespace

bool exportAlembic(const std::string& runtimeJsonPath, const std::string& outputPath, int gapStep, float scale,
                   float layerStep)
{
    // A step of 0 would keep the frame loop below on the same frame for ever, and a negative one
    // would walk backwards.
    if (gapStep < 1) {
        return fail("the gap step " + std::to_string(gapStep) + " is below 1");
    }
    // A NaN or infinite factor would spread into the positions of the mesh.
    if (!std::isfinite(scale) || !std::isfinite(layerStep)) {
        return fail("the scale and the layer step must be finite numbers");
    }
    TarvickJSONData data;
    if (!LoadTarvickJSONData(runtimeJsonPath, data)) {
        return fail(runtimeJsonPath + " cannot be loaded");
    }
    std::shared_ptr<Tarvick> character;
    std::unique_ptr<TarvickManager> manager;
    // The file's order, each name once (a later clip of the same name replaces it).
    std::vector<std::string> clipNames;
    try {
        character = std::make_shared<Tarvick>(data);
        manager = std::make_unique<TarvickManager>(character);
        std::set<std::string> seen;
        for (const std::string& name : character->GetAnimationNames()) {
            // This runs for repeated names too, which is how the later clip takes effect; only the
            // list of names to write is kept free of duplicates.
            manager->MakeAnimation(data, name);
            if (seen.insert(name).second) {
                clipNames.push_back(name);
            }
        }
    } catch (const TarvickLoadError& error) {
        return fail(error.what());
    }
    for (const std::string& name : clipNames) {
        if (!abc::isValidObjectName(name)) {
            return fail("the clip name \"" + name + "\" cannot name an object of the scene (empty or with '/')");
        }
    }

    const int pointCount = character->GetPointCount();
    const int indexCount = character->GetIndexCount();
    if (indexCount % 3 != 0) {
        return fail(std::to_string(indexCount) + " triangle corners do not make whole triangles");
    }
    const std::vector<float> layers = pointLayers(*character, layerStep);
    // Positions are held per point, but texture coordinates and normals per triangle corner, so
    // their sizes follow indexCount.
    std::vector<float> positions(3 * size_t(pointCount));
    std::vector<float> uvs(2 * size_t(indexCount));
    std::vector<float> normals(3 * size_t(indexCount));
    std::vector<std::int32_t> faceIndices(character->GetGlobalIndices(), character->GetGlobalIndices() + indexCount);
    // One entry per face, each with three corners: 12 indices give 4 entries.
    std::vector<std::int32_t> faceCounts(size_t(indexCount / 3), 3);
    for (int i = 0; i < indexCount; ++i) {
        // Only the y part is set, so each corner has the normal (0, -1, 0). The character lies
        // flat in the x-z plane with its layers stacked along y.
        normals[3 * size_t(i) + 1] = -1.0f;
    }

    std::string writeError;
    // Cleared so that the message at the end cannot pick up an error left by an earlier call.
    errno = 0;
    const bool written = replaceFile(outputPath, [&](int fd) {
        ogawaWriter out(fd);
        try {
            abc::archiveWriter archive(out, abc::metaDataText({{"_ai_Application", "Tarvick"},
                                                               {"_ai_DCC_FPS", std::to_string(kFramesPerSecond)}}));
            for (const std::string& name : clipNames) {
                manager->SetActiveAnimationName(name);
                const std::shared_ptr<TarvickAnimation> clip = manager->GetAnimation(name);
                // The cast drops fractions: a clip starting at 2.9 is sampled from frame 2.
                const auto first = std::int64_t(clip->GetStartTime());
                const auto last = std::int64_t(clip->GetEndTime());
                // Sample i is frame first + i * gapStep, at that frame's time.
                const std::uint32_t sampling = archive.addTimeSampling(abc::timeSampling::uniform(
                    double(first) / kFramesPerSecond, double(gapStep) / kFramesPerSecond));
                // The mesh hangs under the transform, and both use the clip's sampling. A clip
                // starting at frame 12 with a gap of 2 has its first sample at 0.5 s and the next
                // 1/12 s later.
                abc::xformWriter xform(archive.top(), name + kXformSuffix, sampling);
                abc::polyMeshWriter mesh(xform.getObject(), name, kUvSource, sampling);
                // The last frame is written only if the step lands on it: frames 0 to 10 with a
                // gap of 4 give 0, 4 and 8. A failed write ends the loop early.
                for (std::int64_t frame = first; frame <= last && out.good(); frame += gapStep) {
                    manager->SetRunTime(float(frame));
                    manager->SetIsPlaying(true);
                    // The time is set directly and the update step is zero, so each pose belongs
                    // to exactly the frame just set.
                    manager->Update(0.0f);
                    const float* posed = character->GetRenderPts();
                    for (int i = 0; i < pointCount; ++i) {
                        // The posed y becomes z, and the layer, which is not scaled, becomes y.
                        // With a scale of 0.01, a point at (200, 50) on layer 0.3 is written as
                        // (2, 0.3, 0.5).
                        positions[3 * size_t(i)] = posed[3 * i] * scale;
                        positions[3 * size_t(i) + 1] = layers[size_t(i)];
                        positions[3 * size_t(i) + 2] = posed[3 * i + 1] * scale;
                    }
                    const float* pointUvs = character->GetGlobalUvs();
                    for (int i = 0; i < indexCount; ++i) {
                        // Coordinates stored per point are copied out to each corner. If corner 7
                        // uses point 4, entries 8 and 9 go to places 14 and 15.
                        const std::uint32_t point = character->GetGlobalIndices()[i];
                        uvs[2 * size_t(i)] = pointUvs[2 * point];
                        uvs[2 * size_t(i) + 1] = pointUvs[2 * point + 1];
                    }
                    mesh.addSample({positions, faceIndices, faceCounts, uvs, normals});
                    mesh.addChildBounds(kChildBounds);
                    // One transform sample goes with each mesh sample, which keeps the two counts
                    // equal under their shared sampling.
                    xform.addIdentitySample();
                }
            }
            // Success depends on closing the archive, not just on having written every clip.
            if (archive.close()) {
                return true;
            }
        } catch (const std::exception& error) {
            // The exception is turned into text here, so it never passes through replaceFile and
            // the caller gets an ordinary false.
            writeError = error.what();
            return false;
        }
        writeError = out.error();
        return false;
    });
    if (!written) {
        // The system error is used only when the writer left no text, for instance when the
        // failure came before the callback ran.
        if (writeError.empty() && errno != 0) {
            writeError = std::strerror(errno);
        }
        return fail(outputPath + " cannot be written" + (writeError.empty() ? "" : ": " + writeError));
    }
    return true;
}

} // namespace TarvickModule
