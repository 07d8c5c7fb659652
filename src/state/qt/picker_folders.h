#pragma once

// Where the file pickers start. Each kind of file remembers the folder of its last pick, so a
// picture picker opens beside the last picture and a project picker beside the open project;
// the folders are kept in the user defaults. Main thread only.

#include <QString>

enum class pickedFile {
    project,     // project folders, opened, made or saved into
    picture,     // pictures read: a project's picture, sprites, overlays, layered PSD files
    sound,       // sounds imported
    movie,       // movies read, as video guides
    motion,      // motion files captured from
    mesh,        // 3D meshes a project is made from
    exported,    // what is written for other programs: export folders, scenes, movies, frames
    rigTemplate, // rig templates saved and read
    data,        // the program's other data files: curves, lip sync, author sets, skeleton exports
};

// The folder a picker of that kind starts in: for a project, the folder holding the open
// project; for the other kinds, the folder of their last pick, else the open project's own
// folder. Failing those (or when they are gone), the folder of the last pick of any kind, else
// the home folder.
QString pickerStartFolder(pickedFile kind);
// Keeps the folder of the picked file or folder (a path ending in a folder counts as picked in
// the folder holding it) for the pickers of its kind.
void rememberPickedPath(const QString& picked, pickedFile kind);
