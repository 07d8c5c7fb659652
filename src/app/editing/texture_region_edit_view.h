#pragma once

// The meshing page's bar in its normal state: the commands on the regions selected in the
// main window's regions table. Grow, Subdivide, Sculpt and Local Remesh act on one region;
// Remove on any selection and Merge on two or more; Custom Poly and New are always offered.
// Each command that changes the grid is one undo step of the texture mesh. Main thread only.

#include <QWidget>

class QLabel;
class QToolButton;
class TextureGridRenderView;
class meshingPageHost;

class TextureRegionEditView : public QWidget {
    Q_OBJECT
public:
    TextureRegionEditView(TextureGridRenderView* canvas, meshingPageHost& host, QWidget* parent = nullptr);
    ~TextureRegionEditView() override;

    // Two rows from the top: the modification functions, then the mesh functions.
    Q_INVOKABLE void placeUI();

    QLabel* mod_label = nullptr;
    QLabel* mesh_label = nullptr;
    QToolButton* growBtn = nullptr;
    QToolButton* subdivideBtn = nullptr;
    QToolButton* sculptBtn = nullptr;
    QToolButton* localRemeshBtn = nullptr;
    QToolButton* polyCustomBtn = nullptr;
    QToolButton* mergeBtn = nullptr;
    QToolButton* newBtn = nullptr;
    QToolButton* removeBtn = nullptr;

public slots:
    // Asks for the number of steps; each takes one ring of neighbouring grid triangles.
    void growClick();
    // Asks first; splits each triangle of the region into four.
    void subdivideClick();
    // The sculpt bar on the region, or the polygon editor for a custom polygon region.
    void sculptClick();
    // The remesh sheet for the selected region.
    void localRemeshClick();
    // A new polygon region, or, on a custom polygon region, a menu offering to edit it.
    void polyCustomClick();
    void newCustomPolyMeshClick();
    void editCustomPolyMeshClick();
    // A new region painted with the sculpt brush.
    void newClick();
    void removeClick();
    // Asks for the merged region's name; an empty answer merges nothing.
    void mergeClick();
    // Enables the commands by the number of rows selected in the regions table.
    void regionSelectionChange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void runPolyCustomMeshMode(int editMode);

    TextureGridRenderView* canvas;
    meshingPageHost& host;
};
