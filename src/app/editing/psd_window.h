#pragma once

// The PSD layer picker: lists the regions of a PSD layout file that the mesh grid holds and,
// on OK, has the rig-building canvas put the chosen ones at their places in the layout (the
// regions it had go). Made once by the application and shown attached to the main window.
// Main thread only.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class BoneRenderView;
class QLineEdit;
class QListWidget;
class QPushButton;

class PSDWindowController : public QDialog {
    Q_OBJECT
public:
    // OK places the regions on the canvas the getter answers; nothing while it answers null.
    explicit PSDWindowController(std::function<BoneRenderView*()> canvas, QWidget* parent = nullptr);

    // Lists the layout's regions that the grid has a region of the same name for, in the
    // order the layout reader gives them, every row selected. A file that cannot be read
    // lists nothing.
    void loadFromFilename(const std::string& path);
    void selectAllItems();
    const std::vector<std::string>& getListData() const { return list_data; }

    QListWidget* regionsList = nullptr;
    QLineEdit* layoutScaleText = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    // One undo step: the canvas's regions go and the selected rows come back at the layout's
    // places (read again at the scale in the field), moved by their offset in the project's
    // atlas sheet when it has a frame of that name.
    void okClick();
    void cancelClick();

private:
    std::function<BoneRenderView*()> canvas;
    std::vector<std::string> list_data;
    std::string input_filename;
};
