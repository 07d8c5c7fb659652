#pragma once

#include <memory>
#include <string>
#include <vector>

#include <box2d/b2_math.h>
#include <rapidjson/document.h>

#include "foundation/data_serialize.h"
#include "foundation/unread_motors.h"
#include "scene/basic_game_process_interface.h"

class basicGame;
class meshGuideDrawingHost;
class meshGuideSprite;

// A corner handle of a guide: its sprite and its size factor on screen.
struct meshGuideHandle {
    std::unique_ptr<meshGuideSprite> sprite;
    // 0.35, or 0.55 while selected.
    float size = 0.35f;
};

// A reference picture placed behind the character in the rig canvas, placed and sized by its
// four corner handles (lower left, upper left, upper right, lower right). It is a scene
// object: the scene deletes it once it is marked for removal. The base keeps what is saved
// (asset file and handle positions), the frame the canvas shows and the handles; the image
// and video kinds add their picture. What it draws comes from the canvas's drawing host.
class meshGuideMotor : public basicGameProcessInterface, public dataExSerialize::dataNode {
public:
    // game: the scene the guide will live in; null for guides read from a file.
    meshGuideMotor(basicGame* game, const std::string& assetFilename);
    // Removes the handles and the picture from the canvas.
    ~meshGuideMotor() override;

    // Keeps the handles a constant size on screen.
    void update() override;
    // Pointer events in world units: 0 press, 1 drag, 2 release. Nothing while not loaded.
    void tap(int touchType, float x, float y) override;
    // Makes the picture and handles when the asset file exists; the base has no picture.
    virtual void loadGuide() {}
    // On the picture.
    virtual bool hitTest(float x, float y);
    // Handles and picture.
    virtual void setVisible(bool visible);
    // Clamped to [0, 1]; handles and picture.
    virtual void setOpacity(float opacity);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    virtual void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj);

    void setGame(basicGame* newGame) { game = newGame; }
    basicGame* getGame() const { return game; }
    // The canvas side that draws the guide; set before loadGuide. Not owned.
    void setDrawingHost(meshGuideDrawingHost* host) { drawing = host; }
    const std::string& getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    const std::string& getAssetFilename() const { return assetFilename; }
    // Where the asset file is saved as lying; the picture shown stays as loaded.
    void setAssetFilename(const std::string& path) { assetFilename = path; }
    std::vector<b2Vec2>& getHandlePoints() { return handlePoints; }
    // The frame the canvas shows and the global frame range, set before each update.
    void setTimes(float frame, float start, float end);
    float getCurrentFrame() const { return currentFrame; }
    float getRangeStart() const { return rangeStart; }
    float getRangeEnd() const { return rangeEnd; }
    bool isLoaded() const { return loaded; }

    void setHandlesVisible(bool visible);
    // That handle at 0.55, the others at 0.35; -1 for none.
    void setSelectedHandle(int index);
    // The first handle whose sprite holds the point, else -1.
    int pickHandle(float x, float y) const;
    void moveHandleBy(int index, const b2Vec2& delta);
    void addHandle(const b2Vec2& position);
    const std::vector<meshGuideHandle>& getHandles() const { return handles; }
    // Where the picture is, fitted to the handles; zero while not loaded.
    float getPictureWidth() const { return loaded ? pictureSize.x : 0.0f; }
    float getPictureHeight() const { return loaded ? pictureSize.y : 0.0f; }
    b2Vec2 getPicturePosition() const { return loaded ? pictureCentre : b2Vec2(0.0f, 0.0f); }

protected:
    // Loading shared by the kinds: the picture from the host, then the handles (the stored
    // points, or the rectangle (−2, −2) to (2, 2)), hidden, with the picture fitted to them.
    void loadPicture(std::unique_ptr<meshGuideSprite> (meshGuideDrawingHost::*make)(const std::string&));
    // Picture size (h3.x − h0.x, h1.y − h0.y) at the middle of h0 and h2.
    void fitPicture();
    // After a corner drag; the video keeps its movie's proportions here.
    virtual void keepShape(int draggedHandle) {}
    b2Vec2 handlePosition(int index) const;
    void setHandleY(int index, float y);

    std::string assetFilename;
    std::vector<meshGuideHandle> handles;
    std::vector<b2Vec2> handlePoints;
    basicGame* game = nullptr;
    std::string name;
    b2Vec2 lastMousePos{0.0f, 0.0f};
    float currentFrame = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    meshGuideDrawingHost* drawing = nullptr;
    std::unique_ptr<meshGuideSprite> picture;
    int selectedHandle = -1;
    bool draggingWhole = false;
    bool loaded = false;
    b2Vec2 pictureCentre{0.0f, 0.0f};
    b2Vec2 pictureSize{0.0f, 0.0f};
};

// A still picture as a guide.
class meshGuideImage : public meshGuideMotor {
public:
    using meshGuideMotor::meshGuideMotor;
    void loadGuide() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
};

// A movie as a guide, played across the animation's frame range time_scale times.
class meshGuideVideo : public meshGuideMotor {
public:
    using meshGuideMotor::meshGuideMotor;
    // First hands the picture its movie time for the current frame.
    void update() override;
    void loadGuide() override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    float getTimeScale() const { return timeScale; }
    void setTimeScale(float scale) { timeScale = scale; }

protected:
    void keepShape(int draggedHandle) override;

private:
    float timeScale = 1.0f;
    // Set for a guide without stored corners until it takes its movie's proportions.
    bool shapeToMovie = false;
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
    // Ends every guide of that name. removeAsset also deletes its asset file, but only a file
    // inside projectFolder: the path comes from the project file and may name anything.
    void removeMotor(const std::string& guideName, bool removeAsset, const std::string& projectFolder = {});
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
