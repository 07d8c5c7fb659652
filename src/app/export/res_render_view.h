#pragma once

// The remesh preview canvas of the resolution window: the character of the temporary runtime
// export and, after a remesh, its reduced copy, animated by the runtime player with the
// "Animation Mesh Resampling" panel over them (ResDisplayModule). A remesh converts the
// temporary export at the chosen resolution into the reduced file and shows it. The wheel
// zooms, a right drag pans.
//
// Each frame, each remesh and each camera move holds the draw lock. Main thread only.

#include "app/canvas/editing_canvas_view.h"

#include <box2d/b2_math.h>

#include <map>
#include <memory>
#include <string>

class ResDisplayModule;

class ResRenderView : public EditingCanvasView {
    Q_OBJECT
public:
    static constexpr float kWorldScale = 3.5f;
    static constexpr float kPanPerPoint = 0.01f;
    // The FBX scene's scale.
    static constexpr float kFbxScale = 0.01f;

    explicit ResRenderView(QWidget* parent = nullptr);
    ~ResRenderView() override;

    // The next frame shows this character, unreduced.
    void setRefreshData(const std::string& jsonFilename, const std::string& textureFilename, bool flipIndicesOrder);
    // Converts the unreduced file at percent / 100 (regions of more than minTris triangles;
    // resData gives some regions their own share by tag id) into the reduced file and shows
    // it. False, with why, when nothing could be converted; the preview then stays as it was.
    bool runRemesh(int percent, int minTris, const std::map<int, float>& resData, std::string& why);
    // The save panel, then the reduced set into the chosen ".TvkExport" folder. False when the
    // user cancelled or it failed (an alert says why).
    bool doExportJSON();
    // Into this folder without the panel.
    bool exportJSONInto(const std::string& folder);
    // The save panel, then the reduced character as an FBX scene.
    bool doExportFBX();
    bool exportFBXTo(const std::string& path);

    // Drawing also starts and stops the display timer.
    void setDrawActive(bool active) override;
    void setParentWindow(QWidget* window) { parent_window = window; }
    // The camera back to its start: 30 by 30 around (0.5, -2).
    void resetCamera();

    ResDisplayModule* getDisplayModule() const { return display_module.get(); }
    const std::string& getOutputJsonFilename() const { return output_json_filename; }

    // Where the temporary and the reduced files go: the system's temporary folder, one
    // folder per running program.
    static std::string tempExportFolder();

protected:
    void initializeGL() override;
    void drawView() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateState();
    void processRefreshData();
    void shutDownCore();

    bool refresh_data = false;
    std::string json_filename, texture_filename;
    bool flip_indices_order = false;
    std::string output_json_filename;
    // A remesh made before the canvas could show it, loaded once it can.
    std::string pending_reduced;
    std::shared_ptr<ResDisplayModule> display_module;
    QWidget* parent_window = nullptr;
    // The panel's pointer, in view points from the top left.
    QPointF panel_pointer;
    bool panel_left_down = false;
    // A press and release between two frames still shows as a press.
    bool panel_press_pending = false;
    b2Vec2 drag_from{0.0f, 0.0f};
};
