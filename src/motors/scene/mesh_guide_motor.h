#pragma once

#include <string>
#include <vector>

#include <box2d/b2_math.h>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/unread_motors.h"
#include "scene/basic_game_process_interface.h"

class basicGame;

// A reference picture placed behind the character in the rig canvas, placed and sized by its
// four corner handles. It is a scene object: the scene deletes it once it is marked for
// removal. The base keeps what is saved (asset file and handle positions) and the frame the
// canvas shows; the picture kinds derive from it.
class meshGuideMotor : public basicGameProcessInterface, public dataExSerialize::dataNode {
public:
    // game: the scene the guide will live in; null for guides read from a file.
    meshGuideMotor(basicGame* game, const std::string& assetFilename);
    ~meshGuideMotor() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setGame(basicGame* newGame) { game = newGame; }
    basicGame* getGame() const { return game; }
    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    const std::string& getAssetFilename() const { return assetFilename; }
    std::vector<b2Vec2>& getHandlePoints() { return handlePoints; }
    // The frame the canvas shows and the global frame range, set before each update.
    void setTimes(float frame, float start, float end);
    float getCurrentFrame() const { return currentFrame; }
    float getRangeStart() const { return rangeStart; }
    float getRangeEnd() const { return rangeEnd; }

protected:
    std::string assetFilename;
    std::vector<b2Vec2> handlePoints;
    basicGame* game = nullptr;
    std::string name;
    float currentFrame = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
};

// The project's guides, in the order added or read; one manager for the whole project. It
// ends a guide by marking it for removal: the scene deletes it.
class meshGuideMotorManager : public dataExSerialize::dataNode {
public:
    meshGuideMotorManager();
    // Ends every guide.
    ~meshGuideMotorManager() override;

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    std::vector<meshGuideMotor*>& getMotors() { return motors; }
    // Saved guides of kinds this version cannot show; they are written back unchanged.
    const unreadMotors& getUnreadMotors() const { return unread; }

    void addMotor(meshGuideMotor* guide, bool makeName);
    // "guide_1", else "guide_" and the smallest number from 2 that no guide has.
    std::string makeUniqueName() const;
    // Ends every guide of that name; removeAsset also deletes its asset file.
    void removeMotor(const std::string& guideName, bool removeAsset);
    meshGuideMotor* findMotorByName(const std::string& guideName) const;
    // Ends every guide, kept ones included.
    void clearMotors();
    void setGuideTimes(float frame, float start, float end);

private:
    // A guide never added to a scene has no scene to delete it, so it is deleted here.
    static void endGuide(meshGuideMotor* guide);

    std::vector<meshGuideMotor*> motors;
    unreadMotors unread;
};
