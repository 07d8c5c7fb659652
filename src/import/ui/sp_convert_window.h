#pragma once

// The window in which the user converts an export of the skeleton tool into a new project:
// the atlas, skeleton JSON and page picture to read, where the project goes, the meshing grid,
// document scale and frame rate, and Convert, which runs the conversion and shows its log.
// The new project is not opened. Made once by the application and shown from the Tools menu
// as an ordinary window; the chosen paths stay between conversions. Main thread only.

#include <QWidget>

#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class SPConvertWindowController : public QWidget {
    Q_OBJECT
public:
    explicit SPConvertWindowController(QWidget* parent = nullptr);

    // Enables Convert once the atlas, JSON and picture are chosen; it never disables it.
    void updateUI();

    std::string atlasFilename, jsonFilename, projectFilename, pngFilename;

    QPushButton* atlasBtn = nullptr;
    QPushButton* jsonBtn = nullptr;
    QPushButton* projectBtn = nullptr;
    QPushButton* pngBtn = nullptr;
    QLineEdit* gridXText = nullptr;
    QLineEdit* gridYText = nullptr;
    QLineEdit* docScaleText = nullptr;
    QLineEdit* fpsText = nullptr;
    QPlainTextEdit* statusTextField = nullptr;
    QPushButton* convertBtn = nullptr;

public slots:
    void atlasClick();
    void jsonClick();
    void pngClick();
    void projectClick();
    // Converts with the chosen files and numbers (text that is no number counts as 0) and
    // replaces the status text with the conversion's log and its outcome.
    void convertClick();

private:
    void windowDidLoad();
    // An open panel for one file of the type; on OK the path goes into target and onto button.
    void pickFile(const QString& title, const QString& type, const QString& panelName, std::string& target,
                  QPushButton* button);
};
