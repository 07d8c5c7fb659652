#pragma once

// Two helpers of the rig canvas's bones mode: the rubber-band box that selects the bones
// lying wholly inside it, and the filter that shows and lets the user pick only the bones
// driven by the motor classes shown. Main thread, under the canvas's draw lock.

#include <box2d/b2_math.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class boneBoundsDraw;
class boneRenderComponent;
class meshBone;
class meshBonesMotorManager;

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
