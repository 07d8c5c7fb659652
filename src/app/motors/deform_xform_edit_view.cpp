/*
 * Builds and places a hint and a button, and passes the end of editing on to the host. The
 * controls get provisional geometry when made, and each resize places them anew. Nothing here
 * touches the motor.
 */
#include "app/motors/deform_xform_edit_view.h"

#include "app/controls/interface_helpers.h"
#include "app/motors/edit_bar_host.h"
#include "app/motors/edit_bar_layout.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kDescriptionWidth = 150;

} // namespace

DeformXformEditView::DeformXformEditView(editBarHost& host, QWidget* parent) : QWidget(parent), host(host)
{
    setObjectName("DeformXformEditView");
    initUI();
}

void DeformXformEditView::initUI()
{
    const QString text = "Click & Drag to Set Origin";
    descripLabel = new QLineEdit(text, this);
    descripLabel->setObjectName("descripLabel");
    makeLabelStatic(descripLabel);
    // Wider than 150 where the font found needs it, so the whole sentence shows.
    const int needed = descripLabel->fontMetrics().horizontalAdvance(text) + 12;
    // The 12 extra pixels leave room for the field's margins. A text 170 wide gives 182, while one
    // 120 wide keeps the minimum of 150.
    descripLabel->setGeometry(10, 15, std::max(kDescriptionWidth, needed), 15);
    // Shows the text from its beginning should it ever be wider than the field.
    descripLabel->setCursorPosition(0);
    doneBtn = new QPushButton("Finished Editing", this);
    doneBtn->setObjectName("doneBtn");
    doneBtn->setGeometry(5, 15, editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    connect(doneBtn, &QPushButton::clicked, this, &DeformXformEditView::doneBtnClick);
}

void DeformXformEditView::placeUI()
{
    const float h = float(height());
    // Keeps the width measured from the font in initUI and changes only the height.
    descripLabel->resize(descripLabel->width(), editBarLayout::kButtonHeight);
    setViewOriginFromBottom(descripLabel, float(width() / 2 - descripLabel->width() / 2), h - 100.0f);
    doneBtn->resize(editBarLayout::kButtonWidth, editBarLayout::kButtonHeight);
    setViewOriginFromBottom(doneBtn, float(width() / 2 - editBarLayout::kButtonWidth / 2), h - 180.0f);
}

void DeformXformEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

// The signal goes out first and the host is used afterwards, so a slot must not delete the bar
// directly.
void DeformXformEditView::doneBtnClick()
{
    // The origin was keyed on the motor as it was dragged: nothing is left to commit.
    emit editingFinished();
    host.finishDeformEditing();
}
