#pragma once

// A window of its own showing a second meshing canvas in a scroll area, at a fixed size of up
// to the window's greatest size; the regions list window shows the region picked in it on this
// canvas. Made on first use by the application delegate. Main thread only.

#include <QWidget>

class QScrollArea;
class TextureGridRenderView;

class TextureGridWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr float kStartSize = 512.0f;

    explicit TextureGridWindowController(QWidget* parent = nullptr);

    TextureGridRenderView* getRenderView() const { return renderView; }
    // The window grows no larger than this (its frame around the canvas included).
    void setMaxWindowSize(float width, float height);
    float getMaxWindowWidth() const { return max_window_width; }
    float getMaxWindowHeight() const { return max_window_height; }
    // The canvas takes that size, which becomes the window's greatest size.
    void resizeRenderView(float width, float height);

    QScrollArea* mainScrollView = nullptr;

protected:
    // The canvas draws only while the window shows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createScrollView();

    TextureGridRenderView* renderView = nullptr;
    float max_window_width = kStartSize;
    float max_window_height = kStartSize;
};
