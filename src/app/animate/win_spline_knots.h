#pragma once

// One row of the key editor: one curve of one motor over the frames of the global time range,
// a label column (motor and property names) and one cell per frame. Keys show as dots linked by
// a line; cells are selected by mouse boxes; the retime markers sit on the first and last
// selected cell. The row never owns its curve or motor: the host rebuilds its rows whenever
// motors go away. Drawing goes through the host's vector context in a viewport of the row's
// size (x from the left, y down from the top). Main thread.
//
// Host coordinates: origin at the host's bottom left, y up; the host scrolls every row
// vertically by vs, so every hit test takes host points and vs.
//
// In curve mode (the curve editor's rows) the row draws its bezier curve over the cells instead:
// keys, handles, the chosen points and the tools that act on them (dragging, a rubber band, four
// value-scale handles, and a shift and a retime of the chosen keys). Point indices are indices
// into the curve's point list; panel pixels run from the row's top left, y down.

#include "state/knot_editing.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class basicInterpolator;
class bezierPathSplineInterpolator;
class interpolatorManager;
struct NVGcontext;

// The value with the given number of significant digits in the stream's default notation
// (3 digits: 1.23456 gives "1.23", 1234.5 gives "1.23e+03").
std::string toStringWithPrecision(float value, int digits);

// Which frames a frame ruler numbers: every step-th, the step the least of 1, 2, 5, 10, 20,
// 50 ... that keeps the widest number clear of the next at that cell width.
int frameRulerStep(float cellWidth, float widestNumber);

class WinSplineKnots {
public:
    struct frameCell {
        int32_t frame = 0;
        // Left edge in row pixels before scrolling.
        float x = 0.0f;
    };

    WinSplineKnots() = default;
    virtual ~WinSplineKnots() = default;
    WinSplineKnots(const WinSplineKnots&) = delete;
    WinSplineKnots& operator=(const WinSplineKnots&) = delete;

    void setPropertyName(const std::string& name) { propertyName = name; }
    void setMotorName(const std::string& name) { motorName = name; }
    void setMotorGroup(const std::string& name) { motorGroup = name; }
    void setMotorTypeName(const std::string& name) { motorTypeName = name; }
    std::string getPropertyName() const { return propertyName; }
    std::string getMotorName() const { return motorName; }
    std::string getMotorGroup() const { return motorGroup; }
    std::string getMotorTypeName() const { return motorTypeName; }
    void setMotorId(int32_t id) { motorId = id; }
    int32_t getMotorId() const { return motorId; }
    void setInterpolator(basicInterpolator* curve) { interpolator = curve; }
    basicInterpolator* getInterpolator() const { return interpolator; }
    void setInterpolateManager(interpolatorManager* manager) { interpolateManager = manager; }
    interpolatorManager* getInterpolateManager() const { return interpolateManager; }
    void setBgColor(float r, float g, float b);
    void setHighlighted(bool flag) { highlighted = flag; }
    bool getHighlighted() const { return highlighted; }
    void setSize(float w, float h);
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void setCellWidth(float w) { cellWidth = w; }
    float getCellWidth() const { return cellWidth; }
    void setHorizontalScroll(float s) { horizontalScroll = s; }
    float getHorizontalScroll() const { return horizontalScroll; }
    void setNVGContext(NVGcontext* context) { vg = context; }

    // 200 × the interface scale (capped at 2).
    float getLabelWidth() const;
    // Minus the pixels the cells are scrolled left.
    float getScrollOffset() const;
    std::vector<frameCell> getCells() const { return cells; }
    // One cell per frame of the global range; the selection survives an unchanged cell count.
    void rebuildCells();
    // The frame's cell centre lies right of the label column and inside the view's width.
    bool isFrameVisible(int32_t frame, float viewWidth) const;

    // Frames holding a key: the map frames of image-swap and sound curves, else each bezier
    // key's time truncated to a whole frame.
    std::set<int32_t> getKeyFrames() const;
    // Radius of the key dots.
    float getDotRadius() const;

    void draw();
    void drawLabel();

    // Mouse tests on host points a and b with the vertical displacement vs.
    bool hitLabel(glm::vec2 a, glm::vec2 b, float vs) const;
    int findCellInBox(glm::vec2 a, glm::vec2 b, float vs) const;
    bool pickCellFrame(glm::vec2 a, glm::vec2 b, int32_t* outFrame, bool anyCell, float vs) const;
    // Replace: each bit becomes whether the box hits its cell; else the hit bits flip. The
    // number of cells hit.
    int selectCellsInBox(glm::vec2 a, glm::vec2 b, bool replace, float vs);
    void selectCellsAtFrame(int32_t frame);
    void clearCellSelection();
    std::vector<int32_t> getSelectedFrames() const;
    void updateScaleMarkers();
    void clearScaleMarkers();
    bool hitScaleMarker(glm::vec2 a, glm::vec2 b, bool isStart, float vs) const;
    void setShiftVisible(bool flag) { shiftVisible = flag; }
    void setShiftFrame(int32_t frame) { shiftFrame = frame; }

    // ---- Curve mode ----
    using pixelBox = std::pair<glm::vec2, glm::vec2>;
    // The grey the curve editor clears to: curve rows are drawn straight onto it, and their cell
    // grid is painted in the colour its faint white gives there.
    static constexpr float curveEditorGrey = 0.25f;
    void setCurveMode(bool flag) { curveMode = flag; }
    bool getCurveMode() const { return curveMode; }
    // The value centre and span that fit the curve into the middle 60 % of the row's height.
    void computeValueRange();
    float getValueCentre() const { return valueCentre; }
    float getValueSpan() const { return valueSpan; }
    // Fills the point pixels; the lowest and highest point value.
    glm::vec2 mapPointsToPixels();
    // The point pixels and one curve sample per horizontal pixel.
    void sampleCurvePixels();
    // The point pixels, and the curve samples again only when the curve's points or the row's
    // view changed since they were made; the lowest and highest point value.
    glm::vec2 refreshCurvePixels();
    const std::vector<glm::vec2>& getPointPixels() const { return pointPixels; }
    const std::vector<glm::vec2>& getCurvePixels() const { return curvePixels; }
    // Frames and value units that one pixel stands for.
    glm::vec2 getPixelUnits() const;

    void pickPoint(glm::vec2 h, float vs);
    void beginBoxSelect(glm::vec2 h, float vs);
    void updateBoxSelect(glm::vec2 h, float vs);
    void endBoxSelect(glm::vec2 h, float vs);
    bool isBoxSelecting() const { return boxActive; }
    void clearSelectedPoints() { selectedPoints.clear(); }
    const std::vector<int>& getSelectedPoints() const { return selectedPoints; }
    void setSelectedPoints(std::vector<int> indices) { selectedPoints = std::move(indices); }
    // The chosen index when exactly one point is chosen, else -1.
    int getSingleSelectedPoint() const;
    glm::vec2 getSelectedPointValue() const;
    int countSelectedKeys() const;
    // Pixel bounds of the chosen points ((0, 0), (0, 0) when none).
    pixelBox getSelectedPointsBounds() const;
    // Lowest and highest chosen index (the point count and 0 when none).
    std::pair<int, int> getSelectedPointRange() const;
    // Moves the chosen points by dt frames and dv value units; false when nothing moved.
    bool dragSelectedPoints(float hx, float hy, float vs, float dt, float dv);

    pixelBox getScaleHandleRect(int handle, const pixelBox& bounds) const;
    // The scale handle 0..3 under the host point, or -1.
    int pickScaleHandle(glm::vec2 h, const pixelBox& bounds, float vs) const;
    void beginScaleHandleDrag(int handle);
    void dragScaleHandle(float factor, float pivot);
    void clearScaleHandle();
    int getActiveScaleHandle() const { return activeScaleHandle; }
    float getSelectionAverageValue() const;
    void scaleSelectedValues(float factor, float pivot);
    void rampScaleSelectedValues(bool fromStart, float factor, float pivot);

    bool pickRetimeMarker(glm::vec2 h, bool* outIsEnd, float vs);
    void setShiftFromPoints(glm::vec2 start, glm::vec2 current, float vs);
    void setRetimeDelta(glm::vec2 start, glm::vec2 current, bool isEnd, float vs);
    // Moves the chosen keys by the shift; true when they moved.
    bool applyShift();
    // Stretches the chosen keys to the retimed span; true when they moved.
    bool applyRetime(bool isEndMarker);
    void clearShiftState();
    // The first and last chosen cell, plus the shift; -1 when unknown.
    std::pair<int, int> getSelectedCellSpan();
    int getShiftCells() const { return shiftCells; }
    // The chosen keys from the first to the last, each with the handles of its following segment.
    std::vector<tvk::engine_state::knotRecord> buildSelectedKnotData() const;

    // Placed by the row builder and the hosts.
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t shiftStartFrame = 0;
    int32_t scaleStartFrame = -1;
    int32_t scaleEndFrame = -1;

private:
    void drawKeyCells();
    void drawCurve();
    void drawScaleHandles();
    void drawValueAxis(glm::vec2 range, int keysSelected);
    bezierPathSplineInterpolator* curve() const;
    // The panel pixel under a host point.
    glm::vec2 localPoint(glm::vec2 h, float vs) const;
    // The first cell's drawn x.
    float firstCellX() const;
    void refreshSelectedCellSpan();
    // The cell's left edge in host x, scrolled.
    float cellHostX(size_t index) const;
    // The mouse box of two host points, corrected by vs.
    static std::pair<glm::vec2, glm::vec2> mouseBox(glm::vec2 a, glm::vec2 b, float vs);
    bool cellHit(size_t index, const std::pair<glm::vec2, glm::vec2>& box) const;

    basicInterpolator* interpolator = nullptr;
    interpolatorManager* interpolateManager = nullptr;
    std::string propertyName;
    std::string motorName;
    std::string motorGroup;
    std::string motorTypeName;
    int32_t motorId = -1;
    float cellWidth = 100.0f;
    float horizontalScroll = 0.0f;
    float bgColor[3] = {0.0f, 0.0f, 0.0f};
    float highlightColor[3] = {1.0f, 1.0f, 0.3f};
    bool highlighted = false;
    std::mutex cellsLock;
    float width = 0.0f;
    float height = 0.0f;
    bool shiftVisible = false;
    int32_t shiftFrame = 0;
    std::vector<frameCell> cells;
    std::vector<bool> selectedCells;
    NVGcontext* vg = nullptr;

    bool curveMode = false;
    float valueCentre = 0.0f;
    float valueSpan = 0.0f;
    std::vector<glm::vec2> pointPixels;
    std::vector<glm::vec2> curvePixels;
    // What the curve samples were made from.
    struct pixelSource {
        std::vector<glm::vec2> points;
        float firstFrame = 0.0f, firstX = 0.0f, cellWidth = 0.0f, height = 0.0f, centre = 0.0f, span = 0.0f;
        bool operator==(const pixelSource&) const = default;
    };
    pixelSource sampledFrom;
    bool sampled = false;
    std::vector<int> selectedPoints;
    bool boxActive = false;
    glm::vec2 boxStart{0.0f};
    glm::vec2 boxEnd{0.0f};
    int activeScaleHandle = -1;
    float scaleHandleSpan = 0.0f;
    float scaleHandleFactor = 0.0f;
    int selFirstCell = -1;
    int selLastCell = -1;
    int shiftCells = 0;
    int retimeStartDelta = 0;
    int retimeEndDelta = 0;
};
