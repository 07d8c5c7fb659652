#pragma once

// The controller behind the curve editor's rows: it keeps the motors whose curves are shown,
// builds one curve-mode row (WinSplineKnots) per curve, stacks them, draws them with a frame
// ruler, a current-frame marker, a value read-out and a hint, and routes presses, drag steps and
// releases to the rows by the drag mode chosen at the press (select or move points, shift keys,
// retime keys, scale values). In the Focus view only the focused row is drawn and hit, in the
// place of the first row. It has no window or timer: the host calls it from its drawing and its
// mouse handlers, under its own draw lock. Main thread.
//
// Host points: measured from the bottom left of the host's surface, y up.

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WinSplineKnots;
class interpolatorManager;
struct NVGcontext;

class WinSplineControlsModule {
public:
    enum dragModes { DRAG_SELECT = 0, DRAG_SHIFT = 1, DRAG_RETIME = 2, DRAG_SCALE = 3 };
    enum viewModes { VIEW_ALL = 0, VIEW_FOCUS = 1 };

    // What one drag step asks of the host.
    struct dragAnswer {
        bool refresh = false;
        bool keepTimer = false;
        bool timeSelect = false;
        bool finishEdit = false;
    };

    WinSplineControlsModule() = default;
    virtual ~WinSplineControlsModule();
    WinSplineControlsModule(const WinSplineControlsModule&) = delete;
    WinSplineControlsModule& operator=(const WinSplineControlsModule&) = delete;

    // The font ids of "regular" and "bold" in the host's vector context.
    void loadFonts(int regular, int bold);
    // False when the motor is listed already.
    bool addInterpolateManager(interpolatorManager* motor);
    void clearInterpolateManagers();
    void deletePanels();
    void createEditorViews();
    // The room a row has on the host's surface of that height, between the ruler along its
    // top and the rows' foot (100 until the host says). At the smallest size the focused row
    // fills it, and stacked rows are 100 high, or the room where it is lower.
    void fitRowsTo(float surfaceHeight);
    // Every row 420 × c higher than at the smallest size, restacked.
    void updateScaleHeight(float c);
    // v: the vertical scroller's value × 1000.
    void updateVertScroll(float v);
    void setZoomAndScroll(float scroll, float cellWidth);
    virtual void highlightMotor(const std::string& motorName);
    void setFocusMotor(const std::string& motorName);
    void setFocusProperty(const std::string& propertyName);
    std::vector<WinSplineKnots*> getFocusMotorPanels() const;
    WinSplineKnots* findFocusPanel() const;
    void onViewCombo(int mode, const std::string& motorName);
    void saveFocus();
    void restoreFocus();

    // Into the vector frame the caller began over the whole view, so that the rows, the ruler
    // and the marker share one vertex upload; rows lying wholly outside the view's height are
    // left out.
    void drawPanels(NVGcontext* vg, float viewWidth, float viewHeight, float pixelRatio);
    void drawFramesUI(NVGcontext* vg, float viewWidth, float zoom, float y);
    void drawCurrentFrameMarker(NVGcontext* vg, float viewHeight);
    void drawValueText(NVGcontext* vg, float viewWidth, float viewHeight);
    void setHintText(const std::string& text);
    void clearHintText() { hintText.clear(); }
    void drawHintText(NVGcontext* vg, float viewWidth, float viewHeight);

    // A press at the host point p with the modifiers held.
    void mouseDown(glm::vec2 p, bool command, bool option, bool shift, float offsetX, float offsetY, float vs);
    // One drag step with the pointer at the host point m; the view's height h.
    dragAnswer processDrag(glm::vec2 m, bool buttonDown, float h, float vs, float direction, bool option, bool shift);
    // The release; true when a shift or retime moved keys.
    bool mouseUp(glm::vec2 p, float vs);
    // The number of chosen cells of the rows concerned, 0 when a row has several points chosen.
    int processValueDisplay();

    // The rows concerned by the mouse: every row, or only the focused one.
    std::vector<WinSplineKnots*> activePanels() const;
    const std::vector<std::unique_ptr<WinSplineKnots>>& getPanels() const { return panels; }
    const std::vector<interpolatorManager*>& getManagers() const { return managers; }

    bool dragging = false;
    glm::vec2 mouseDownPoint{0.0f};
    glm::vec2 lastMouse{0.0f};
    int32_t singleValueFrame = 0;
    int32_t singleValuePanel = 0;
    int32_t singleValueKnot = 0;
    float vertScroll = 0.0f;
    float sizeScale = 0.0f;
    float rowRoom = 100.0f;
    std::string valueText;
    int32_t hintCountdown = 0;
    std::string hintText;
    bool curveChanged = false;
    int32_t regularFont = -1;
    int32_t boldFont = -1;
    int32_t viewMode = VIEW_FOCUS;
    int32_t dragMode = DRAG_SELECT;
    glm::vec2 dragStart{0.0f};
    bool retimeIsEnd = false;
    float scalePivot = 0.0f;
    float scaleSpan = 0.0f;
    std::string focusMotorName;
    std::string focusPropertyName;
    std::string savedFocusMotorName;
    std::string savedFocusPropertyName;
    WinSplineKnots* focusPanel = nullptr;

private:
    void restack();
    // The panel press step and drag step.
    void pressPanel(WinSplineKnots& panel, glm::vec2 p, float offsetX, float offsetY, float vs);
    int dragPanel(WinSplineKnots& panel, glm::vec2 point, glm::vec2 delta, float vs);
    // Runs the work on the focus panel placed where the first panel lies.
    template <class Work> void onFocusPanel(Work work);

    std::vector<std::unique_ptr<WinSplineKnots>> panels;
    std::vector<interpolatorManager*> managers;
};
