#pragma once

// A window listing the names of the character's regions (the mesh grid's, in the grid's
// order); choosing one shows that region's wireframe alone on the texture grid window's
// canvas. It reads the grid whenever it shows or is told to reload. Made on first use by the
// application delegate. Main thread only.

#include <QWidget>

#include <functional>

class QTableWidget;
class TextureGridRenderView;

class TextureRegionsWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;

    // The chosen region shows on the canvas the getter answers; nothing while it answers null.
    explicit TextureRegionsWindowController(std::function<TextureGridRenderView*()> canvas,
                                            QWidget* parent = nullptr);

    QTableWidget* getRegionsListView() const { return regionsListView; }
    // The rows become the grid's regions again; none without a grid.
    void reloadData();
    // The chosen row's wireframe alone on the texture grid window's canvas (none for no row).
    void tableViewSelectionDidChange();

    QTableWidget* regionsListView = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<TextureGridRenderView*()> canvas;
};
