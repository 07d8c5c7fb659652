#pragma once

// Two helpers of the rig canvas's bones mode: the rubber-band box that selects the bones
// lying wholly inside it, and the filter that shows and lets the user pick only the bones
// driven by the motor classes shown. Main thread, under the canvas's draw lock.

#include <box2d/b2_math.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class boneBoundsDraw;
class boneCageRenderComponent;
class boneRenderComponent;
class meshBone;
class meshBonesMotorManager;
namespace meshBoneUtil {
class boneMeanValueCage;
}

namespace AppSideUtil {

class bonesSelectBoundsController {
public:
    // The box component is owned by the canvas's "ui" group and outlives the controller.
    explicit bonesSelectBoundsController(boneBoundsDraw* component) : component(component) {}

    // Starts the box at the point and shows it.
    void mouseDown(const b2Vec2& point);
    // Stretches the box to the point; the selected bones become those of the map wholly
    // inside it that the bones outline shows, in the renders' order, their renders selected.
    void mouseDragged(const b2Vec2& point, const std::vector<boneRenderComponent*>& renders,
                      const std::map<std::string, meshBone*>& bones);
    // Hides the box.
    void mouseUp();
    bool isActive() const { return dragging; }

private:
    boneBoundsDraw* component;
    bool dragging = false;
};

// The bone cage: a four-cornered cage around two or more selected bones each driven first by
// an FK motor. Dragging a corner handle moves that corner, an edge handle both corners of its
// edge; the bones follow the cage and their FK motors are keyed at the frame. The cage is
// rebuilt around the bones' poses whenever the frame changes.
class bonesCageBoundsController {
public:
    // The component is owned by the canvas's "ui" group and outlives the controller.
    explicit bonesCageBoundsController(boneCageRenderComponent* component);
    ~bonesCageBoundsController();

    // Takes, in order, the selected bones whose first motor is an FK motor; with two or more the
    // cage is wanted, and built by the next refresh. Fewer: reset.
    void setBones(const std::vector<meshBone*>& selected, const meshBonesMotorManager& manager, float frame);
    // Builds the cage around the bones as posed when the frame is not the one it was built at.
    void refresh(const meshBonesMotorManager& manager, float frame);
    // Picks the handle under the point; a press beside every handle drops the cage. True when
    // a handle was picked.
    bool mouseDown(const b2Vec2& point);
    // Moves the picked handle to the point and keys the caged bones below the root at the frame.
    // False when nothing was dragged.
    bool mouseDragged(const b2Vec2& point, meshBone* rootBone, float frame);
    void mouseUp();
    // Drops the cage when a caged bone is now driven first by a motor other than FK.
    bool checkMotors(const meshBonesMotorManager& manager);
    void reset();
    // Shown only while active.
    void showCage(bool show);

    bool isActive() const { return active; }
    bool isDragging() const { return dragging; }
    const std::vector<meshBone*>& getBones() const { return bones; }
    meshBoneUtil::boneMeanValueCage* getCage() const { return cage.get(); }
    boneCageRenderComponent* getComponent() const { return component; }

private:
    boneCageRenderComponent* component;
    std::shared_ptr<meshBoneUtil::boneMeanValueCage> cage;
    std::vector<meshBone*> bones;
    bool active = false;
    bool dragging = false;
    float last_time = -10000.0f;
};

// Bones grouped by the type names of the motors driving them, each type shown or hidden.
class boneMotorClassController {
public:
    virtual ~boneMotorClassController() = default;

    // Rebuilt from the manager's motors; every class shown.
    void setClasses(meshBonesMotorManager& manager);
    void setAllVisible(bool flag);
    // A type name the manager had no motor of is ignored.
    void setVisible(const std::string& typeName, bool flag);
    // True for a name never seen.
    bool isClassVisible(const std::string& typeName) const;
    // The flag of the first class, in name order, that drives the bone; true when none does.
    bool isBoneVisible(const meshBone* bone) const;

private:
    std::map<std::string, std::map<int32_t, const meshBone*>> class_map;
    std::map<std::string, bool> class_visible_map;
};

} // namespace AppSideUtil
