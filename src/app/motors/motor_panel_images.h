#pragma once

// The pictures of the motor panels' buttons and of each motor type in the install sheets,
// drawn here rather than shipped, by image name ("ui-toolbar-ikmotor.png", ...). Names the
// panels do not draw come from the toolbar's pictures; an unknown name gives an empty icon.
// Main thread only.

#include <QIcon>

QIcon motorPanelImage(const QString& name);
