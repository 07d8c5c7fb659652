#pragma once

// The image packer: packs loose PNG pictures into one square atlas with a sheet file,
// previews it, saves copies where the user chooses, or hands both to the caller, which makes
// the atlas the character's picture and cuts one region per picture out of it. Made once by
// the application and run modally on every use, so the chosen destinations survive between
// uses. Main thread only.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

class ImagerPackerWindowController : public QDialog {
    Q_OBJECT
public:
    explicit ImagerPackerWindowController(QWidget* parent = nullptr);

    // What the window handed over: empty unless it was closed with the import button.
    std::string getLayoutPngFilename() const { return layoutPng; }
    std::string getLayoutJsonFilename() const { return layoutJson; }
    // The last PSD file whose layers were packed; empty once loose pictures are.
    std::string getPsdFilename() const { return psdFilename; }

    // The working atlas and sheet of the last packing run, in the temporary folder.
    static std::string getWorkingAtlasPath();
    static std::string getWorkingSheetPath();

    // Asks for the atlas side, packs the pictures into the working files and previews them.
    void runPacker(const std::vector<std::string>& imagePaths);
    // Hides the window and ends its modal run.
    void closeOutWindow();

    QLabel* showBitmp = nullptr;
    QPushButton* pngFilenameBtn = nullptr;
    QPushButton* layoutFilenameBtn = nullptr;
    QPushButton* pngImportBtn = nullptr;
    QPushButton* generateBtn = nullptr;
    QPushButton* closeBtn = nullptr;
    QLineEdit* paddingText = nullptr;
    QPushButton* importRemeshBtn = nullptr;

public slots:
    void importImagesClick();
    void importPNGsClick();
    // The layers of a PSD file, written as pictures into the temporary folder, are packed; a
    // file without usable layers gets an alert and the project's PSD data files go.
    void importPSDClick();
    void pngFilenameClick();
    void layoutFilenameClick();
    void generateClick();
    void importRemeshClick();
    void closeClick();

private:
    void windowDidLoad();
    // The path chosen in a save panel, or empty when cancelled.
    std::string pickDestination(const QString& title, const QString& prompt, const QString& type,
                                const QString& suggested, const QString& panelName);
    // The button's title shows the chosen path, shortened in the middle when long (all of it in
    // the tool tip).
    void showDestination(QPushButton* button, const std::string& path);
    void updateGenerateBtn();
    void showPreview();

    std::string layoutJson;
    std::string layoutPng;
    std::string psdFilename;
    // Where the copies of the atlas and the sheet go; empty until chosen.
    std::string pngDestination;
    std::string layoutDestination;
};
