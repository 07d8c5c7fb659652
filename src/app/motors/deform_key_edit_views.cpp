/*
 * Drives the bars for pose editing on grid and poly motors. The pose buttons go through
 * withOverlay, which takes the host's draw lock and runs the work only if the canvas shows the
 * kind of overlay the derived class accepts; edits that change curves then call syncAndRecompute,
 * so the key rows and the baked clip catch up. Stepping between keys bypasses the overlay: it
 * reads the selected motor's key frames and moves the timeline. The derived classes differ in the
 * grid row, their object name and the overlay they accept.
 */
#include "app/motors/deform_key_edit_views.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/motor_panel_controls.h"
#include "app/motors/motor_panel_images.h"
#include "motors/framework/mesh_deform_motor.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "render/components/deform_points_edit_component.h"
#include "state/engine_state.h"
#include "state/key_frame_navigation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <optional>

namespace engine_state = tvk::engine_state;

namespace {

constexpr int kRowControlWidth = 100;
constexpr int kRowControlHeight = 25;
constexpr int kTallHeight = 45;
constexpr int kDoneWidth = 156;
constexpr int kGap = 10;
// The first row lies this far below the panel's top, and each further row is kRowStep lower.
constexpr float kFirstRowFromTop = 100.0f;
constexpr float kRowStep = 60.0f;
constexpr int kDefaultGridResolution = 8;

// Sizes in the panel's points, which are pixels here; a label too narrow for its text in the
// font found grows to show all of it.
QLineEdit* label(QWidget* parent, const char* name, const QString& text, int width, int fontSize)
{
    QLineEdit* made = motorPanels::staticLabel(parent, name, text, false);
    // A size of 0 keeps the font the label was made with, as the grid label does.
    if (fontSize > 0) {
        QFont font("Arial");
        font.setPixelSize(fontSize);
        made->setFont(font);
    }
    // The 12 extra pixels leave room around the text. A text measuring 110 in a label asked to be
    // 100 wide makes it 122 wide.
    const int needed = made->fontMetrics().horizontalAdvance(text) + 12;
    made->resize(std::max(width, needed), kTallHeight);
    // A line edit scrolls to its cursor, so this shows the text from its beginning.
    made->setCursorPosition(0);
    return made;
}

QPushButton* button(QWidget* parent, const char* name, const QString& title, const QString& image = {})
{
    auto* made = new QPushButton(title, parent);
    made->setObjectName(name);
    if (!image.isEmpty()) {
        made->setIcon(motorPanelImage(image));
        made->setIconSize(QSize(16, 16));
    }
    made->resize(kRowControlWidth, kRowControlHeight);
    return made;
}

} // namespace

DeformKeyEditView::DeformKeyEditView(editBarHost& host, bool withGridRow, QWidget* parent)
    : QWidget(parent), host(host)
{
    initUI(withGridRow);
}

void DeformKeyEditView::initUI(bool withGridRow)
{
    descripLabel = label(this, "descripLabel", "Drag nodes to deform mesh.", 300, 20);
    nodesizeLabel = label(this, "nodesizeLabel", "Node UI Size:", 100, 15);
    nodesizeSlider = new QSlider(Qt::Horizontal, this);
    nodesizeSlider->setObjectName("nodesizeSlider");
    nodesizeSlider->setRange(10, 150);
    // Set before the signal is connected, so construction does not reach withOverlay, which calls
    // the pure virtual isOwnOverlay while no derived class exists yet. The overlay therefore keeps
    // its own node size until the user moves the slider.
    nodesizeSlider->setValue(50);
    nodesizeSlider->resize(100, 20);
    connect(nodesizeSlider, &QSlider::valueChanged, this, &DeformKeyEditView::nodeSizeValueChanged);
    // Without the row its three controls stay null, and placeUI tests gridLabel on behalf of all
    // of them.
    if (withGridRow) {
        gridLabel = label(this, "gridLabel", "Grid Resolution:", 150, 0);
        gridText = new QLineEdit(QString::number(kDefaultGridResolution), this);
        gridText->setObjectName("gridText");
        gridText->resize(150, kRowControlHeight);
        createGridBtn = button(this, "createGridBtn", "Create");
        connect(createGridBtn, &QPushButton::clicked, this, &DeformKeyEditView::createGridClick);
    }
    undoBtn = button(this, "undoBtn", "Undo");
    copyBtn = button(this, "copyBtn", "Copy", "ui-toolbar-copy-button.png");
    pasteBtn = button(this, "pasteBtn", "Paste", "ui-toolbar-paste-button.png");
    prevKeyBtn = button(this, "prevKeyBtn", "Prev Key", "ui-toolbar-prev.png");
    nextKeyBtn = button(this, "nextKeyBtn", "Next Key", "ui-toolbar-next.png");
    breakDownBtn = button(this, "breakDownBtn", "Breakdown", "ui-toolbar-breakdown.png");
    clearAnimationBtn = button(this, "clearAnimationBtn", "Clear", "ui-toolbar-delete-button.png");
    doneBtn = button(this, "doneBtn", "Finished Editing");
    doneBtn->resize(kDoneWidth, kTallHeight);
    connect(undoBtn, &QPushButton::clicked, this, &DeformKeyEditView::undoClick);
    connect(copyBtn, &QPushButton::clicked, this, &DeformKeyEditView::copyClick);
    connect(pasteBtn, &QPushButton::clicked, this, &DeformKeyEditView::pasteClick);
    connect(prevKeyBtn, &QPushButton::clicked, this, &DeformKeyEditView::prevClick);
    connect(nextKeyBtn, &QPushButton::clicked, this, &DeformKeyEditView::nextClick);
    connect(breakDownBtn, &QPushButton::clicked, this, &DeformKeyEditView::breakDownClick);
    connect(clearAnimationBtn, &QPushButton::clicked, this, &DeformKeyEditView::clearAnimationClick);
    connect(doneBtn, &QPushButton::clicked, this, &DeformKeyEditView::doneBtnClick);
}

int DeformKeyEditView::getButtonsWidth(int count, int btnWidth) const
{
    return width() / 2 - count * btnWidth / 2 - (count - 1) * kGap;
}

void DeformKeyEditView::placeUI()
{
    // Counts from the panel's bottom and drops by 60 with each row. At a height of 700 the first
    // row is at 600, and Finished Editing lands at 240 with the grid row or at 300 without it.
    float y = float(height()) - kFirstRowFromTop;
    // Controls left to right from the row's start, each lifted by its own amount.
    const auto row = [&](std::initializer_list<std::pair<QWidget*, float>> controls, int count, bool small) {
        float x = float(getButtonsWidth(count, kRowControlWidth));
        for (const auto& [control, lift] : controls) {
            // Small rows force both dimensions. The others keep each control's own width, since a
            // label may have grown to fit its text, and x advances by the width that results.
            if (small)
                control->resize(kRowControlWidth, kRowControlHeight);
            else
                control->resize(control->width(), kTallHeight);
            setViewOriginFromBottom(control, x, y + lift);
            x += float(control->width() + kGap);
        }
        y -= kRowStep;
    };
    row({{descripLabel, 0.0f}}, 3, false);
    row({{nodesizeLabel, 0.0f}, {nodesizeSlider, 10.0f}}, 3, false);
    // Being a small row, this narrows the grid label and its field to 100 by 25, whatever size
    // they were made with.
    if (gridLabel) row({{gridLabel, 0.0f}, {gridText, 5.0f}, {createGridBtn, 5.0f}}, 3, true);
    row({{undoBtn, 0.0f}, {copyBtn, 0.0f}, {pasteBtn, 0.0f}}, 3, true);
    row({{prevKeyBtn, 0.0f}, {nextKeyBtn, 0.0f}}, 2, true);
    row({{breakDownBtn, 0.0f}, {clearAnimationBtn, 0.0f}}, 2, true);
    doneBtn->resize(kDoneWidth, kTallHeight);
    setViewOriginFromBottom(doneBtn, float(width() / 2 - kDoneWidth / 2), y);
}

void DeformKeyEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

// The static cast relies on isOwnOverlay having tested the dynamic type first, so a derived class
// must accept nothing but kinds of deformPointsEditComponent.
deformPointsEditComponent* DeformKeyEditView::overlay() const
{
    deformRenderComponent* shown = host.deformEditor();
    return shown && isOwnOverlay(shown) ? static_cast<deformPointsEditComponent*>(shown) : nullptr;
}

void DeformKeyEditView::withOverlay(const std::function<void(deformPointsEditComponent&)>& work)
{
    // The overlay is looked up inside the lock as well, so the one found is the one worked on.
    // With no matching overlay the work is dropped, and the caller gets no sign of it.
    host.underDrawLock([&] {
        if (deformPointsEditComponent* shown = overlay()) work(*shown);
    });
}

std::vector<int32_t> DeformKeyEditView::getSelectedMotorKeyFrames() const
{
    meshDeformMotor* motor = engine_state::getSelectedRegionDeformMotor();
    if (!motor) return {};
    return engine_state::collectKnotFrames({motor});
}

void DeformKeyEditView::syncAndRecompute()
{
    tvk::NotificationCenter::defaultCenter().postNotificationName(MAIN_NOTIFY_ANIM_RESYNC_INTERPS, nullptr);
    host.bakeBeforeNextFrame();
}

void DeformKeyEditView::nodeSizeValueChanged(int value)
{
    // The slider's 10 to 150 becomes a factor from 0.1 to 1.5.
    withOverlay([value](deformPointsEditComponent& shown) { shown.setNodeSizeFactor(float(value) / 100.0f); });
}

void DeformKeyEditView::createGridClick()
{
    // Text that is no number asks for the smallest lattice.
    const int resolution = gridText->text().trimmed().toInt();
    withOverlay([resolution](deformPointsEditComponent& shown) {
        // The cast relies on two things: only the grid bar builds the Create button, and its
        // isOwnOverlay lets through nothing but a grid overlay.
        static_cast<deformGridRenderComponent&>(shown).createGrid(resolution);
    });
    // Runs whether or not an overlay was there, since withOverlay reports nothing back.
    syncAndRecompute();
}

void DeformKeyEditView::undoClick()
{
    withOverlay([](deformPointsEditComponent& shown) { shown.undoLast(); });
    syncAndRecompute();
}

// Copying changes no curve, so it needs neither a resync nor a bake, unlike paste.
void DeformKeyEditView::copyClick()
{
    withOverlay([](deformPointsEditComponent& shown) { shown.copyToClipboard(); });
}

void DeformKeyEditView::pasteClick()
{
    withOverlay([](deformPointsEditComponent& shown) { shown.pasteFromClipboard(); });
    syncAndRecompute();
}

void DeformKeyEditView::breakDownClick()
{
    withOverlay([](deformPointsEditComponent& shown) { shown.breakDownAtFrame(); });
    syncAndRecompute();
}

void DeformKeyEditView::clearAnimationClick()
{
    withOverlay([](deformPointsEditComponent& shown) { shown.clearAnimationAtFrame(); });
    syncAndRecompute();
}

// Both searches need the frames sorted and skip a key on the current frame itself. With keys at 0,
// 10 and 20 and the timeline at 10, forward finds 20 and backward finds 0; from 15 they find 20
// and 10.
void DeformKeyEditView::stepToKey(bool forward)
{
    const std::vector<int32_t> frames = getSelectedMotorKeyFrames();
    const int32_t current = engine_state::getCurrentTime();
    std::optional<int32_t> target;
    if (forward) {
        const auto after = std::upper_bound(frames.begin(), frames.end(), current);
        if (after != frames.end()) target = *after;
    } else {
        const auto before = std::lower_bound(frames.begin(), frames.end(), current);
        if (before != frames.begin()) target = *std::prev(before);
    }
    // Empty past the last key going forward, before the first going back, and when there are no
    // keys at all; the timeline then stays where it is.
    if (target) host.showFrame(*target);
}

void DeformKeyEditView::prevClick()
{
    stepToKey(false);
}

void DeformKeyEditView::nextClick()
{
    stepToKey(true);
}

void DeformKeyEditView::doneBtnClick()
{
    // As host is still used after the signal, a directly connected slot may hide the bar but must
    // not delete it.
    emit editingFinished();
    host.finishDeformEditing();
}

DeformGridEditView::DeformGridEditView(editBarHost& host, QWidget* parent)
    : DeformKeyEditView(host, true, parent)
{
    setObjectName("DeformGridEditView");
}

// This test is what lets createGridClick treat the overlay as a grid. It also gives false for
// null.
bool DeformGridEditView::isOwnOverlay(deformRenderComponent* shown) const
{
    return dynamic_cast<deformGridRenderComponent*>(shown) != nullptr;
}

DeformPolyEditView::DeformPolyEditView(editBarHost& host, QWidget* parent)
    : DeformKeyEditView(host, false, parent)
{
    setObjectName("DeformPolyEditView");
}

// Keeps this bar's buttons from acting on an overlay that is no poly editor.
bool DeformPolyEditView::isOwnOverlay(deformRenderComponent* shown) const
{
    return dynamic_cast<deformPolyRenderComponent*>(shown) != nullptr;
}
