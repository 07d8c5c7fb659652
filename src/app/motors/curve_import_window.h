#pragma once

// The window that lays a curve file onto the selected path: which of the curve's coordinates
// becomes the path's x and which its y, and the scale (in percent: 100 keeps the curve's
// units), offered as the one that makes the curve as large as the character on those axes.
// Import hands all of it to the main canvas, which reads the file into the path; a file it
// cannot read is reported and the path stays as it was. The axes stay between imports.
// Application-modal while shown; main thread only.

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

class canvasPathDialogs;

class CurveImportWIndowController : public QDialog {
    Q_OBJECT
public:
    explicit CurveImportWIndowController(canvasPathDialogs& canvas, QWidget* parent = nullptr);

    void setImportFilename(const std::string& path) { import_filename = path; }
    const std::string& getImportFilename() const { return import_filename; }
    // Shown over every window of the application, returning at once.
    void runModal();

    QComboBox* mapXCombo = nullptr;
    QComboBox* mapYCombo = nullptr;
    QLineEdit* scaleText = nullptr;
    QPushButton* importBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

public slots:
    void importClick();
    void cancelClick();

private:
    void closeOutWindow();
    // The scale field gets the percent that makes the larger side of the curve's box the
    // larger side of the character's; it keeps its text when either box is unknown or empty.
    void offerScaleFittingTheCharacter();

    canvasPathDialogs& canvas;
    std::string import_filename;
};
