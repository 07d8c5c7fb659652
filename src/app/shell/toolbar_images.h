#pragma once

// The pictures of the main window's toolbar and mode popover, drawn here rather than shipped:
// one small line drawing per image name ("ui-toolbar-export.png", "mode-rig.png", ...). An
// unknown name gives an empty icon. Main thread only (drawing needs the GUI application).

#include <QIcon>

QIcon toolbarImage(const QString& name);
