/*
 * Ties a small tool window's controls to the GuideCanvas held by engine_state, and decides when
 * its strokes are read and written. The slots write straight to that canvas, looking it up on each
 * call and doing nothing when there is none. initControls belongs to each opening: it sets
 * painting, copies the brush into the controls and then loads the clip's strokes. windowWillClose
 * tests and clears painting, so one opening leads to one save on closing.
 */
#include "app/canvas/guide_canvas_dialog.h"

#include "app/canvas/rig_canvas_host.h"
#include "app/canvas/rig_render_view.h"
#include "app/controls/color_well.h"
#include "document/engine_values.h"
#include "document/project_files.h"
#include "platform/ui_bridge.h"
#include "state/engine_state.h"
#include "state/guide_canvas.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <mutex>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kSmallestRadius = 1;
constexpr int kLargestRadius = 20;

} // namespace

// tools is kept as a reference, so it has to outlive the dialog.
GuideCanvasDialog::GuideCanvasDialog(rigCanvasTools& tools, QWidget* parent) : QDialog(parent), tools(tools)
{
    setObjectName("GuideCanvasDialog");
    setWindowTitle("Draw Guides");
    // A tool window over the main one, which stays usable.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setModal(false);

    colorPicker = new NSColorWellWithAlpha(this);
    colorPicker->setObjectName("colorPicker");
    radiusSlider = new QSlider(Qt::Horizontal, this);
    radiusSlider->setObjectName("radiusSlider");
    radiusSlider->setRange(kSmallestRadius, kLargestRadius);
    eraseCheck = new QCheckBox("Erase", this);
    eraseCheck->setObjectName("eraseCheck");
    clearBtn = new QPushButton("Clear Frame", this);
    clearBtn->setObjectName("clearBtn");
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("statusLabel");
    statusLabel->setWordWrap(true);
    statusLabel->hide();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    form->addRow("Brush Color:", colorPicker);
    form->addRow("Brush Radius:", radiusSlider);
    form->addRow("", eraseCheck);
    layout->addLayout(form);
    layout->addWidget(clearBtn, 0, Qt::AlignHCenter);
    layout->addWidget(statusLabel);

    connect(colorPicker, &NSColorWellWithAlpha::colorPicked, this, &GuideCanvasDialog::colorClick);
    // Connected after setRange, which lifts the slider's initial 0 to 1 and would otherwise send
    // that radius to the canvas.
    connect(radiusSlider, &QSlider::valueChanged, this, &GuideCanvasDialog::radiusSlide);
    connect(eraseCheck, &QCheckBox::toggled, this, &GuideCanvasDialog::eraseClick);
    connect(clearBtn, &QPushButton::clicked, this, &GuideCanvasDialog::clearClick);
    resize(280, 150);
}

void GuideCanvasDialog::initControls()
{
    // Set before the canvas is looked up, so closing still switches guide painting off when no
    // canvas was found.
    painting = true;
    statusLabel->hide();
    GuideCanvas* canvas = engine_state::getGuideCanvas();
    if (!canvas) return;
    const float* color = canvas->getColor();
    // The canvas keeps three colour channels, so the well is shown opaque, and colorClick likewise
    // passes on no alpha.
    colorPicker->setColor(QColor::fromRgbF(color[0], color[1], color[2], 1.0f));
    {
        // The controls show the canvas; they do not set it.
        const QSignalBlocker blockSlider(radiusSlider), blockCheck(eraseCheck);
        // The slider holds whole numbers within its range: a radius of 4.7 shows as 4 and one of
        // 25 as 20. With signals blocked, the canvas keeps its exact value.
        radiusSlider->setValue(int(canvas->getRadius()));
        eraseCheck->setChecked(canvas->getErase());
    }
    // Strokes a failed save left behind are written before the file is read again, or kept.
    if (canvas->hasUnsavedStrokes() && !engine_state::saveGuideCanvas()) {
        statusLabel->setText(QString::fromStdString("The guide drawings could not be written to " +
                                                    engine_state::getGuideCanvasPath() +
                                                    "; they are kept and written when this window closes."));
        statusLabel->show();
        // Leaving here skips the load, so the strokes still waiting to be written are not replaced
        // by those in the file.
        return;
    }
    RigRenderView* view = tools.canvas();
    // Starts out empty because there may be no rig canvas. When there is one, the lock lasts to
    // the end of the function, so no frame draws the strokes while they are being loaded.
    std::unique_lock<std::mutex> drawing;
    if (view) drawing = std::unique_lock<std::mutex>(*view->getDrawLock());
    engine_state::loadGuideCanvas(engine_state::getActiveClipName());
    if (!canvas->getLoadError().empty()) {
        statusLabel->setText(QString::fromStdString("Not every guide could be read: " + canvas->getLoadError() + "."));
        statusLabel->show();
    }
}

void GuideCanvasDialog::colorClick()
{
    const QColor color = colorPicker->color();
    if (GuideCanvas* canvas = engine_state::getGuideCanvas())
        canvas->setColor(float(color.redF()), float(color.greenF()), float(color.blueF()));
}

void GuideCanvasDialog::radiusSlide()
{
    if (GuideCanvas* canvas = engine_state::getGuideCanvas()) canvas->setRadius(float(radiusSlider->value()));
}

void GuideCanvasDialog::clearClick()
{
    // Clears only the frame at the engine's current time; the clip's other frames keep their
    // strokes.
    if (GuideCanvas* canvas = engine_state::getGuideCanvas()) canvas->clearFrame(engine_state::getCurrentTime());
}

void GuideCanvasDialog::eraseClick()
{
    if (GuideCanvas* canvas = engine_state::getGuideCanvas()) canvas->setErase(eraseCheck->isChecked());
}

void GuideCanvasDialog::windowWillClose()
{
    // Makes a second call harmless, for instance when a change of mode has already closed the
    // painting and reject follows.
    if (!painting) return;
    painting = false;
    // Painting stops before the save, so no stroke can be added after the file has been written.
    if (RigRenderView* view = tools.canvas()) view->setGuideCanvasActive(false);
    if (!engine_state::saveGuideCanvas())
        tvk::ui_bridge::showErrorAlert("Unable to Save Guides",
                                        "The guide drawings could not be written to " + engine_state::getGuideCanvasPath() + ".");
}

void GuideCanvasDialog::reject()
{
    // Saving comes first and its result is not consulted, so a failed save raises the alert but
    // does not keep the window open.
    windowWillClose();
    QDialog::reject();
}
