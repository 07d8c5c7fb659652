#pragma once

// What the editing canvases (animating, rig building, meshing, region picking) share: the engine
// set they draw with — physics, render and texture managers over a world 512·scale units wide,
// the named shader programs of their row of the program set, the plain white texture, the camera
// and the scene container — and taking it all down in the order the managers need; the display
// timer, which paces the frames while drawing is active; and the frame itself,
// drawn holding draw_lock with notifications posted meanwhile delivered after it; work run
// under that lock from outside a frame; and the view pan (a right drag, or a left one with the
// space bar held), whose step a canvas may set. Each canvas keeps what is its own (its
// entities, components, modes and input). Main thread only; the members change under
// draw_lock with the canvas's context current.

#include "render/basic_game.h"
#include "render/program_set.h"
#include "render/ui/camera_render_view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class bodyManager;
class renderManager;
class shaderProgram;
class textureManager;
class textureObject;
struct NVGcontext;

class EditingCanvasView : public CameraRenderView {
    Q_OBJECT
public:
    // The display timer's interval.
    static constexpr int kDisplayTimerMs = 10;

    explicit EditingCanvasView(QWidget* parent = nullptr);
    ~EditingCanvasView() override;

    // While off, timer ticks and repaints draw nothing; turned on, the canvas draws a frame.
    virtual void setDrawActive(bool active);
    bool getDrawActive() const { return draw_active; }
    std::mutex* getDrawLock() { return &draw_lock; }
    // True on the thread that is drawing a frame of this canvas, while it does.
    bool isInsideDrawnFrame() const { return frame_thread.load() == std::this_thread::get_id(); }
    // Runs the work holding the draw lock, with notifications posted meanwhile delivered after
    // it is released; false, without running it, on the thread drawing a frame (which holds
    // the lock already).
    bool withDrawLock(const std::function<void()>& work);

    // A program of this canvas's row by its name in the program set; null before the engine
    // set exists or when the row has no such program.
    shaderProgram* findProgram(const char* name) const;

    // While not empty, a busy banner with the text lies across the middle of every frame, over
    // all else: long work of the window (a save) sets it and clears it when done.
    void setBusyBannerText(const std::string& text) { busy_banner_text = text; }
    const std::string& getBusyBannerText() const { return busy_banner_text; }
    // While set, every frame shows the canvas's background alone, drawing active or not: the
    // window hides the character while it is being replaced, or an alert says it could not be.
    void setShowsNothing(bool flag);
    bool getShowsNothing() const { return shows_nothing; }

protected:
    // Resizes the camera's frame under the draw lock.
    void resizeGL(int w, int h) override;
    // One display tick, holding the draw lock, once the engine set exists and while drawing
    // is active.
    void paintFrame() override;
    // What a display tick draws: a frame, by default.
    virtual void paintTick() { drawView(); }
    // While a pointer button is held: a held brush or handle works on every frame.
    bool keepsDrawing() const override;
    // A trackpad pinch zooms the camera a step under the draw lock (once the engine set
    // exists); true when the event was a pinch, handled.
    bool zoomOnPinch(QEvent* event);
    // The space bar held makes a left drag pan; any other key's release (not a repeat) ends it.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool isPanKeyDown() const { return pan_key_down; }
    // A pan starts at the view point (points, y up); each step moves the camera by panStep of
    // the pointer's step. Under the draw lock.
    void beginPan(const b2Vec2& viewPoint) { pan_from = viewPoint; }
    void panTo(const b2Vec2& viewPoint);
    // The camera's move for the pointer's step between two view points: by default the world
    // point that was under the pointer stays under it.
    virtual b2Vec2 panStep(const b2Vec2& from, const b2Vec2& to) const;

    // Builds the managers, loads and compiles the row's programs, adds the plain texture and
    // makes the camera over the render manager, sized to the view. The render manager's
    // smallest view follows the world size unless a fixed one is given.
    void createEngineSet(float worldXScaling, float worldYScaling, programSetRow row,
                         std::optional<float> fixedMinViewSize = std::nullopt);
    // The scene container over the engine set, handed the programs it draws with.
    void createScene(const gameShaderPrograms& given);
    // The scene container first (its components mark their entities, which the render
    // manager then deletes), then the camera and the managers.
    void releaseEngineSet();
    // The banner of the window's text, else of the canvas's own long work (ownText, with its
    // progress from 0 to 1); nothing when both are empty. Last in a frame.
    void drawBusyBannerOver(NVGcontext* ctx, const std::string& ownText, float progress);

    std::unique_ptr<bodyManager> body_manager;
    std::unique_ptr<renderManager> render_manager;
    std::unique_ptr<textureManager> texture_manager;
    std::unique_ptr<localGame> basic_game;
    // The row's programs by the roles the scene container knows; owned by the render
    // manager's shader manager.
    gameShaderPrograms programs;
    // Owned by the texture manager.
    textureObject* plain_texture = nullptr;
    bool draw_active = false;

private:
    std::string busy_banner_text;
    bool shows_nothing = false;
    bool pan_key_down = false;
    b2Vec2 pan_from{0.0f, 0.0f};
    // The thread drawing a frame, while it does.
    std::atomic<std::thread::id> frame_thread{};
};
