#pragma once

// What the meshing canvas asks of the page and the window around it: the regions table whose
// selection is the canvas's, and the window's undo and animating canvas. The meshing page's
// table implements the first; the shell fills the second. Main thread only.

#include <functional>
#include <string>
#include <vector>

// A table whose row i is region i of the global grid.
class meshingRegionsTable {
public:
    virtual std::vector<int> selectedRowIndexes() const = 0;
    // The rows become the selection (added to it with extend); rows the table does not have
    // are left out.
    virtual void selectRowIndexes(const std::vector<int>& rows, bool extend) = 0;
    // Reads the grid again, keeping the selected rows that still exist.
    virtual void reloadData() = 0;

protected:
    ~meshingRegionsTable() = default;
};

// The window's side: Undo and Redo while the custom polygon tool holds them, the animating
// canvas showing a picture the meshing canvas changed, and the status line.
class meshingCanvasHost {
public:
    // Undo and Redo go to the handler until it is taken back.
    virtual void takeUndoRedo(std::function<void(bool undo)> handler) = 0;
    virtual void giveBackUndoRedo() = 0;
    // The animating canvas shows the project's picture and regions afresh.
    virtual void refreshRigCanvas() = 0;
    // A line in the window saying why a tool changed nothing.
    virtual void tellUser(const std::string& message) = 0;

    virtual ~meshingCanvasHost() = default;
};
