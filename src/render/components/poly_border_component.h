#pragma once

// The custom polygon tool of the texture canvas. Mode 0 draws a new region's border point by
// point (the last point follows the pointer) and closes it on the first point into a region
// meshed inside it; mode 1 edits the selected region's private grid (drag a point, Shift adds
// one, Ctrl removes one) with its own undo and redo; mode 2 draws a cutting line and slices the
// selected region in two. The selected region is the first one picked on the texture canvas.
// Registers itself in the "ui" group.

#include "scene/basic_game_process_interface.h"

#include <box2d/b2_math.h>
#include <glm/vec2.hpp>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class basicGame;
class meshGridEntity;
class meshGridTri;
class renderBasicTextureEntity;
class renderCurveEntity;

// One undo or redo step: a copy of a private grid's mesh.
struct polyUndoRedoData {
    std::vector<glm::vec2> points;
    std::vector<meshGridTri> triangles;
};

class polyBorderComponent : public basicGameProcessInterface {
public:
    explicit polyBorderComponent(basicGame* game);
    ~polyBorderComponent() override;

    void update() override;
    void mouseDown(const b2Vec2& point, bool shift, bool command);
    // A drag step with the button down, or a pointer move without it.
    void pointerMoved(const b2Vec2& point);
    void mouseUp(const b2Vec2& point);
    // One marker at each point of the region's private grid; null means the selected region.
    void rebuildMarkers(meshGridEntity* entity);
    void clearUndo();
    void undoRedo(bool undo);
    // Cuts the selected region along the cutting line into two regions; false, changing
    // nothing, when the line does not cross its border exactly twice.
    bool slicePolygon();

    // The grid resolution a closed border is meshed at (the polygon panel's fields).
    int xRes = 0, yRes = 0;
    // 0 draw, 1 edit, 2 slice; written by the host.
    int mode = 0;
    // The host's refresh: after a border closed into a new region (the last of the grid), and
    // after each change of a region's points.
    std::function<void()> onBorderClosed;
    std::function<void(meshGridEntity&)> onRegionChanged;

    const std::vector<b2Vec2>& getOutlinePoints() const { return outlinePoints; }
    const std::vector<b2Vec2>& getSlicePoints() const { return slicePoints; }
    size_t getUndoCount() const { return undoList.size(); }
    size_t getRedoCount() const { return redoList.size(); }
    int getSelectedPoint() const { return selectedPoint; }
    bool getClosing() const { return closing; }

    renderCurveEntity* outlineCurve = nullptr;
    renderCurveEntity* sliceCurve = nullptr;
    std::vector<renderBasicTextureEntity*> markers;

private:
    // The selected region's grid entity, when it has a private grid with points.
    meshGridEntity* selectedEntity() const;
    std::unique_ptr<polyUndoRedoData> snapshotOf(const meshGridEntity& entity) const;
    void restore(meshGridEntity& entity, const polyUndoRedoData& data);
    void refreshOutline();
    void refreshRegion(meshGridEntity& entity);
    void pushUndo(const meshGridEntity& entity);
    void dropLastUndo() { undoList.pop_back(); }
    void addMarker(const glm::vec2& p);
    void clearMarkers();
    // The first marker whose centre is within its own width of p; -1 for none.
    int markerAt(const b2Vec2& p) const;
    // A marker's width at the canvas's zoom now.
    float markerSize() const;
    // Whether a press at p would close the border: it is on the first point of a border with
    // two points placed at least.
    bool onFirstPoint(const b2Vec2& p) const;
    // Red for the point being dragged and, while drawing, for the first point under the
    // pointer; yellow for the others.
    void colourMarkers();
    void closeBorder();

    std::list<std::unique_ptr<polyUndoRedoData>> undoList;
    std::list<std::unique_ptr<polyUndoRedoData>> redoList;
    basicGame* game;
    std::vector<b2Vec2> outlinePoints;
    std::vector<b2Vec2> slicePoints;
    bool closing = false;
    b2Vec2 lastPointer{0.0f, 0.0f};
    int selectedPoint = -1;
    bool dragging = false;
};
