#pragma once

// The game-engine export sheet: every clip of the open character baked and written as the
// runtime JSON, the character picture (the repacked sprite atlas when the character swaps
// sprites, at the texture size the user confirms), the flat binary, the packed runtime file,
// the Alembic scene and the metadata file, into a ".TvkExport" folder the user picks; the
// files are named after the folder's name up to its first ".". The clips are baked as the game
// export window bakes them, so the two write the same runtime JSON and picture. The export
// runs on the main thread with the canvases stopped and ends with the clip that was active
// before. The sheet also opens the export frame-range window and the online service's runtime
// download and web viewer pages. Main thread only.

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class ResWindowController;
class animatePageHost;

// The six files of one export.
struct exportFileNames {
    std::string json, image, flat, pack, alembic, meta;
};

class ExportJSONWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSheetClosed = -1002;
    static constexpr int kMaxPackGap = 20;
    static constexpr const char* kTextureSizePrompt =
        "Enter Export Texture Resolution (Images might be cut off if too small. This value is only used if you "
        "are using Sprite Swapping):";
    static constexpr const char* kAtlasDoesNotFit =
        "Data export failed. Could not fit all images into final image atlas PNG file.";

    explicit ExportJSONWindowController(animatePageHost& host, QWidget* parent = nullptr);

    // "hero.final.TvkExport" (after the last "/" or "\") gives "hero".
    static std::string exportBaseName(const std::string& folder);
    static exportFileNames exportFilesIn(const std::string& folder);

    void setJsonExportEnable(bool flag);
    // The export and cancel buttons together.
    void enableUI(bool flag);
    // The packed file's settings from the sheet into the project (gap kept in 1..20).
    void updateTarvickPackSettings();

    // The smallest atlas side, from the larger side of the character picture (at least 1600)
    // down, at which the picture still packs beside the project's sprites.
    static int computeTextureExportRes();
    // The texture size the user confirms in a prompt holding the suggestion (at least 256),
    // or -1 when cancelled.
    static int getTextureExportRes();

    // Bakes every clip and writes the files; a character that swaps sprites gets the atlas
    // repacked at imageSize pixels as its picture. Empty flat or packed names leave out the
    // flat binary, the packed file and the Alembic scene, an empty meta name the metadata.
    // False, with the reason in getLastMessage, when a file could not be written or the
    // pictures do not fit in the atlas.
    bool exportToJson(const std::string& jsonFile, const std::string& imageFile, int imageSize, float scale,
                      const std::string& flatFile, const std::string& packFile,
                      const std::string& alembicFile, const std::string& metaFile, int gapStep);
    // The flat binary, the packed file and the Alembic scene made from files.json (all left
    // out when files.flat or files.pack is empty), then the metadata from it and a saved copy
    // of the project (left out when files.meta is empty). The files written are appended to
    // written; the first failure comes back as a sentence, empty when every file was written.
    static std::string writeRuntimeCompanions(const exportFileNames& files, bool premultipliedAlpha,
                                              std::vector<std::string>& written);
    // The save panel, the texture size prompt, then the export into the chosen folder.
    void normalExport();
    // The advanced road: the runtime JSON and the picture into the temporary folder, then the
    // resolution window over this dialog on them. False when the temporary export failed.
    bool exportResClick();
    // The texture size prompt, then just the runtime JSON and the picture, into the temporary
    // folder.
    bool tmpExport();
    // The resolution window, this dialog's child.
    ResWindowController* getResWindowController() const { return resWindow; }
    // Into this folder without the panel, at the texture size the prompt confirms. False when
    // the prompt is cancelled or the export fails, and then a folder made for it is removed
    // again while it holds nothing.
    bool exportIntoFolder(const std::string& folder);
    // What the last export did, in a sentence.
    const std::string& getLastMessage() const { return last_message; }

    QPushButton* exportBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* frameRangesBtn = nullptr;
    QPushButton* downloadBtn = nullptr;
    QPushButton* webViewerBtn = nullptr;
    QCheckBox* fullPrecisionBtn = nullptr;
    QCheckBox* counterClockwiseBtn = nullptr;
    QCheckBox* packUVCheck = nullptr;
    QCheckBox* packColorCheck = nullptr;
    QLineEdit* scaleText = nullptr;
    QLineEdit* gapText = nullptr;
    QLineEdit* packGapText = nullptr;

public slots:
    // Pops up the "Export Method" menu.
    void exportClick();
    void cancelClick();
    // The export frame-range window, run modally over the sheet.
    void frameRangesClick();
    // The runtime download page and the web viewer page, in the browser.
    void downloadClick();
    void webViewerClick();

signals:
    // An export ended; the message says what was written or what failed.
    void exported(bool ok, const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int gapStep() const;
    // The online pages' buttons are enabled while the service has an address.
    void enableServiceButtons();

    std::string last_message;
    bool json_export_enabled = true;
    std::string tempJSONFilename, tempTextureFilename;
    ResWindowController* resWindow = nullptr;
    animatePageHost& host;
};
