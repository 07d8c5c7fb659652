/*
 * Passes the boundary remesh choice on: Remesh cuts along the strokes kept by the canvas and then
 * calls done, Cancel calls done alone. The bar holds no state of the remesh itself, and placeUI
 * sets the same fixed places on every resize.
 */
#include "app/editing/texture_boundary_remesh_view.h"

#include "app/canvas/meshing/texture_grid_render_view.h"
#include "app/controls/toolbar_images.h"

#include <QLabel>
#include <QToolButton>

TextureBoundaryRemeshView::TextureBoundaryRemeshView(TextureGridRenderView* canvas, std::function<void()> done,
                                                     QWidget* parent)
    : QWidget(parent), canvas(canvas), done(std::move(done))
{
    instructLabel = new QLabel("Click and drag to draw out boundary regions for remeshing.", this);
    remeshBtn = makeImageButton(this, "Remesh", "ui-toolbar-remesh-selection.png", "Remesh the texture.");
    cancelBtn = makeImageButton(this, "Cancel", "ui-toolbar-cancel.png", "Cancel this operation.");
    connect(remeshBtn, &QToolButton::clicked, this, &TextureBoundaryRemeshView::remeshClick);
    connect(cancelBtn, &QToolButton::clicked, this, &TextureBoundaryRemeshView::cancelClick);
    placeUI();
}

void TextureBoundaryRemeshView::remeshClick()
{
    // The cut has to come before done(), which takes the page out of this mode.
    canvas->remeshWithSelectedRegionTris();
    done();
}

void TextureBoundaryRemeshView::cancelClick()
{
    done();
}

void TextureBoundaryRemeshView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeUI();
}

void TextureBoundaryRemeshView::placeUI()
{
    // From the top: the instructions, then the two buttons.
    instructLabel->setGeometry(0, 0, 480, 50);
    // Starts 20 points above the label's lower edge; being made later, the button lies on top
    // there.
    remeshBtn->setGeometry(0, 30, 180, 50);
    cancelBtn->setGeometry(0, 100, 180, 50);
}
