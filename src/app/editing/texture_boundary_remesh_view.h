#pragma once

// The meshing page's bar while boundary remesh is on: the user strokes over the triangles to
// cut along, then Remesh cuts the regions apart there, or Cancel leaves them. Either way the
// page goes back to its normal state through the done callback. Main thread only.

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class TextureGridRenderView;

class TextureBoundaryRemeshView : public QWidget {
    Q_OBJECT
public:
    TextureBoundaryRemeshView(TextureGridRenderView* canvas, std::function<void()> done, QWidget* parent = nullptr);

    QLabel* instructLabel = nullptr;
    QToolButton* remeshBtn = nullptr;
    QToolButton* cancelBtn = nullptr;

public slots:
    void remeshClick();
    void cancelClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeUI();

    TextureGridRenderView* canvas;
    std::function<void()> done;
};
