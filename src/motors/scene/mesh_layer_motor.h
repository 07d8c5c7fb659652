#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "foundation/data_auto_node.h"
#include "foundation/data_serialize.h"

class meshRenderBoneComposition;

// A draw-order switch: from switch_time on, until the next switch, the regions are drawn in
// the order of switch_order (region tag ids; the first is drawn first, underneath).
class meshLayerMotor : public dataExSerialize::dataAutoNode {
public:
    meshLayerMotor();
    ~meshLayerMotor() override;

    const std::string& getName() const { return getAutoName(); }
    void setName(const std::string& newName) { setNameAndType(newName, getAutoType()); }

    void setSwitchTime(int frame) { switch_time = frame; }
    int getSwitchTime() const { return switch_time; }
    void setOrder(const std::vector<int>& ids) { switch_order = ids; }
    const std::vector<int>& getOrder() const { return switch_order; }
    // The tag ids of the composition's regions in their order.
    void setOrderFromComposition(meshRenderBoneComposition& composition);
    // Moves id to just before (or after) target; false, changing nothing, when either is
    // missing from the order.
    bool moveIdNextTo(int id, int target, bool before);

private:
    int switch_time = 0;
    std::vector<int> switch_order;
};

// The draw-order switches of one animation clip, in the order added or read. The posed
// character asks it for the switch in force at the frame it draws; the bake does not step it.
class meshLayerMotorManager : public dataExSerialize::dataNode {
public:
    meshLayerMotorManager();
    ~meshLayerMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setName(const std::string& newName) { name = newName; }
    const std::string& getName() const { return name; }
    std::vector<std::shared_ptr<meshLayerMotor>>& getMotors() { return motors; }

    // A switch at frame with the composition's current region order; false when a switch
    // is already at that frame.
    bool addMotor(int frame, meshRenderBoneComposition& composition);
    std::shared_ptr<meshLayerMotor> findMotorByTime(int frame) const;
    // The switch in force at frame: the latest at or before it, else the earliest; null
    // when there are none.
    std::shared_ptr<meshLayerMotor> getActiveMotorAt(int frame) const;
    const std::vector<int>& getSortedSwitchTimes();
    // "mesh_layer_order" and the smallest number from 0 that no motor's name takes.
    std::string makeUniqueName() const;

    // Moves the switches at frames so the earliest lands on start, keeping their spacing;
    // false, changing nothing, when another switch lies in the target span.
    bool moveMotorsTo(const std::vector<int>& frames, int start);
    void removeMotorsAt(const std::set<int>& frames);
    // Unattached copies of the switches at frames (the clipboard).
    std::vector<std::shared_ptr<meshLayerMotor>> copyMotorsAt(const std::set<int>& frames) const;
    // New switches from clipboard copies, the earliest at start; refused like moveMotorsTo.
    bool pasteMotors(const std::vector<std::shared_ptr<meshLayerMotor>>& copies, int start);
    bool changeSwitchTime(int from, int to);
    void clearMotors() { motors.clear(); }
    // Keeps, in order, the ids that still name a region, then appends the regions missing
    // from the order, in composition order.
    void linkAllToRegions(meshRenderBoneComposition& composition);

private:
    std::shared_ptr<meshLayerMotor> makeMotor(int frame, const std::vector<int>& order) const;
    // Whether a switch other than those at the given frames lies in [first, last].
    bool spanTaken(int first, int last, const std::vector<int>& movingFrames) const;

    std::string name = "default";
    std::vector<std::shared_ptr<meshLayerMotor>> motors;
    std::vector<int> sortedTimes;
};
