/*
 * Lets the user pick a rectangle of the picture and keys it as the selected region's image.
 * regenProcess brings the manager's list of rectangles in line with the mesh grid, the canvas
 * holds the picked index, and setClick writes that index to the region's swap motor. startRender
 * turns the canvas on or off and showSheet only shows the window, so opening the sheet takes both.
 * Set and Close end in endSheet, while dismissing the window just stops the drawing.
 */
#include "app/editing/swap_image_window.h"

#include "app/controls/interface_helpers.h"
#include "app/editing/editing_hosts.h"
#include "app/editing/texture_picking_view.h"
#include "model/mesh_grid.h"
#include "model/region_layout.h"
#include "motors/scene/mesh_uv_motor_manager.h"
#include "platform/ui_bridge.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

namespace engine_state = tvk::engine_state;

// The corners come from float arithmetic repeated at each regeneration, so they are compared with
// a tolerance on each axis: a difference of 0.0000005 still matches, 0.00001 does not.
bool sameSwapCorner(const glm::vec2& a, const glm::vec2& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f;
}

} // namespace

SwapImageWindowController::SwapImageWindowController(swapSheetHost& host, QWidget* parent)
    : QDialog(parent), host(host)
{
    setObjectName("SwapImageWindowController");
    setWindowTitle("Local Region Image");

    renderView = new SwapImageRenderView(this);
    renderView->setFixedSize(600, 600);
    renderView->setParentController(this);
    regenBtn = new QPushButton("Regenerate", this);
    regenBtn->setObjectName("regenBtn");
    regenBtn->setToolTip("Reads the meshing's regions again.");
    setBtn = new QPushButton("Set", this);
    setBtn->setObjectName("setBtn");
    setBtn->setToolTip("Keys the picked image on the selected region at the current frame.");
    // Stays off until portionPicked is called, so that Set is not offered before a first pick.
    setBtn->setEnabled(false);
    okBtn = new QPushButton("Close", this);
    okBtn->setObjectName("okBtn");

    auto* hint = new QLabel("Click the part of the picture the region should show, then Set. "
                            "Right-drag pans, the wheel zooms.",
                            this);
    hint->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(regenBtn);
    buttons->addStretch(1);
    buttons->addWidget(okBtn);
    buttons->addWidget(setBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(renderView);
    layout->addLayout(buttons);

    connect(regenBtn, &QPushButton::clicked, this, &SwapImageWindowController::regenClick);
    connect(setBtn, &QPushButton::clicked, this, &SwapImageWindowController::setClick);
    connect(okBtn, &QPushButton::clicked, this, &SwapImageWindowController::okClick);
    // Closing the window is the close button.
    connect(this, &QDialog::rejected, this, [this] { renderView->setDrawActive(false); });
}

// Starting resets response to a cancel, so a window dismissed without a button reports one.
// Stopping leaves response alone.
void SwapImageWindowController::startRender(bool flag)
{
    renderView->setDrawActive(flag);
    if (flag) {
        response = kCancelResponse;
        renderView->setRefreshBaseRender(true);
        renderView->resetCamera();
    }
}

void SwapImageWindowController::regenProcess()
{
    meshUVMotorManager* manager = engine_state::getGlobalUVMotorManager();
    const meshGrid* grid = engine_state::getGlobalMeshGrid();
    if (!manager) return;
    std::map<int32_t, meshUVImage>& images = manager->getImages();
    // Every image is marked invalid first, and those whose rectangle turns up in the grid again
    // are made valid below. The rest stay in the map under their ids instead of being erased, and
    // without a grid that is all of them.
    for (auto& entry : images)
        entry.second.invalidate();
    uv_scaling = glm::vec2(1.0f, 1.0f);
    if (grid)
        for (const auto& [low, high] : meshBoneUtil::computeGridEntityBoxes(*grid, uv_scaling)) {
            // The comparison is made on scaled corners, while addImage is given the unscaled ones
            // together with the factor. A corner at (10, 20) with a uv_scaling of (0.5, 0.25) is
            // looked up as (5, 5).
            const glm::vec2 lower = low * uv_scaling, upper = high * uv_scaling;
            // Each opening would otherwise add the same rectangles again, growing the project.
            auto same = std::find_if(images.begin(), images.end(), [&](const auto& entry) {
                // Entries with an id of 0 or less are never matched. Requiring an invalid entry
                // lets each one be claimed once per pass: of two equal boxes, the first revives
                // the stored entry and the second has to find another one or be added.
                const meshUVImage& image = entry.second;
                return entry.first > 0 && !image.valid && sameSwapCorner(image.lower_pt, lower) &&
                       sameSwapCorner(image.upper_pt, upper);
            });
            if (same != images.end())
                same->second.valid = true;
            else
                manager->addImage(low, high, uv_scaling);
        }
    renderView->setShouldCreatePortionRenders(true);
}

void SwapImageWindowController::regenClick()
{
    regenProcess();
}

void SwapImageWindowController::setSwapIndex(int tag)
{
    renderView->setSelectSwapIndex(tag);
}

void SwapImageWindowController::portionPicked()
{
    setBtn->setEnabled(true);
}

void SwapImageWindowController::showSheet()
{
    if (QWidget* window = host.sheetWindow())
        showAsSheet(this, window);
    else
        show();
}

void SwapImageWindowController::setClick()
{
    // Only the first selected region is keyed, however many are selected. If it has no swap motor,
    // the sheet stays open and no undo step is added.
    const std::vector<meshRenderRegion*>& regions = engine_state::getSelectedRegions();
    meshUVMotorManager* manager = engine_state::getGlobalUVMotorManager();
    meshUVSwapMotor* motor = manager && !regions.empty() ? manager->getMotorForRegion(regions.front()) : nullptr;
    if (!motor) {
        tvk::ui_bridge::showErrorAlert("Cannot Set Image Swap",
                                        "Select a region and check Enable Image Swap on it first.");
        return;
    }
    engine_state::pushUndoState(engine_state::UNDO_ANIMATION, true, true);
    const int tag = renderView->getSelectSwapIndex();
    // The key lands at the time stored in set_val_time, not at a time read when the button is
    // clicked.
    host.underDrawLock([&] { motor->setImageKey(set_val_time, tag); });
    endSheet(kSetResponse);
}

void SwapImageWindowController::okClick()
{
    endSheet(kCancelResponse);
}

// Drawing stops before the dialog is hidden, and response is set before done, whose finished
// signal may lead a receiver to read it.
void SwapImageWindowController::endSheet(int code)
{
    startRender(false);
    response = code;
    done(code);
}
