#pragma once

// The region-image swap picker: a sheet with the character's picture on which every mesh
// region is a dark portion; the user picks one and Set keys the selected region's UV swap
// motor to show that rectangle of the texture from the frame the sheet was opened at. Each
// opening registers the grid's region boxes as images of the UV motor manager (an image of
// the same rectangle is taken up again rather than added twice); the images of earlier
// openings stay, inactive, so keys that name them keep working. Main thread only.

#include <QDialog>

#include <glm/glm.hpp>

class QPushButton;
class SwapImageRenderView;
class swapSheetHost;

class SwapImageWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSetResponse = -1002;
    static constexpr int kCancelResponse = -1001;

    explicit SwapImageWindowController(swapSheetHost& host, QWidget* parent = nullptr);

    // The canvas draws while on; on also reloads the picture and resets the camera.
    void startRender(bool flag);
    // Deactivates every image, then makes one active image per grid region's box.
    void regenProcess();
    void setValTime(int frame) { set_val_time = frame; }
    int getValTime() const { return set_val_time; }
    void setSwapIndex(int tag);
    glm::vec2 getUVScaling() const { return uv_scaling; }
    int getResponse() const { return response; }
    // The canvas picked a portion: Set becomes available.
    void portionPicked();
    // Shows the sheet on the main window (or alone without one).
    void showSheet();

    SwapImageRenderView* renderView = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* regenBtn = nullptr;
    QPushButton* setBtn = nullptr;

public slots:
    void regenClick();
    void setClick();
    void okClick();

private:
    void endSheet(int code);

    int set_val_time = 0;
    glm::vec2 uv_scaling{1.0f, 1.0f};
    int response = kCancelResponse;
    swapSheetHost& host;
};
