#pragma once

// The pictures of the main window's toolbar and mode popover, drawn here rather than shipped:
// one small line drawing per image name ("ui-toolbar-export.png", "mode-rig.png", ...). An
// unknown name gives an empty icon. Main thread only (drawing needs the GUI application).

#include <QIcon>

#include <functional>

class QPainter;
class QToolButton;
class QWidget;

QIcon toolbarImage(const QString& name);

// A 64 x 64 icon of a line drawing made with the toolbar's pen (light grey, 3 wide, round
// ends), for the other panels that draw their pictures the same way.
QIcon drawnImage(const std::function<void(QPainter&)>& draw);

// A button of the side bars: the named picture left of the title, 32 x 32, with the tip.
QToolButton* makeImageButton(QWidget* parent, const QString& title, const QString& image, const QString& tip);
