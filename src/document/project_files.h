#pragma once

// The files of a project folder around the character document: the character image, the PSD
// data files and the atlas; and the engine side of starting a new project. Main thread only,
// but for meshNewProjectPicture and writeNewProjectPicture.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class meshGrid;
struct decodedPicture;

namespace tvk {
class workProgress;
}

namespace tvk::engine_state {

// Project folder + "/" + the character image name; nameChanged receives the name-changed flag.
std::string getCharacterImagePath(bool& nameChanged);
// The first "character_img_<n>.png", n = 0, 1, ..., that the project folder lacks.
std::string makeUniqueCharacterImageName();

// Project folder + "/psd_layout_data.json" (or "/psd_rig_data.json"); with mustExist, empty
// when the file is not there.
std::string getPsdLayoutDataPath(bool mustExist);
std::string getPsdRigDataPath(bool mustExist);
// Copies both files over the project's PSD data files; nothing happens unless both exist.
void copyPsdDataFiles(const std::string& layoutFile, const std::string& rigFile);
void removePsdDataFiles();
// When both files exist: copies the layout file over the project's "psd_layout_data.json" and
// writes the PSD's layer layout as its "psd_rig_data.json". False, with the reason in error,
// when either is missing or the PSD gives no layout; the project's files are then as they were.
bool importPsdData(const std::string& layoutFile, const std::string& psdFile, std::string* error = nullptr);

// Project folder + "/atlas.json" and + "/atlas.png".
std::pair<std::string, std::string> getAtlasPaths();

// Project folder + "/project_meta.json".
std::string getProjectMetaPath();
// Project folder + "/guide_canvas.data".
std::string getGuideCanvasPath();
// The registered guide canvas (none: nothing happens) loads the clip's strokes from that file.
// A damaged file leaves the canvas empty, with a message, and stays as it is.
void loadGuideCanvas(const std::string& clipName);
// The registered guide canvas writes its strokes into that file under the clip they were
// loaded for, or the active clip when none was: the canvas holds them until it loads another
// clip's, so a clip switched to since must not receive them. True when there is no canvas,
// project or clip name, false when the file could not be written.
bool saveGuideCanvas();
// As saveGuideCanvas, with the file written to writeTo, a temporary the caller renames over the
// project's file; nothing is written there when there is no canvas, project or clip name.
bool saveGuideCanvas(const std::string& writeTo);

// What the project keeps in its folder besides its picture and the files every save writes
// there: the sprite atlas, the PSD data, the particle cache list with its caches, the pose
// capture pictures, the sound files and the guides' pictures and movies. The names of those
// present, each in the folder; Save As copies them into the new one.
std::vector<std::string> getProjectFolderFileNames();
// The guides whose asset file lies in folder `from` name the file of that name in folder `to`.
void moveGuideAssetsToFolder(const std::string& from, const std::string& to);

// True when folder + "/character.csf" exists.
bool hasCharacterFile(const std::string& folder);

// Builds the engine state of a new project in folder from the image (a 100 x 100 transparent
// "tarvick_blank_1_img.png" when imagePath is empty): the image is copied to
// "character.png", the project path set, a 50 x 50 grid stretched to the image with its
// triangles selected by the image's pixels and grouped into entities "TextureMesh0", ...;
// an empty rig, the clip's motor managers emptied, no captures, anchors, attachments, skin
// swaps but "Default", bone groups, composite clips, frame-range overrides or sounds, the one
// clip "default" and the clip snapshot cleared. Prints the entity count.
void createNewProject(const std::string& folder, const std::string& imagePath);
// The mesh work of createNewProject, which takes long for a large picture: the grid stretched
// to the image and meshed by its pixels, its picture named folder + "/character.png". It
// reads the image where it is, writes nothing and touches no engine state, so it may run on
// another thread while the window stays live, reporting its share to progress. Null when the
// image cannot be read or progress was cancelled. Given decoded, the picture as decoded goes
// there, for the canvas to show without decoding it again (empty for a blank project or a
// picture enlarged to be meshed).
std::unique_ptr<meshGrid> meshNewProjectPicture(const std::string& folder, const std::string& imagePath,
                                                tvk::workProgress* progress = nullptr,
                                                decodedPicture* decoded = nullptr);
// The file work of createNewProject: the image (or the blank one, written first) copied to
// folder + "/character.png". False when a file could not be written.
bool writeNewProjectPicture(const std::string& folder, const std::string& imagePath);
// The rest of createNewProject, over the grid meshNewProjectPicture made for the folder, once
// writeNewProjectPicture has put the picture there.
void createNewProject(const std::string& folder, std::unique_ptr<meshGrid> grid);

// Writes the source character document to targetFile with this project's mesh grid and its
// regions under the source's bones, every weight reset; the deform, UV and opacity sections of
// every clip are left out, since they name the source's regions. False, with a message and
// nothing written, when the source holds no rig, is of a newer format version or the target
// cannot be written.
bool transferRigFromCharacterFile(const std::string& sourceFile, const std::string& targetFile);

} // namespace tvk::engine_state
