#pragma once

// What the grid and poly deform editors share: a node per control point with a dark halo on
// frames that hold a key, lines between them, click, Ctrl-toggle and rubber-band selection,
// dragging the selection (one undo snapshot per drag, before its first movement), and the
// panel's undo, copy, paste, clear and breakdown at the shown frame. The undo history and the
// clipboard live as long as the editor.

#include "render/components/deform_render_component.h"

#include <glm/vec2.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class bezierPathSplineInterpolator;
class meshDeformMotor;

class deformPointsEditComponent : public deformRenderComponent {
public:
    ~deformPointsEditComponent() override;

    void onMouse(gesturePhase phase, bool shift, bool command, float x, float y) override;
    bool wantsLiveRecompute() const override { return liveRecompute; }

    void clearSelection();
    void pushUndoSnapshot();
    // Restores and drops the last snapshot, when there is one.
    void undoLast();
    virtual void copyToClipboard() = 0;
    void pasteFromClipboard();
    // Removes every curve's key at the shown frame.
    void clearAnimationAtFrame();
    // Keys every curve at the shown frame with the value it has there.
    void breakDownAtFrame();
    void setNodeSizeFactor(float factor) { nodeSizeFactor = factor; }

    const std::vector<int>& getSelection() const { return selection; }
    const std::set<int>& getSelectionSet() const { return selectionSet; }
    const std::vector<int>& getKeyFrames() const { return keyFrames; }
    float getNodeSize() const { return nodeSize; }
    size_t getUndoCount() const { return undoList.size(); }
    // The first control point within the node size of p.
    std::optional<int> pick(const glm::vec2& p) const;

    std::vector<renderBasicTextureEntity*> nodes;
    std::vector<renderBasicTextureEntity*> keyHalos;
    std::vector<renderBasicTextureEntity*> lines;
    renderBasicTextureEntity* band = nullptr;

protected:
    // The motor's key curves by name, and for the grid its lattice resolution.
    struct snapshot {
        std::map<std::string, std::unique_ptr<bezierPathSplineInterpolator>> curves;
        int resX = 0, resY = 0;
    };

    deformPointsEditComponent(basicGame* game, textureObject* texture, meshRenderRegion* region,
                              meshDeformMotor* motor);

    // The control points where they are shown now.
    virtual std::vector<glm::vec2> controlPoints() const = 0;
    virtual void moveSelection(const glm::vec2& delta) = 0;
    virtual bool canEdit() const = 0;
    // Keys the clipboard into the motor at the shown frame.
    virtual void pasteClipboard() = 0;
    // The grid takes its lattice too.
    virtual void takeSnapshot(snapshot& into);
    virtual void restoreSnapshot(const snapshot& from);

    void refreshKeyFrames();
    // Nodes and halos, one pair per point, each halo made before (under) its node.
    void makeNodes(std::size_t count);
    void makeLines(std::size_t count, float opacity);
    void placeNodes(const std::vector<glm::vec2>& points, float selectedScale);
    void clearSprites(std::vector<renderBasicTextureEntity*>& sprites);

    meshDeformMotor* motor;
    float nodeSize = 0.0f;
    float nodeSizeFactor = 1.0f;
    bool dragging = false;
    bool moving = false;
    glm::vec2 pressPoint{0.0f, 0.0f};
    glm::vec2 lastPoint{0.0f, 0.0f};
    std::vector<int> selection;
    std::set<int> selectionSet;
    std::vector<std::unique_ptr<snapshot>> undoList;
    bool undoPending = false;
    std::vector<int> keyFrames;
};

// The grid deform motor's lattice: rows × columns points with the curves
// "Point_<row>_<column>_X" and "_Y".
class deformGridRenderComponent : public deformPointsEditComponent {
public:
    deformGridRenderComponent(basicGame* game, textureObject* texture, meshRenderRegion* region);

    // The lattice's resolution and its points as they are now.
    void copyToClipboard() override;
    // Rebuilds the lattice from the region at the resolution (at least 3) at the shown frame.
    void createGrid(int resolution);

private:
    void followMotor() override;
    std::vector<glm::vec2> controlPoints() const override;
    void moveSelection(const glm::vec2& delta) override;
    bool canEdit() const override;
    void pasteClipboard() override;
    void takeSnapshot(snapshot& into) override;
    void restoreSnapshot(const snapshot& from) override;

    struct lattice {
        int rows = 0, columns = 0;
        std::vector<glm::vec2> points;
    };
    std::optional<lattice> clipboard;
};

// The poly deform motor: one control point per region point, its two curves holding the
// point's displacement; shown where the mesh preview draws the point.
class deformPolyRenderComponent : public deformPointsEditComponent {
public:
    deformPolyRenderComponent(basicGame* game, textureObject* texture, meshRenderRegion* region);

    void update() override;
    // Every control point's value at the current frame.
    void copyToClipboard() override;

private:
    std::vector<glm::vec2> controlPoints() const override;
    void moveSelection(const glm::vec2& delta) override;
    bool canEdit() const override;
    void pasteClipboard() override;

    std::vector<glm::vec2> clipboard;
};
