/*
 * Hosts a meshing canvas in a scroll area and ties three sizes together: the canvas, the window's
 * limit and the stored greatest size change in one call. Showing and hiding the window switch the
 * canvas's drawing on and off.
 */
#include "app/editing/texture_grid_window.h"

#include "app/canvas/meshing/texture_grid_render_view.h"

#include <QScrollArea>
#include <QVBoxLayout>

TextureGridWindowController::TextureGridWindowController(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("TextureGridWindowController");
    setWindowTitle("Texture Grid");
    createScrollView();
    resize(int(kStartSize), int(kStartSize));
}

void TextureGridWindowController::createScrollView()
{
    renderView = new TextureGridRenderView;
    renderView->setObjectName("textureGridWindowCanvas");
    renderView->setFixedSize(int(kStartSize), int(kStartSize));
    mainScrollView = new QScrollArea(this);
    mainScrollView->setFrameShape(QFrame::NoFrame);
    mainScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mainScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area becomes the canvas's parent and deletes it, so renderView is a plain
    // pointer.
    mainScrollView->setWidget(renderView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainScrollView);
    setMaxWindowSize(kStartSize, kStartSize);
    // Focus given to the window lands on the canvas, so key presses reach it without a click
    // first.
    setFocusProxy(renderView);
}

void TextureGridWindowController::setMaxWindowSize(float width, float height)
{
    max_window_width = width;
    max_window_height = height;
    setMaximumSize(int(width), int(height));
}

void TextureGridWindowController::resizeRenderView(float width, float height)
{
    // The limit is raised before the canvas grows, so the window may be enlarged to show all of
    // it.
    setMaxWindowSize(width, height);
    renderView->setFixedSize(int(width), int(height));
}

void TextureGridWindowController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    renderView->setDrawActive(true);
}

void TextureGridWindowController::hideEvent(QHideEvent* event)
{
    renderView->setDrawActive(false);
    QWidget::hideEvent(event);
}
