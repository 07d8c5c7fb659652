#pragma once

// The 2D lighting window: lights the posed character of the rig canvas as a flat textured
// mesh with one point light, a normal map and optional ambient and specular maps. It loads
// the maps into the canvas, moves the light, sets the ambient strength and the specular
// colour and power, switches the lighting on and off, and saves a copy of the character's
// picture. A floating window, not modal; made once by the application. Main thread only.

#include <QColor>
#include <QWidget>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class animatePageHost;

class LightingWindowController : public QWidget {
    Q_OBJECT
public:
    explicit LightingWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // The check box shows whether the canvas's character is lit.
    void initControls();
    // Copies the controls into the canvas character's lighting, under the canvas's lock.
    void updateLightMat();
    void setSpecularColor(const QColor& colour);
    QColor getSpecularColor() const { return specular_color; }

    QPushButton* filenameBtn = nullptr;
    QPushButton* ambientFilenameBtn = nullptr;
    QPushButton* specularFilenameBtn = nullptr;
    QSlider* lightXSlider = nullptr;
    QSlider* lightYSlider = nullptr;
    QSlider* lightZSlider = nullptr;
    QSlider* ambientSlider = nullptr;
    QPushButton* specularColorPicker = nullptr;
    QLineEdit* specularPowerTextbox = nullptr;
    QCheckBox* enableCheckbox = nullptr;
    QPushButton* applyBtn = nullptr;
    QPushButton* exportBtn = nullptr;

public slots:
    void filenameClick();
    void ambientFilenameClick();
    void specularFilenameClick();
    void applyClick();
    void exportClick();
    void specularColorClick();

private:
    // The first picture chosen in a panel for "png" files; empty when cancelled.
    std::string pickMap(const QString& title);
    void windowDidLoad();

    bool ambient_filename_set = false;
    bool specular_filename_set = false;
    QColor specular_color{Qt::white};
    animatePageHost& host;
};

// The Animate menu's "Lighting and Normal Map Preview": the window floated and shown.
void openLightingWindow(animatePageHost& host);
// The main window's layout switch hides it.
void hideLightingWindow(animatePageHost& host);
