#pragma once

// The sprite-swap sheet: the project's sprites as tiles (WinSpriteModule) on a vector-drawn
// canvas with a slider to scroll them; Import adds PNG files to the atlas, Remove takes the
// selected sprites out, Set keys the selected sprites, in the order they were picked, on the
// selected region's UV swap motor (or the motor it was opened for) from the current frame, a frame delta apart, repeat times.
// The lip-sync buttons tag sprites with mouth shapes and key the region from a phoneme file.
// Set, Back and the lip-sync import save "atlas.json" and "atlas.png" and register the sprites
// with the rig canvas; imports and removals change the atlas in memory only until then.
// Main thread only.

#include "render/ui/base_opengl_render_view.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QSlider;
class WinSpriteModule;
class meshUVSwapMotor;
class swapSheetHost;
struct NVGcontext;

class SpriteSwapRenderView : public BaseOpenGLRenderView {
    Q_OBJECT
public:
    static constexpr int kDisplayTimerMs = 10;

    explicit SpriteSwapRenderView(QWidget* parent = nullptr);
    ~SpriteSwapRenderView() override;

    // Not owned; the process's module.
    void setSpriteModule(WinSpriteModule* module) { sprite_module = module; }
    WinSpriteModule* getSpriteModule() const { return sprite_module; }
    void setDrawActive(bool active);
    bool getDrawActive() const { return draw_active; }
    // The next frame makes the sprites' images again before it draws.
    void setRefreshAll() { refresh_all = true; }
    // 0 shows the first row, 100 the last.
    void setThumbPos(int position) { thumb_pos = position; }
    int getThumbPos() const { return thumb_pos; }
    void setParentScroller(QSlider* slider) { parent_scroller = slider; }
    std::mutex* getDrawLock() { return &draw_lock; }

protected:
    void initializeGL() override;
    void paintFrame() override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void drawView() override;

    WinSpriteModule* sprite_module = nullptr;
    NVGcontext* vg = nullptr;
    QSlider* parent_scroller = nullptr;
    int thumb_pos = 0;
    bool draw_active = false;
    bool refresh_all = false;
};

class SpriteSwapWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSetResponse = -1002;
    static constexpr int kBackResponse = -1001;

    explicit SpriteSwapWindowController(swapSheetHost& host, QWidget* parent = nullptr);

    // The one module of the process, made on first use.
    static WinSpriteModule* initSpriteModule();
    WinSpriteModule* getSpriteModule() const { return initSpriteModule(); }
    SpriteSwapRenderView* getRenderView() const { return render_view; }
    int getResponse() const { return response; }
    // Opens on the main window for the frame: the project's atlas loaded, drawing on. Set keys
    // the motor given (a key editor's row), else the selected region's.
    void openForFrame(int frame, meshUVSwapMotor* motor = nullptr);
    // Asks the speed, then keys the selected region from the phoneme file and closes.
    void doImportAndApplyLipSync(const std::string& path);

    QPushButton* setBtn = nullptr;
    QPushButton* importBtn = nullptr;
    QPushButton* removeBtn = nullptr;
    QPushButton* backBtn = nullptr;
    QLineEdit* frameDeltaText = nullptr;
    QLineEdit* repeatText = nullptr;
    QSlider* vertScroller = nullptr;
    QPushButton* lipSyncTagBtn = nullptr;
    QPushButton* runLipSyncBtn = nullptr;

public slots:
    void setClick();
    void importClick();
    void removeClick();
    void backClick();
    void vertScrollerValueChanged();
    void lipSyncTagClick();
    void runLipSyncCllick();

private:
    // Saves the atlas, registers its sprites with the rig canvas and ends the sheet.
    void finish(int code);

    swapSheetHost& host;
    SpriteSwapRenderView* render_view = nullptr;
    int response = kBackResponse;
    // Not owned; the sheet is modal over the window that owns it.
    meshUVSwapMotor* target_motor = nullptr;
};
