/*
 * Runs the image packing dialog. PNG files, or the layers extracted from a PSD file, meet in
 * runPacker, which packs them into a working PNG and JSON pair in the temporary folder. The
 * preview, the export and the hand-over all start from that pair, and runPacker deletes the old
 * one first, so a failed run cannot pass off earlier files as its own. Saving copies the pair to
 * two chosen destinations; importing leaves its paths in layoutJson and layoutPng and closes the
 * window.
 */
#include "video/ui/imager_packer_window.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/project_files.h"
#include "foundation/file_util.h"
#include "import/psd_util.h"
#include "platform/ui_bridge.h"
#include "platform/platform_services.h"
#include "video/image_atlas_packer.h"
#include "state/qt/picker_folders.h"

namespace {

constexpr int kPreviewSide = 480;
// The destination buttons are as wide from the start as when they show a path, long ones
// shortened: the window keeps its size and place as the user fills it in.
constexpr int kDestinationWidth = 260;
// Taken off the button's width for its frame, which leaves 236 pixels for the path.
constexpr int kDestinationTitleMargin = 24;

// Transparent parts of the preview show as the usual grey checks.
QPixmap checkedPreview(const QImage& atlas)
{
    // A new QImage holds undefined pixels. No fill is needed because the checks cover all of it,
    // 40 to a side.
    QImage canvas(kPreviewSide, kPreviewSide, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const int cell = 12;
    for (int y = 0; y < kPreviewSide; y += cell)
        for (int x = 0; x < kPreviewSide; x += cell)
            painter.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? QColor(96, 96, 96) : QColor(128, 128, 128));
    if (!atlas.isNull()) {
        // Smaller atlases are enlarged as well. The aspect ratio is kept and the result centred.
        const QImage scaled = atlas.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((kPreviewSide - scaled.width()) / 2, (kPreviewSide - scaled.height()) / 2, scaled);
    }
    // The painter must let go of the canvas before it is converted.
    painter.end();
    return QPixmap::fromImage(canvas);
}

void criticalAlert(const std::string& message, const std::string& informativeText)
{
    tvk::ui_bridge::alertRequest request;
    request.style = tvk::ui_bridge::alertStyle::critical;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {"OK"};
    tvk::ui_bridge::runAlert(request);
}

} // namespace

// Every widget has the dialog as its parent, so Qt deletes them with it and the members need no
// cleanup.
ImagerPackerWindowController::ImagerPackerWindowController(QWidget* parent) : QDialog(parent)
{
    setObjectName("ImagerPackerWindowController");
    setWindowTitle("Image Packer");
    setModal(true);

    pngImportBtn = new QPushButton("Import Images/PSD...", this);
    pngImportBtn->setObjectName("pngImportBtn");
    auto* paddingLabel = new QLabel("Padding:", this);
    paddingText = new QLineEdit("2", this);
    paddingText->setObjectName("paddingText");
    paddingText->setToolTip("Pixels kept clear around every picture");
    pngFilenameBtn = new QPushButton("Choose PNG File...", this);
    pngFilenameBtn->setObjectName("pngFilenameBtn");
    layoutFilenameBtn = new QPushButton("Choose JSON File...", this);
    layoutFilenameBtn->setObjectName("layoutFilenameBtn");
    pngFilenameBtn->setFixedWidth(kDestinationWidth);
    layoutFilenameBtn->setFixedWidth(kDestinationWidth);
    generateBtn = new QPushButton("Save Packed Files", this);
    generateBtn->setObjectName("generateBtn");
    generateBtn->setToolTip("Choose where the PNG and the JSON file go first");
    importRemeshBtn = new QPushButton("Import and Remesh", this);
    importRemeshBtn->setObjectName("importRemeshBtn");
    importRemeshBtn->setToolTip("Pack pictures first");
    closeBtn = new QPushButton("Close", this);
    closeBtn->setObjectName("closeBtn");
    showBitmp = new QLabel(this);
    showBitmp->setObjectName("showBitmp");
    showBitmp->setFixedSize(kPreviewSide, kPreviewSide);

    auto* controls = new QVBoxLayout;
    controls->addWidget(pngImportBtn);
    auto* padding = new QHBoxLayout;
    padding->addWidget(paddingLabel);
    padding->addWidget(paddingText);
    controls->addLayout(padding);
    controls->addSpacing(16);
    controls->addWidget(pngFilenameBtn);
    controls->addWidget(layoutFilenameBtn);
    controls->addWidget(generateBtn);
    controls->addSpacing(16);
    controls->addWidget(importRemeshBtn);
    controls->addStretch(1);
    controls->addWidget(closeBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(showBitmp);

    connect(pngImportBtn, &QPushButton::clicked, this, &ImagerPackerWindowController::importImagesClick);
    connect(pngFilenameBtn, &QPushButton::clicked, this, &ImagerPackerWindowController::pngFilenameClick);
    connect(layoutFilenameBtn, &QPushButton::clicked, this, &ImagerPackerWindowController::layoutFilenameClick);
    connect(generateBtn, &QPushButton::clicked, this, &ImagerPackerWindowController::generateClick);
    connect(importRemeshBtn, &QPushButton::clicked, this, &ImagerPackerWindowController::importRemeshClick);
    connect(closeBtn, &QPushButton::clicked, this, &ImagerPackerWindowController::closeClick);
    // Comes last because it uses the buttons and the preview label made above.
    windowDidLoad();
}

// The working path is fixed, so an atlas left from an earlier opening shows up in the preview
// again. Importing it stays disabled until this window has packed one itself.
void ImagerPackerWindowController::windowDidLoad()
{
    generateBtn->setEnabled(false);
    importRemeshBtn->setEnabled(false);
    showPreview();
}

// A fixed name in the system's temporary folder: each packing replaces the last, and the other
// methods find the atlas without a stored path.
std::string ImagerPackerWindowController::getWorkingAtlasPath()
{
    return QDir::tempPath().toStdString() + "/tvk_pack_01.png";
}

std::string ImagerPackerWindowController::getWorkingSheetPath()
{
    return QDir::tempPath().toStdString() + "/tvk_pack_01.json";
}

// The menu lives on the stack, which works because exec returns only after it closes; the chosen
// import runs from its triggered signal.
void ImagerPackerWindowController::importImagesClick()
{
    QMenu menu("Import Images/PSD...", this);
    menu.setObjectName("importImagesMenu");
    connect(menu.addAction("Import PNG Images"), &QAction::triggered, this,
            &ImagerPackerWindowController::importPNGsClick);
    connect(menu.addAction("Import Photoshop PSD File"), &QAction::triggered, this,
            &ImagerPackerWindowController::importPSDClick);
    // Opens 40 pixels below the button's top edge, aligned with its left side.
    menu.exec(pngImportBtn->mapToGlobal(QPoint(0, 40)));
}

void ImagerPackerWindowController::importPNGsClick()
{
    QFileDialog panel(this, "Import PNG Images");
    panel.setObjectName("importPngPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter("PNG Images (*.png)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    // Cancelling returns before anything changes, so the current atlas and its preview stay.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    // The same picture folder is remembered for the PSD import and for both destinations, so each
    // panel opens where the last one ended.
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    std::vector<std::string> paths;
    for (const QString& file : panel.selectedFiles()) paths.push_back(file.toStdString());
    if (paths.empty()) return;
    // The atlas no longer comes from a PSD file.
    psdFilename.clear();
    runPacker(paths);
}

void ImagerPackerWindowController::importPSDClick()
{
    QFileDialog panel(this, "Import Photoshop PSD File");
    panel.setObjectName("importPsdPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter("PSD Files (*.psd)");
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    psdFilename = panel.selectedFiles().front().toStdString();
    std::string why;
    // The layers are written as picture files to the temporary directory, and from then on they
    // are packed just like picked PNG files.
    const psdLayout layout = psdUtil::extractLayers(psdFilename, getTempDirectory(), &why);
    // A file without a usable layer counts as a failure. runPacker has not run yet, so the working
    // atlas from before is still there.
    if (layout.regions.empty()) {
        tvk::engine_state::removePsdDataFiles();
        criticalAlert("PSD File Error", "Could not load PSD File!" + (why.empty() ? std::string() : "\n\n" + why));
        return;
    }
    std::vector<std::string> paths;
    for (const psdLayerRegion& region : layout.regions) paths.push_back(region.imagePath);
    runPacker(paths);
}

void ImagerPackerWindowController::runPacker(const std::vector<std::string>& imagePaths)
{
    // Removed before the side is asked for, so cancelling that question also ends with no atlas,
    // an empty preview and importing disabled.
    removeFile(getWorkingAtlasPath());
    removeFile(getWorkingSheetPath());
    importRemeshBtn->setEnabled(false);
    // Text that is no number counts as no padding.
    const int padding = paddingText->text().trimmed().toInt();

    tvk::ui_bridge::alertRequest ask;
    ask.message = "Enter Pack Image Square Resolution::";
    ask.buttons = {"OK", "Cancel"};
    ask.hasTextField = true;
    // The field carries the suggested side in and the typed text back out.
    ask.fieldText = std::to_string(1024);
    // Answers are button positions: 0 is OK.
    if (tvk::ui_bridge::runAlert(ask) != 0) {
        showPreview();
        return;
    }
    // Text that is no number becomes 0. Neither this nor the padding is checked here;
    // packImagesIntoAtlas refuses values out of range and its reason goes into the alert.
    const int side = QString::fromStdString(ask.fieldText).trimmed().toInt();

    std::string why;
    const bool packed = packImagesIntoAtlas(imagePaths, getWorkingAtlasPath(), getWorkingSheetPath(), padding, side,
                                            &why);
    if (!packed) criticalAlert("Pack Image Error", "Could not pack images!\n\n" + why);
    // Runs after success and failure alike; with no file there, only the checks are drawn.
    showPreview();
    // Only a packed atlas can be handed over: a failed run leaves no files to import.
    importRemeshBtn->setEnabled(packed);
}

// Reads the atlas from disk on each call, so it shows what was really written. A missing or
// unreadable file gives a null image.
void ImagerPackerWindowController::showPreview()
{
    const std::string path = getWorkingAtlasPath();
    showBitmp->setPixmap(checkedPreview(fileExists(path) ? QImage(QString::fromStdString(path)) : QImage()));
}

// Returns an empty string when the panel is cancelled. The type serves as filter and suffix: "png"
// gives the filter "PNG Files (*.png)".
std::string ImagerPackerWindowController::pickDestination(const QString& title, const QString& prompt,
                                                          const QString& type, const QString& suggested,
                                                          const QString& panelName)
{
    QFileDialog panel(this, title);
    panel.setObjectName(panelName);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setLabelText(QFileDialog::Accept, prompt);
    panel.setNameFilter(type.toUpper() + " Files (*." + type + ")");
    // Added when the typed name has no extension.
    panel.setDefaultSuffix(type);
    // The packed picture and its sheet go where the pictures are.
    panel.setDirectory(pickerStartFolder(pickedFile::picture));
    panel.selectFile(suggested);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::picture);
    return panel.selectedFiles().front().toStdString();
}

void ImagerPackerWindowController::pngFilenameClick()
{
    const std::string path = pickDestination("Pick file where the new packed PNG file should be saved",
                                             "Save to PNG File", "png", "defaultPack.png", "pngDestinationPanel");
    // A cancelled panel keeps the destination chosen before.
    if (path.empty()) return;
    pngDestination = path;
    showDestination(pngFilenameBtn, path);
    updateGenerateBtn();
}

void ImagerPackerWindowController::layoutFilenameClick()
{
    const std::string path = pickDestination("Pick file where the new layout JSON file should be saved",
                                             "Save to JSON File", "json", "defaultPack.json", "jsonDestinationPanel");
    if (path.empty()) return;
    layoutDestination = path;
    showDestination(layoutFilenameBtn, path);
    updateGenerateBtn();
}

// Only the button's text is shortened, in the middle so that the start of the path and the file
// name stay visible. The tooltip has the full path, and copying uses the stored destination, never
// this text.
void ImagerPackerWindowController::showDestination(QPushButton* button, const std::string& path)
{
    const QString full = QString::fromStdString(path);
    button->setText(
        button->fontMetrics().elidedText(full, Qt::ElideMiddle, kDestinationWidth - kDestinationTitleMargin));
    button->setToolTip(full);
}

// Looks only at the two destinations, not at whether an atlas exists; generateClick tests that
// when pressed. Both destination buttons must call this after a choice.
void ImagerPackerWindowController::updateGenerateBtn()
{
    const bool chosen = !pngDestination.empty() && !layoutDestination.empty();
    generateBtn->setEnabled(chosen);
    generateBtn->setToolTip(chosen ? "Copy the packed PNG and JSON files there"
                                   : "Choose where the PNG and the JSON file go first");
}

void ImagerPackerWindowController::generateClick()
{
    // Nothing has been packed yet, or the last run failed: the click does nothing.
    if (!fileExists(getWorkingAtlasPath()) || !fileExists(getWorkingSheetPath())) return;
    // The sheet is copied only once the picture has been.
    const bool copied =
        fileCopy(getWorkingAtlasPath(), pngDestination) && fileCopy(getWorkingSheetPath(), layoutDestination);
    if (!copied) {
        criticalAlert("Data Export", "The packed files could not be saved there.");
        return;
    }
    tvk::ui_bridge::alertRequest done;
    done.style = tvk::ui_bridge::alertStyle::informational;
    done.message = "Data Export";
    done.informativeText = "Image Packing Data exported.";
    done.buttons = {"OK"};
    tvk::ui_bridge::runAlert(done);
}

// Hands over the working files, not the saved copies, so importing needs no destination. The paths
// hold good only until the next packing replaces those files.
void ImagerPackerWindowController::importRemeshClick()
{
    layoutJson = getWorkingSheetPath();
    layoutPng = getWorkingAtlasPath();
    closeOutWindow();
}

// Clears both paths so that no earlier choice is taken for an import.
void ImagerPackerWindowController::closeClick()
{
    layoutJson.clear();
    layoutPng.clear();
    closeOutWindow();
}

// Importing and closing both end with Accepted, so the result code does not tell them apart;
// whether layoutJson and layoutPng are filled does.
void ImagerPackerWindowController::closeOutWindow()
{
    done(QDialog::Accepted);
}
