#pragma once

#include <array>
#include <memory>
#include <string>

namespace TarvickModule {

class TarvickManager;

// The packed runtime file: one MessagePack array holding the character's mesh and every clip
// as sampled frames of posed points (absolute, or displacements quantised against the
// bounds), optionally with per-frame texture coordinates and premultiplied point colours.
// Clips are written in the order the runtime JSON lists them, so a file is the same from one
// export to the next. Every writer returns false, with a message on the error stream and any
// previous file kept, when a setting is unusable (gap step below 1, delta mode outside 0 to 3),
// an input does not load or the file cannot be written.

// minX, minY, maxX, maxY of every point's displacement at every whole frame of every clip.
using deltaBounds = std::array<float, 4>;

// The name of the single clip of a model file.
inline const std::string kModelClipName = "DUMMY12345087NAME";

// Loads the runtime JSON into a character and a manager holding every clip and, when
// metadataPath is not empty, applies the metadata file's region colours to the clips. Null,
// with a message on the error stream, when either file does not load.
std::shared_ptr<TarvickManager> loadRuntimeManager(const std::string& runtimeJsonPath,
                                                   const std::string& metadataPath);

deltaBounds computeDeltaBounds(TarvickManager& manager);

// The header string, after the clips' and before the delta mode's, of a file whose picture
// was written with its colours premultiplied by alpha.
inline const std::string kPremultipliedAlphaTag = "premultiplied_alpha";

// With modelOnly the file holds one clip, kModelClipName: the first clip held at its start
// frame (two frames), with the bounds of all clips.
bool writeTarvickPack(TarvickManager& manager, const std::string& outputPath, bool writeUvs,
                      bool writeColours, int gapStep, int deltaMode, bool modelOnly,
                      bool premultipliedAlpha = false);

// One clip file: 0, the name, [start, end], the name, then the sampled frames. False when the
// manager holds no clip of that name.
bool writeTarvickPackClip(TarvickManager& manager, const std::string& clipName, const std::string& outputPath,
                          bool writeUvs, bool writeColours, int gapStep, int deltaMode,
                          const deltaBounds& bounds);

bool exportTarvickPack(const std::string& runtimeJsonPath, const std::string& outputPath,
                       const std::string& metadataPath, bool writeUvs, bool writeColours, int gapStep,
                       int deltaMode, bool premultipliedAlpha = false);

// prefix + name + ".mdl" and prefix + name + "_" + clip + ".anim" for every clip. A clip file
// that fails does not stop the others; the result is false when any file failed.
bool exportTarvickPackSplit(const std::string& runtimeJsonPath, const std::string& prefix,
                            const std::string& name, const std::string& metadataPath, bool writeUvs,
                            bool writeColours, int gapStep, int deltaMode);

} // namespace TarvickModule
