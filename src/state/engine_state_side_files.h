#pragma once

// Documents of the engine state kept in files of their own beside the project's main data:
// the active clip's particle caches, the composite clips of the game export, and the holder
// and sound files the project loader reads. Main thread only, like the rest of the engine
// state.

#include <cstdint>
#include <string>
#include <vector>

namespace tvk::engine_state {

// The project folder's "particles_meta.json".
std::string getParticlesMetaPath();
// Writes every solver's cache of the particles manager for the active clip and lists the
// files in the meta file. A solver keeps its file name from one save to the next; a new one
// takes the first "particles_cache_<id>.<n>.pcache" no clip lists. Files the active clip
// listed before are deleted first; other clips' entries and files stay.
void saveParticlesCache();
// Every solver listed for the active clip loads its cache file; ids without a solver are
// skipped.
void loadParticlesCache();
// The cache files the meta file lists for every clip, by name in the project folder.
std::vector<std::string> getParticleCacheFileNames();
// The particles file of a game export at path: for every clip whose particle caches the meta
// file lists, each cache's frames over the clip's range as engine export data, the solvers'
// pieces merged, all packed as msgpack values. False, writing nothing, without a meta file,
// when no clip has caches, or when a listed cache cannot be read or lacks a frame of its
// clip's range.
bool writeParticlesFile(const std::string& path);
// Hands the posed character's mesh (point count, a position buffer of three floats a point,
// its triangle indices) to every character-embedded point of the particles manager, then the
// manager's solvers to the character, which works out its draw state again. Nothing happens
// without a posed character.
void refreshParticleEmbedPositions();

// 0 for a composite that does not exist, else one more than the largest order of its parts.
int32_t getNextCompositeOrder(const std::string& compositeName);
// Puts "CompositeClips" into the JSON file at path (a new file, or with merge the file as it
// is, which must then exist). False when nothing was written.
bool saveCompositeClips(const std::string& path, bool merge);
// Replaces the composite clips by the file's "CompositeClips" when it has them; parts naming
// no clip are dropped, the others clamped into their clip. Damaged parts are reported and
// skipped.
void loadCompositeClips(const std::string& path);

// The holder reads the file's "AnchorHolder" (or "VertAttachHolder") when it has one.
void loadAnchorHolderFromFile(const std::string& path);
void loadVertAttachHolderFromFile(const std::string& path);
// The sound assets are read from the file (none when it is missing) and then live in the
// project folder.
void loadSoundAssets(const std::string& path);
// False when the file could not be written.
bool saveSoundAssets(const std::string& path);
// The project's sounds are let go: the files of sounds deleted (or imported and undone) that
// its saved "sounds.data" does not name are deleted; those it names stay for the next open.
void releaseDroppedSoundFiles();

} // namespace tvk::engine_state
