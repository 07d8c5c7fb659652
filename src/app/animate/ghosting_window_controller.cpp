/*
 * Lets the user set up onion skinning and applies each change as it is made. Moving a slider
 * relabels and then pushes all three slider values to the canvas through updateGhosting, and the
 * switch goes the same way. A picked colour takes another path: into the engine state, out to the
 * preferences, onto the posed character if there is one, and back to its button. loadSettings runs
 * the other way, from canvas and engine state to the widgets, and must not set off updateGhosting
 * while it does so.
 */
#include "app/animate/ghosting_window_controller.h"

#include "app/animate/animate_hosts.h"
#include "app/canvas/rig_render_view.h"
#include "document/app_preferences.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace engine_state = tvk::engine_state;

namespace {

// The components are passed on as fractions from 0 to 1, and the alpha is fixed at opaque.
QColor wellColour(const glm::vec3& c)
{
    return QColor::fromRgbF(c.r, c.g, c.b, 1.0f);
}

} // namespace

GhostingWindowController::GhostingWindowController(animatePageHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("GhostingWindowController");
    setWindowTitle("Onion Skinning");
    setWindowModality(Qt::ApplicationModal);
    auto slider = [this](const char* name, int min, int max, int value) {
        auto* made = new QSlider(Qt::Horizontal, this);
        made->setObjectName(name);
        made->setRange(min, max);
        made->setValue(value);
        // Connected last, after the range and the value are set. Either of those can emit
        // valueChanged, and updateUI would then use labels and sliders that the constructor has
        // not made yet.
        connect(made, &QSlider::valueChanged, this, [this] {
            updateUI();
            updateGhosting();
        });
        return made;
    };
    prevFramesSlider = slider("prevFramesSlider", 0, 10, 2);
    nextFramesSlider = slider("nextFramesSlider", 0, 10, 2);
    frameStepSlider = slider("frameStepSlider", 1, 10, 1);
    prevFramesLabel = new QLabel(this);
    prevFramesLabel->setObjectName("prevFramesLabel");
    nextFramesLabel = new QLabel(this);
    nextFramesLabel->setObjectName("nextFramesLabel");
    frameStepLabel = new QLabel(this);
    frameStepLabel->setObjectName("frameStepLabel");
    enableBtn = new QCheckBox("Onion Skinning", this);
    enableBtn->setObjectName("enableBtn");
    // toggled also fires when code changes the box, not just on a click, which is why loadSettings
    // blocks it.
    connect(enableBtn, &QCheckBox::toggled, this, [this] { updateGhosting(); });
    prevColorWell = new QPushButton(this);
    prevColorWell->setObjectName("prevColorWell");
    nextColorWell = new QPushButton(this);
    nextColorWell->setObjectName("nextColorWell");
    connect(prevColorWell, &QPushButton::clicked, this, [this] {
        const QColor picked = pickColour(prevColorWell, "Previous Frames Colour");
        // A cancelled dialog gives an invalid colour, and the stored one stays.
        if (picked.isValid()) setPrevColor(picked);
    });
    connect(nextColorWell, &QPushButton::clicked, this, [this] {
        const QColor picked = pickColour(nextColorWell, "Next Frames Colour");
        if (picked.isValid()) setNextColor(picked);
    });
    backBtn = new QPushButton("Back", this);
    backBtn->setObjectName("backBtn");
    connect(backBtn, &QPushButton::clicked, this, [this] { backClick(); });

    auto* grid = new QGridLayout;
    grid->addWidget(enableBtn, 0, 0, 1, 2);
    grid->addWidget(prevFramesLabel, 1, 0);
    grid->addWidget(prevFramesSlider, 1, 1);
    grid->addWidget(nextFramesLabel, 2, 0);
    grid->addWidget(nextFramesSlider, 2, 1);
    grid->addWidget(frameStepLabel, 3, 0);
    grid->addWidget(frameStepSlider, 3, 1);
    grid->addWidget(new QLabel("Previous Frames Colour:", this), 4, 0);
    grid->addWidget(prevColorWell, 4, 1);
    grid->addWidget(new QLabel("Next Frames Colour:", this), 5, 0);
    grid->addWidget(nextColorWell, 5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(backBtn);
    layout->addLayout(row);
    resize(380, 260);
    // The labels have no text until this call, which needs all three sliders and labels to exist.
    updateUI();
}

void GhostingWindowController::loadSettings()
{
    RigRenderView* canvas = host.canvas();
    if (!canvas) return;
    prevFramesLabel->setText(QString::asprintf("Previous Frames: %d", canvas->getGhostingBackTimes()));
    nextFramesLabel->setText(QString::asprintf("Next Frames: %d", canvas->getGhostingFrontTimes()));
    frameStepLabel->setText(QString::asprintf("Frame Step: %d", canvas->getGhostingStepTimes()));
    // Without the blocker, setChecked could emit toggled, and updateGhosting would overwrite the
    // canvas's counts and step with the slider values. It holds until the end of the method.
    const QSignalBlocker block(enableBtn);
    enableBtn->setChecked(canvas->getGhostingEnable());
    showWellColour(prevColorWell, wellColour(engine_state::getGhostPrevColor()));
    showWellColour(nextColorWell, wellColour(engine_state::getGhostNextColor()));
}

void GhostingWindowController::updateUI()
{
    prevFramesLabel->setText(QString::asprintf("Previous Frames: %d", prevFramesSlider->value()));
    nextFramesLabel->setText(QString::asprintf("Next Frames: %d", nextFramesSlider->value()));
    frameStepLabel->setText(QString::asprintf("Frame Step: %d", frameStepSlider->value()));
}

void GhostingWindowController::updateGhosting()
{
    RigRenderView* canvas = host.canvas();
    if (canvas) {
        // The canvas gets all three values together, so a change to one slider sends the other two
        // again as they stand.
        if (enableBtn->isChecked())
            canvas->enableGhostingRender(prevFramesSlider->value(), nextFramesSlider->value(), frameStepSlider->value());
        else
            canvas->clearGhostingRender();
    }
    // The colours go to the character whether the switch is on or off, and also when there is no
    // canvas.
    if (posedCharacterMesh* entity = engine_state::getRenderPoseEntity()) {
        const glm::vec3 prev = engine_state::getGhostPrevColor(), next = engine_state::getGhostNextColor();
        entity->setGhostPrevColor(prev.r, prev.g, prev.b);
        entity->setGhostNextColor(next.r, next.g, next.b);
    }
}

void GhostingWindowController::setPrevColor(const QColor& colour)
{
    // The engine state is set before the preferences are saved, so that the save finds the new
    // colour there.
    engine_state::setGhostPrevColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
    saveAppPreferences();
    if (posedCharacterMesh* entity = engine_state::getRenderPoseEntity())
        entity->setGhostPrevColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
    showWellColour(prevColorWell, colour);
}

void GhostingWindowController::setNextColor(const QColor& colour)
{
    engine_state::setGhostNextColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
    saveAppPreferences();
    if (posedCharacterMesh* entity = engine_state::getRenderPoseEntity())
        entity->setGhostNextColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
    showWellColour(nextColorWell, colour);
}

QColor GhostingWindowController::pickColour(QPushButton* well, const QString& title)
{
    // The proposed colour is read back from the button's palette, where showWellColour put it.
    QColorDialog dialog(well->palette().color(QPalette::Button), this);
    dialog.setObjectName("ghostColourDialog");
    dialog.setWindowTitle(title);
    // Qt's own dialog is used on every platform instead of the system's colour panel.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
}

void GhostingWindowController::showWellColour(QPushButton* well, const QColor& colour)
{
    QPalette shown = well->palette();
    // The palette entry is what pickColour reads back, while the style sheet below paints the
    // button. Both have to be set, or the next pick would start from a colour other than the one
    // shown. name() gives the #rrggbb form, so pure red becomes #ff0000.
    shown.setColor(QPalette::Button, colour);
    well->setPalette(shown);
    well->setAutoFillBackground(true);
    well->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
}

void GhostingWindowController::backClick()
{
    // Every change was applied when it was made, so closing has nothing left to store or take
    // back.
    done(QDialog::Accepted);
}
