#pragma once

// The sheet in which the user picks the meshing's regions to add to the rig: a table of the
// mesh grid's regions by name beside the character's picture, on which the selected regions
// show as wireframes. A click on a region selects its row (Ctrl or Cmd adds it to the
// selection), a click beside every region clears the selection. The selection lasts between
// openings; every opening reads the grid again. Regions the rig has already are listed too, as
// their wireframes are shown, but marked, and a selection holding one is refused with a note
// saying which: a region goes into the rig once. OK ends the sheet with kAddResponse and the
// chosen names, in row order. Main thread only.

#include "app/editing/texture_picking_view.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class AddRegionWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAddResponse = -1002;
    static constexpr int kCancelResponse = -1001;

    explicit AddRegionWindowController(QWidget* parent = nullptr);

    // Reads the grid into the table (keeping the rows still selected); the canvas draws while
    // on, and on reloads the picture and resets the camera.
    void startRender(bool flag);
    std::vector<std::string> getSelectedMeshes() const { return ret_strings; }
    int getResponse() const { return response; }

    QListWidget* regionListView = nullptr;
    AddRegionRenderView* regionRenderView = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    // Says why OK is refused; hidden while it is not.
    QLabel* refusalLabel = nullptr;

public slots:
    void okClick();
    void cancelClick();

private:
    void tableViewSelectionDidChange();
    // Why the selection cannot be added: the selected regions the rig has already; empty when
    // it can.
    QString refusal() const;

    std::vector<std::string> ret_strings;
    int response = kCancelResponse;
};
