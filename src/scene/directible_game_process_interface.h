#pragma once

#include "scene/basic_game_process_interface.h"

#include <box2d/b2_math.h>

#include <functional>
#include <string>
#include <unordered_map>

class basicInterpolator;

// A scene object driven by named property curves: each frame every curve is advanced and the
// setter bound to its name copies the curve's value into the object. Gizmos and overlays are
// placed this way, their owners setting constant curves every frame. The object may follow a
// parent, its position then being relative to the parent's.
//
// The curves belong to the animation layer above this one; the members that evaluate, make
// and delete them are defined with the curves (motors/framework/directible_curves.cpp).
class directibleGameProcessInterface : public basicGameProcessInterface {
public:
    using propertySetter = std::function<void(basicInterpolator*)>;

    explicit directibleGameProcessInterface(const std::string& name);
    // Deletes the property curves.
    ~directibleGameProcessInterface() override;

    // Advances every curve, then calls the setter of each name that has both a curve and a
    // non-empty setter.
    void update() override;
    virtual void setVisible(bool flag);
    virtual void receiveSignal(int signal);
    // Raises (true) or lowers the object's render entities in the draw list.
    virtual void setDrawOnTop(bool onTop);

    // Takes the curve over, deleting the one stored under the name before.
    void setPropertyInterpolator(const std::string& propertyName, basicInterpolator* curve);
    void setConstantProperty(const std::string& propertyName, float value);
    // Deletes the curve; the number of entries erased (0 or 1).
    size_t removeProperty(const std::string& propertyName);
    basicInterpolator* getPropertyInterpolator(const std::string& propertyName) const;
    // The value of the curve's last update; 0 without a curve.
    float getPropertyValue(const std::string& propertyName) const;
    void resetProperties();
    // The value a setter reads from the curve it is handed.
    static float curveValue(const basicInterpolator* curve);

    void setParentObject(directibleGameProcessInterface* parent);
    // Drops the parent once the owner no longer holds it alive (removed or marked for
    // removal); the parent left, or null. Defined with the container (render/basic_game.cpp).
    directibleGameProcessInterface* validateParent();
    // The parent's world position plus this position; each object of a parent cycle is
    // counted once instead of recursing forever.
    b2Vec2 getWorldPosition() const;

    // Owned.
    std::unordered_map<std::string, basicInterpolator*> properties;
    std::unordered_map<std::string, propertySetter> propertySetters;
    // Not owned.
    directibleGameProcessInterface* parentObject = nullptr;
    int32_t parentId = -1;
    b2Vec2 position{0.0f, 0.0f};
    std::string name;
    bool visible = true;
};
