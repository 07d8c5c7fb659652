#pragma once

// The bone sizer: a box with four corner handles around the rest-pose bounds of the rig.
// Dragging a corner rescales every bone's rest points so that the rig fits the new box. The
// fit, the drag and the writing of rest points are virtual so that a tool can retarget them
// to another rig. Registered in the "ui" group by its creator.

#include "scene/directible_game_process_interface.h"

#include <box2d/b2_math.h>
#include <glm/vec4.hpp>

#include <map>
#include <string>
#include <utility>

class basicGame;
class meshBone;
class renderBasicTextureEntity;

class boundControlNodes : public directibleGameProcessInterface {
public:
    // Bone name -> new world rest start and end.
    using restPositionMap = std::map<std::string, std::pair<glm::vec4, glm::vec4>>;

    boundControlNodes(const std::string& name, basicGame* game, const std::string& boxTexture,
                      const std::string& cornerTexture, const b2Vec2& centre, float width, float height);
    ~boundControlNodes() override;

    void update() override;

    // Fits the box to the rig of the engine state.
    virtual void fitToRig();
    // Moves a corner by delta and rescales the rig of the engine state; nothing without a root.
    virtual void dragCorner(int corner, const b2Vec2& delta);
    // Writes the new rest points of bone and its descendants, recomputing the rest
    // transforms from root after every bone.
    virtual void applyRestPositions(const restPositionMap& positions, meshBone* bone, meshBone* root);

    // The bounds of bone and its descendants; without a bone the sizer is faded out.
    void fitToBone(meshBone* bone);
    void dragCornerAgainst(meshBone* root, int corner, const b2Vec2& delta);
    // The first corner under the point becomes the selected one.
    bool hitTestCorners(const b2Vec2& point);
    void clearSelectedCorner() { selectedCorner = -1; }
    int getSelectedCorner() const { return selectedCorner; }
    // true hides box and corners.
    void setModeFlag(bool flag) { hidden = flag; }

    b2Vec2 getCentre() const { return centre; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    // Where corner i sits for the current bounds.
    b2Vec2 cornerPosition(int i) const;

    renderBasicTextureEntity* box = nullptr;
    renderBasicTextureEntity* corners[4] = {nullptr, nullptr, nullptr, nullptr};

protected:
    basicGame* game;

private:
    void layoutCorners();

    b2Vec2 centre;
    float width;
    float height;
    int selectedCorner = -1;
    bool hidden = false;
    float cornerMargin = 1.5f;
};
