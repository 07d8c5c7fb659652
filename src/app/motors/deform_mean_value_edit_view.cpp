/*
 * Offers two buttons for cage editing and passes their clicks on: one clears the cage's animation
 * and has the host bake again, the other ends the editing. The buttons are made once and placed
 * anew at every resize. The panel keeps no reference to the cage or its motor.
 */
#include "app/motors/deform_mean_value_edit_view.h"

#include <QPushButton>

#include "app/motors/edit_bar_host.h"
#include "app/motors/edit_bar_layout.h"
#include "document/ui_bridge_edits.h"

namespace {

// Distances from the panel's top to each button's bottom edge.
constexpr int kClearBottom = 80;
constexpr int kDoneBottom = 150;

} // namespace

DeformMeanValueEditView::DeformMeanValueEditView(editBarHost& host, QWidget* parent)
    : QWidget(parent), host(host)
{
    initUI();
}

void DeformMeanValueEditView::initUI()
{
    clearBtn = new QPushButton(QStringLiteral("Clear Animation"), this);
    clearBtn->setObjectName(QStringLiteral("clearBtn"));
    doneBtn = new QPushButton(QStringLiteral("Finished Editing"), this);
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    // Both start in the same spot; the first resize event separates them through placeUI.
    for (QPushButton* button : {clearBtn, doneBtn})
        button->setGeometry(5, 15, editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    connect(clearBtn, &QPushButton::clicked, this, &DeformMeanValueEditView::clearBtnClick);
    connect(doneBtn, &QPushButton::clicked, this, &DeformMeanValueEditView::doneBtnClick);
}

void DeformMeanValueEditView::placeUI()
{
    const int x = width() / 2 - editBarLayout::kButtonWidth / 2;
    // The constants give bottom edges, so the button's height is taken off to get the top edge
    // that setGeometry expects.
    clearBtn->setGeometry(x, kClearBottom - editBarLayout::kButtonHeight, editBarLayout::kButtonWidth,
                          editBarLayout::kButtonHeight);
    doneBtn->setGeometry(x, kDoneBottom - editBarLayout::kButtonHeight, editBarLayout::kButtonWidth,
                         editBarLayout::kButtonHeight);
}

void DeformMeanValueEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void DeformMeanValueEditView::clearBtnClick()
{
    // On false the click ends here, with no bake and no signal.
    if (!tvk::ui_bridge::clearCageAnimation()) return;
    host.bakeBeforeNextFrame();
    emit animationCleared();
}

void DeformMeanValueEditView::doneBtnClick()
{
    // The panel has to outlive this signal, because host is read from it on the next line.
    emit editingFinished();
    host.finishDeformEditing();
}
