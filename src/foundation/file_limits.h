#pragma once

// The most bytes of each kind of file this program reads whole (readFileToString and its
// kin). Each lies far above what real work makes, the figures beside it say what that is, and
// low enough that reading and parsing a file of the limit fits in the memory of a common
// machine: a file beyond it is a damaged, crafted or wrongly named one (a sparse file of
// 40 GB takes no room on the disk), refused before anything is allocated for it.

#include <cstdint>

namespace fileLimits {

inline constexpr std::int64_t kKiB = 1024;
inline constexpr std::int64_t kMiB = 1024 * kKiB;
inline constexpr std::int64_t kGiB = 1024 * kMiB;

// A character document ("character.csf", "restore.csf", the section files, a rig template).
// It is held as text, parsed into nodes of 16 bytes and kept as the clip snapshot: some four
// times its size in memory. A rig of 40,000 bones saves 12.5 MB, a picture meshed to 20,000
// points with 100 bones and five keyed clips 3.9 MB.
inline constexpr std::int64_t kCharacterDocument = kGiB;
// The checkpoint archive "archive.data": the base and the checkpoints (15 by default), each a
// whole document, as one packed block. Its writer refuses a body of a gigabyte (the block
// packer counts in an int), and the packed file is smaller than its body.
inline constexpr std::int64_t kCheckpointArchive = kGiB;
// "project_meta.json": frame ranges and composites per clip, the bone groups, the morph
// targets and their weight raster (128 x 128 bytes a target, in Base64), the motion bindings.
// 40,000 bones in groups of ten take some 2 MB.
inline constexpr std::int64_t kProjectMeta = 256 * kMiB;
// "sounds.data": a name and a file name per sound, some 80 bytes each: 100,000 sounds take
// 8 MB.
inline constexpr std::int64_t kSoundList = 64 * kMiB;
// "particles_meta.json": a cache file name per particle solver and clip, some 60 bytes each.
inline constexpr std::int64_t kParticlesMeta = 64 * kMiB;
// "guide_canvas.data": some 90 bytes a painted stamp, held in a document that takes ten times
// its text: 500 frames of 5,000 stamps each take 225 MB.
inline constexpr std::int64_t kGuideCanvas = 256 * kMiB;
// A particle cache file ("*.pcache"): the recorded frames, which a run stops recording at
// 1 GiB (kMaxRecordedBytes), with their frame headers.
inline constexpr std::int64_t kParticleCache = kGiB + 64 * kMiB;
// A sprite atlas description ("atlas.json"), a picture layout (a PSD's layers, the regions of
// a layout file) or the 3D projection tool's region set: some 150 bytes a sprite, layer or
// region; 32,767 layers, the most a PSD counts, take 5 MB.
inline constexpr std::int64_t kLayout = 64 * kMiB;
// A runtime character file (the exported JSON, or the entry of its zip) and the members later
// writers add to it: as large as the runtime data can be held, nodes of 16 bytes for each
// number of the text.
inline constexpr std::int64_t kRuntimeCharacter = kGiB;
// The metadata file beside an export (region colours, UV animation, composite clips): per clip
// and region some hundred bytes.
inline constexpr std::int64_t kExportMetadata = 256 * kMiB;
// A layered PSD file: its section lengths are 32-bit, and the format stops at 2 GB.
inline constexpr std::int64_t kPsd = 2 * kGiB;
// Motion files (BVH text, FBX): an hour of 120 frames a second for 100 joints as BVH takes
// some 300 MB.
inline constexpr std::int64_t kMotionFile = 512 * kMiB;
// A 3D model (OBJ and its material file) for the projection tool: ten million vertices take
// some 400 MB.
inline constexpr std::int64_t kMeshModel = kGiB;
// A skeleton JSON file or the texture atlas text beside it, as the skeleton import reads them:
// bones, slots, skins and keyed clips, some fraction of the character document made from it.
inline constexpr std::int64_t kSkeletonFile = 256 * kMiB;
// A picture file: the largest picture read (8192 x 8192, kMaxImagePixels) takes 256 MB
// unpacked, and its file no more than that and the format's framing.
inline constexpr std::int64_t kPicture = 512 * kMiB;
// A lip-sync phoneme file: read line by line, its keys stop at 200,000 of some 20 bytes each,
// so a larger file holds only lines that are skipped.
inline constexpr std::int64_t kPhonemeFile = 64 * kMiB;
// A path's curve samples, read when a path motor is given a curve file.
inline constexpr std::int64_t kCurveSamples = 64 * kMiB;
// The program's own resources: shader sources and fonts.
inline constexpr std::int64_t kShaderSource = 4 * kMiB;
inline constexpr std::int64_t kFont = 64 * kMiB;

} // namespace fileLimits
