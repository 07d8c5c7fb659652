#pragma once

// The remesh sheet: asks for the grid resolution and the background colour (pixels at or
// below it are left out of the mesh), then remeshes the whole picture on the main window's
// meshing canvas, naming the new regions after a layer layout's frames, a swapped picture's
// old regions or the rig's regions, or only the selected region. Main thread only.

#include <QDialog>

#include <string>

class NSColorWellWithAlpha;
class QLabel;
class QLineEdit;
class QPushButton;
class meshingPageHost;

class RemeshWindowController : public QDialog {
    Q_OBJECT
public:
    explicit RemeshWindowController(meshingPageHost& host, QWidget* parent = nullptr);

    void setGlobalRemesh(bool flag);
    bool getGlobalRemesh() const { return global_remesh; }
    // The layer layout file the new regions would be named from; empty for none.
    void setUseLoadLayoutJson(const std::string& path) { loadLayoutJson = path; }
    // "Remesh Texture" for the whole picture, else "Remesh Region".
    void setTitleLabel();

    QLabel* titleLabel = nullptr;
    QLineEdit* xResTextField = nullptr;
    QLineEdit* yResTextField = nullptr;
    NSColorWellWithAlpha* bgColorWell = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void okClick();
    void cancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runRemesh(int xRes, int yRes, const QColor& background);
    // Names the new regions after the layout's frames, keeps the layout as the project's PSD
    // source and offers the rig to follow; false, after saying why, for a layout that cannot
    // be read.
    bool runRenameAndReassignment();
    void renameWithoutLayout();
    void runGlobalRenameMeshByRig();

    meshingPageHost& host;
    std::string loadLayoutJson;
    bool global_remesh = true;
};
