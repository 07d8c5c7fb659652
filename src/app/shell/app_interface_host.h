#pragma once

// The application's side of the bridge (platform/drovane_mac_layer.h): alerts as modal Qt
// dialogs, and the main window and its canvas found through the delegate. Main thread only.

#include "platform/drovane_mac_layer.h"

#include <QDialog>

class QLineEdit;

// The alert the bridge runs: an icon by style, the message in bold, the informative text, an
// optional 200 by 24 text field, and the buttons left to right, the first being the default.
class alertDialog : public QDialog {
    Q_OBJECT
public:
    explicit alertDialog(const DrovaneMacLayer::alertRequest& request, QWidget* parent = nullptr);

    // The index of the button pressed; -1 when the dialog was closed otherwise.
    int pressedButton() const { return pressed; }
    QString fieldText() const;

private:
    QLineEdit* field = nullptr;
    int pressed = -1;
};

class qtInterfaceHost : public DrovaneMacLayer::interfaceHost {
public:
    int runAlert(DrovaneMacLayer::alertRequest& request) override;
    bool performMainWindowAction(const std::string& action) override;
    bool runLockedOnMainCanvas(const std::function<void()>& work) override;
    void renameBoneOnCanvas(meshBone* bone, const std::string& name) override;
    void refreshRigDataView() override;
    void setRigViewRecomputeCache() override;
    void setRemoveBtnEnabled(bool enabled) override;
    void setLoopTestPlayback(bool flag) override;
    void showRigFrame(float frame) override;
    void showSpriteAutoSizeWindow() override;
    bool createProjectFromPath(const std::string& folder, const std::string& imagePath) override;
    void doGlobalRenameMeshByPSD(const std::string& atlasFile) override;
};
