#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "document/project_files.h"
#include "document/project_fixture.h"
#include "document/project_sections.h"
#include "document/undo_snapshots.h"
#include "foundation/data_serialize.h"
#include "model/anchor_point_holder.h"
#include "model/mesh_anim_clip.h"
#include "motors/deform/mesh_deform_blink_motor.h"
#include "motors/framework/mesh_deform_motor_manager.h"
#include "state/engine_state_undo.h"
#include "state/engine_state.h"
#include "state/project_state.h"

namespace tvk::test {

// A project with the clips "walk" (active, frames 0 to 100) and "run" whose live deform manager
// is walk's, with an empty clip snapshot and empty undo lists. The engine state is global, so
// it is emptied before and after each test: tests sharing the process see nothing of another.
class LiveClip : public ProjectFolder {
protected:
    void SetUp() override
    {
        ProjectFolder::SetUp();
        resetEngineState();
        tvk::engine_state::setProjectPath(dir.string());
        tvk::engine_state::getAnimClips() = {meshAnimClip("walk", 0, 100), meshAnimClip("run", 10, 50)};
        tvk::engine_state::setActiveClipByName("walk");
        auto* deform = new meshDeformMotorManager();
        deform->setName("walk");
        tvk::engine_state::setGlobalDeformMotorManager(deform);
    }
    void TearDown() override
    {
        resetEngineState();
        ProjectFolder::TearDown();
    }

    static void resetEngineState()
    {
        namespace engine_state = tvk::engine_state;
        engine_state::clearUndoStacks();
        engine_state::clearRedoStacks();
        engine_state::getUndoTimeRanges().clear();
        engine_state::getRedoTimeRanges().clear();
        engine_state::setUndoLimit(20);
        engine_state::setProjectChanged(false);

        // Every manager of the clip, each made afresh or emptied.
        engine_state::resetMotorManagers();

        engine_state::clearClipSnapshot();
        engine_state::setComments("");
        engine_state::resetCharacterImageName();
        engine_state::getAnchorPointHolder()->getAnchors().clear();
        engine_state::setGlobalTimeRange(0, 280);
        engine_state::resetAnimClips();
    }

    static void addDeformMotor(const std::string& name)
    {
        auto* motor = new meshDeformBlinkMotor();
        motor->setName(name);
        motor->getRegionName() = "eye";
        tvk::engine_state::getGlobalDeformMotorManager()->addMotor(motor);
    }

    static std::vector<std::string> deformMotorNames()
    {
        std::vector<std::string> names;
        for (const meshDeformMotor* motor : tvk::engine_state::getGlobalDeformMotorManager()->getMotors())
            names.push_back(motor->getName());
        return names;
    }

    // The compact text of one section of a JSON document text; empty when it has none.
    static std::string sectionOf(const std::string& documentText, const std::string& key)
    {
        rapidjson::Document doc;
        doc.Parse(documentText.data(), documentText.size());
        if (!doc.IsObject() || !doc.HasMember(key)) return "";
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc[key].Accept(writer);
        return buffer.GetString();
    }

    // The live project as a save would write it.
    static std::string liveProjectText()
    {
        dataExSerialize::baseNode node(1, tvk::engine_state::getComments());
        tvk::engine_state::writeProjectSections(node, false);
        return node.getJsonString();
    }
};

} // namespace tvk::test
