/*
 * Builds the conversion window and runs conversions from it. A picker button opens a modal dialog;
 * an accepted path is stored in that picker's string member and shown shortened on the button,
 * then updateUI() checks the atlas, JSON and picture paths together and enables Convert once they
 * are all filled. Convert parses the number fields, calls SPConvert::convertToProject() directly
 * and gathers its log messages in a local list, which reaches the status field as one text after
 * the call has returned.
 */
#include "import/ui/sp_convert_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "import/sp_convert.h"
#include "state/qt/picker_folders.h"

namespace {

constexpr const char* kNoFileChosen = "Choose...";

// The button's title is the path, elided in the middle when it is long; the whole path is its tip.
void showChosenPath(QPushButton* button, const std::string& path)
{
    // The elision uses the button's width at this moment, less 16 pixels kept free at the sides: a
    // button 420 wide gives the text 404. A later resize does not shorten or lengthen the title
    // again; the next pick does.
    const QString text = QString::fromStdString(path);
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideMiddle, button->width() - 16));
    button->setToolTip(text);
}

// Maps the log callback's levels to the words shown in the status field. A level outside -1 to 1,
// such as 2, gets an empty prefix, so its message is still listed, just unmarked.
const char* levelPrefix(int level)
{
    switch (level) {
    case 1: return "WARNING: ";
    case 0: return "INFO: ";
    case -1: return "ERROR: ";
    default: return "";
    }
}

} // namespace

// Widgets are created first, then laid out, then connected; windowDidLoad() comes last because it
// works on the status field and the Convert button. Each widget has this window as its parent, so
// Qt deletes it with the window and the member pointers own nothing.
SPConvertWindowController::SPConvertWindowController(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("SPConvertWindowController");
    setWindowTitle("Spine to Tarvick Project Convert");

    const auto makePicker = [this](const char* name) {
        auto* button = new QPushButton(kNoFileChosen, this);
        button->setObjectName(name);
        button->setMinimumWidth(420);
        button->setAutoDefault(false);
        return button;
    };
    atlasBtn = makePicker("atlasBtn");
    jsonBtn = makePicker("jsonBtn");
    pngBtn = makePicker("pngBtn");
    projectBtn = makePicker("projectBtn");
    // The starting values are text like anything the user types, and are parsed only when Convert
    // is clicked.
    const auto makeField = [this](const char* name, const char* value, const char* tip) {
        auto* field = new QLineEdit(value, this);
        field->setObjectName(name);
        field->setToolTip(tip);
        field->setMaximumWidth(90);
        return field;
    };
    gridXText = makeField("gridXText", "50", "Points across the grid the atlas picture is meshed with");
    gridYText = makeField("gridYText", "50", "Points down the grid the atlas picture is meshed with");
    docScaleText = makeField("docScaleText", "1.0", "Size of the regions against the bones");
    fpsText = makeField("fpsText", "24", "Frames per second of the converted clips");
    convertBtn = new QPushButton("Convert", this);
    convertBtn->setObjectName("convertBtn");
    statusTextField = new QPlainTextEdit(this);
    statusTextField->setObjectName("statusTextField");
    statusTextField->setMinimumHeight(180);

    auto* form = new QFormLayout;
    form->addRow("Atlas file:", atlasBtn);
    form->addRow("Skeleton JSON file:", jsonBtn);
    form->addRow("Atlas PNG file:", pngBtn);
    form->addRow("Project:", projectBtn);
    auto* grid = new QHBoxLayout;
    grid->addWidget(gridXText);
    grid->addWidget(gridYText);
    grid->addStretch();
    form->addRow("Mesh grid X, Y:", grid);
    form->addRow("Document scale:", docScaleText);
    form->addRow("Frames per second:", fpsText);
    auto* convertRow = new QHBoxLayout;
    convertRow->addStretch();
    convertRow->addWidget(convertBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(convertRow);
    layout->addWidget(statusTextField, 1);

    connect(atlasBtn, &QPushButton::clicked, this, &SPConvertWindowController::atlasClick);
    connect(jsonBtn, &QPushButton::clicked, this, &SPConvertWindowController::jsonClick);
    connect(pngBtn, &QPushButton::clicked, this, &SPConvertWindowController::pngClick);
    connect(projectBtn, &QPushButton::clicked, this, &SPConvertWindowController::projectClick);
    connect(convertBtn, &QPushButton::clicked, this, &SPConvertWindowController::convertClick);
    windowDidLoad();
}

// Sets the starting state: Convert stays disabled until updateUI() finds the needed paths.
void SPConvertWindowController::windowDidLoad()
{
    statusTextField->setReadOnly(true);
    convertBtn->setEnabled(false);
}

void SPConvertWindowController::updateUI()
{
    if (!atlasFilename.empty() && !jsonFilename.empty() && !pngFilename.empty()) convertBtn->setEnabled(true);
}

void SPConvertWindowController::pickFile(const QString& title, const QString& type, const QString& panelName,
                                         std::string& target, QPushButton* button)
{
    // The type serves as both label and pattern: "atlas" gives the filter "ATLAS Files (*.atlas)".
    QFileDialog panel(this, title);
    panel.setObjectName(panelName);
    // Set ahead of the file mode, filter and folder, because Qt wants this option chosen before
    // other dialog properties are changed.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(type.toUpper() + " Files (*." + type + ")");
    // The atlas, its page and the skeleton come from one export folder.
    panel.setDirectory(pickerStartFolder(pickedFile::data));
    // Cancelling leaves the earlier path, the button's title and the remembered folder as they
    // were.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::data);
    target = panel.selectedFiles().front().toStdString();
    showChosenPath(button, target);
    updateUI();
}

void SPConvertWindowController::atlasClick()
{
    pickFile("Pick the atlas file", "atlas", "atlasPanel", atlasFilename, atlasBtn);
}

void SPConvertWindowController::jsonClick()
{
    pickFile("Pick the skeleton JSON file", "json", "jsonPanel", jsonFilename, jsonBtn);
}

void SPConvertWindowController::pngClick()
{
    pickFile("Pick the atlas PNG file", "png", "pngPanel", pngFilename, pngBtn);
}

// Differs from pickFile() in being a save dialog: the chosen file need not exist yet, and the
// folder is remembered under the project kind, apart from the export files.
void SPConvertWindowController::projectClick()
{
    QFileDialog panel(this, "Pick file where project should save to");
    panel.setObjectName("projectPanel");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setLabelText(QFileDialog::Accept, "Save to File");
    panel.setNameFilter("Projects (*.tvkProj)");
    // Completes a name typed without an extension: "hero" comes back as "hero.tvkProj".
    panel.setDefaultSuffix("tvkProj");
    panel.setDirectory(pickerStartFolder(pickedFile::project));
    // Comes after setDirectory(), so that the suggested name is placed in the start folder.
    panel.selectFile("default.tvkProj");
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
    rememberPickedPath(panel.selectedFiles().front(), pickedFile::project);
    projectFilename = panel.selectedFiles().front().toStdString();
    showChosenPath(projectBtn, projectFilename);
    updateUI();
}

void SPConvertWindowController::convertClick()
{
    // toInt() accepts whole numbers only, so "50.5" gives 0 just as "abc" does, and 0 lies below
    // the smallest grid the converter takes. The values are passed on unchecked here.
    const int gridX = gridXText->text().trimmed().toInt();
    const int gridY = gridYText->text().trimmed().toInt();
    const float docScale = docScaleText->text().trimmed().toFloat();
    const float fps = fpsText->text().trimmed().toFloat();

    // Filled by the callback below, which captures it by reference; that holds because the
    // callback is used while this function is still running.
    std::vector<std::pair<int, std::string>> messages;
    // The conversion runs here, on the main thread; the cursor says the window is busy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool converted = SPConvert::convertToProject(
        atlasFilename, jsonFilename, projectFilename, gridX, gridY,
        [&](int level, const std::string& message) { messages.emplace_back(level, message); }, fps, docScale);
    // Override cursors form a stack in Qt, so this must match the one set above, or the wait
    // cursor would remain.
    QApplication::restoreOverrideCursor();

    std::string status;
    // Messages keep the order in which they were logged, one per line, with the outcome as the
    // last line.
    for (const auto& [level, message] : messages) status += levelPrefix(level) + message + "\n";
    status += converted ? "SUCCESS: New Project created in: " + projectFilename : "ERROR: Conversion Failed.";
    statusTextField->setPlainText(QString::fromStdString(status));
}
