/*
 * Four corner handles define a reference picture's rectangle: tap moves the handles, and
 * fitPicture then derives the picture's size and middle from them. A guide needs its drawing host
 * before loadGuide, which makes the picture and the handles; until loaded is true, tap and
 * fitPicture do nothing. Saving takes the corners from the live handles, or the stored points when
 * there are none. The manager lists guides by raw pointer, passes them the frame times, saves and
 * rebuilds them by type name, and ends them through endGuide.
 */
#include "motors/scene/mesh_guide_motor.h"
#include "platform/report.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "motors/framework/motor_section.h"
#include "motors/scene/mesh_guide_drawing.h"

meshGuideMotor::meshGuideMotor(basicGame* game, const std::string& assetFilename)
    : assetFilename(assetFilename), game(game)
{
}

meshGuideMotor::~meshGuideMotor() = default;

// Stores the times without touching the picture; the video's update turns them into a movie time,
// so a new frame shows at the next update.
void meshGuideMotor::setTimes(float frame, float start, float end)
{
    currentFrame = frame;
    rangeStart = start;
    rangeEnd = end;
}

void meshGuideMotor::update()
{
    if (!drawing) return;
    // World size grows with the view, which cancels the zoom: at view scale 1 an unselected handle
    // is 0.35 × 50 = 17.5 wide, at scale 2 it is 35. The floor of 0.25 takes over in very close
    // views, below a scale of about 0.014.
    const float onScreen = 50.0f * drawing->getViewScale();
    for (meshGuideHandle& handle : handles) {
        const float size = std::max(0.25f, handle.size * onScreen);
        handle.sprite->setSize(size, size);
    }
}

b2Vec2 meshGuideMotor::handlePosition(int index) const
{
    return handles[std::size_t(index)].sprite->getPosition();
}

void meshGuideMotor::setHandleY(int index, float y)
{
    meshGuideSprite& sprite = *handles[std::size_t(index)].sprite;
    sprite.setPosition(b2Vec2(sprite.getPosition().x, y));
}

void meshGuideMotor::tap(int touchType, float x, float y)
{
    // A loaded guide may still lack four handles, since the stored points can be fewer or the host
    // can return no sprite, and a drag indexes 0 to 3.
    if (!loaded || handles.size() < 4) return;
    const b2Vec2 point(x, y);
    if (touchType == 0) {
        // A handle takes the press before the picture does, so a corner lying over the picture
        // resizes it instead of moving the whole guide.
        selectedHandle = pickHandle(x, y);
        setSelectedHandle(selectedHandle);
        lastMousePos = point;
        draggingWhole = selectedHandle < 0 && hitTest(x, y);
    } else if (touchType == 1) {
        const b2Vec2 delta = point - lastMousePos;
        lastMousePos = point;
        if (selectedHandle >= 0) {
            // The neighbours along x and along y follow, so the handles stay a rectangle.
            static const int followers[4][2] = {{1, 3}, {0, 2}, {3, 1}, {2, 0}};
            // Dragging corner 0 from (−2, −2) by (1, 0.5) puts it at (−1, −1.5), corner 1 at (−1,
            // 2) and corner 3 at (2, −1.5); corner 2 stays.
            moveHandleBy(selectedHandle, delta);
            moveHandleBy(followers[selectedHandle][0], b2Vec2(delta.x, 0.0f));
            moveHandleBy(followers[selectedHandle][1], b2Vec2(0.0f, delta.y));
            // Runs after the corners have moved because the video derives the height from the new
            // width, replacing the height the drag gave.
            keepShape(selectedHandle);
        }
        if (draggingWhole)
            for (int i = 0; i < 4; ++i)
                moveHandleBy(i, delta);
        fitPicture();
    } else if (touchType == 2) {
        selectedHandle = -1;
        setSelectedHandle(-1);
    }
}

bool meshGuideMotor::hitTest(float x, float y)
{
    return loaded && picture && picture->hitTest(b2Vec2(x, y));
}

void meshGuideMotor::setVisible(bool visible)
{
    setHandlesVisible(visible);
    if (picture) picture->setVisible(visible);
}

void meshGuideMotor::setOpacity(float opacity)
{
    const float clamped = std::clamp(opacity, 0.0f, 1.0f);
    for (meshGuideHandle& handle : handles)
        handle.sprite->setOpacity(clamped);
    if (picture) picture->setOpacity(clamped);
}

void meshGuideMotor::setHandlesVisible(bool visible)
{
    for (meshGuideHandle& handle : handles)
        handle.sprite->setVisible(visible);
}

// Changes the size factors; the sprites take their new size at the next update.
void meshGuideMotor::setSelectedHandle(int index)
{
    for (std::size_t i = 0; i < handles.size(); ++i)
        handles[i].size = int(i) == index ? 0.55f : 0.35f;
}

int meshGuideMotor::pickHandle(float x, float y) const
{
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (handles[i].sprite->hitTest(b2Vec2(x, y))) return int(i);
    return -1;
}

// An index outside the list is ignored. The picture does not follow until fitPicture is called.
void meshGuideMotor::moveHandleBy(int index, const b2Vec2& delta)
{
    if (index < 0 || index >= int(handles.size())) return;
    meshGuideSprite& sprite = *handles[std::size_t(index)].sprite;
    sprite.setPosition(sprite.getPosition() + delta);
}

void meshGuideMotor::addHandle(const b2Vec2& position)
{
    if (!drawing) return;
    meshGuideHandle handle;
    handle.sprite = drawing->makeHandle(position);
    if (handle.sprite) handles.push_back(std::move(handle));
}

// The member pointer picks the host's factory, so both kinds share one loading path. A repeated
// call first removes what was drawn, and loaded turns true only once a picture exists.
void meshGuideMotor::loadPicture(std::unique_ptr<meshGuideSprite> (meshGuideDrawingHost::*make)(const std::string&))
{
    handles.clear();
    picture.reset();
    loaded = false;
    // Without its file the guide stays listed, shows nothing and keeps its stored points.
    if (!drawing || !fileExists(assetFilename)) return;
    picture = (drawing->*make)(assetFilename);
    if (!picture) {
        tvk::report() << "meshGuideMotor::loadGuide() - ERROR! Cannot show " << assetFilename;
        return;
    }
    loaded = true;
    const std::vector<b2Vec2> corners =
        handlePoints.empty() ? std::vector<b2Vec2>{b2Vec2(-2, -2), b2Vec2(-2, 2), b2Vec2(2, 2), b2Vec2(2, -2)}
                             : handlePoints;
    for (const b2Vec2& corner : corners)
        addHandle(corner);
    setHandlesVisible(false);
    fitPicture();
}

void meshGuideMotor::fitPicture()
{
    if (!loaded || !picture || handles.size() < 4) return;
    const b2Vec2 h0 = handlePosition(0), h1 = handlePosition(1), h2 = handlePosition(2), h3 = handlePosition(3);
    // The corners (−2, −2), (−2, 2), (2, 2), (2, −2) give size (4, 4) and centre (0, 0). The
    // differences keep their sign, so a left edge dragged past the right one gives a negative
    // width.
    pictureSize = b2Vec2(h3.x - h0.x, h1.y - h0.y);
    pictureCentre = 0.5f * (h0 + h2);
    picture->setSize(pictureSize.x, pictureSize.y);
    picture->setPosition(pictureCentre);
}

void meshGuideMotor::dataPrepareWrite(rapidjson::Document&)
{
    // Qualified because this class's own setName only stores the guide's name; this call sets the
    // name on the saved node.
    dataNode::setName(name);
    setType("meshGuideMotor");
}

void meshGuideMotor::dataWrite(rapidjson::Document& doc)
{
    // A guide that could not load has no handles, so the points read earlier are written again and
    // a missing asset file does not lose them.
    if (!handles.empty()) {
        handlePoints.clear();
        for (std::size_t i = 0; i < handles.size(); ++i)
            handlePoints.push_back(handlePosition(int(i)));
    }
    rapidjson::Value& obj = getValue();
    dataExSerialize::writeb2Vec2Array(doc, obj, "handle_points", handlePoints);
    dataExSerialize::writeString(doc, obj, "asset_filename", assetFilename);
}

void meshGuideMotor::dataReadBack(const rapidjson::Value&, const rapidjson::Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    handlePoints = dataExSerialize::readb2Vec2Array(obj, "handle_points");
    assetFilename = dataExSerialize::readString(obj, "asset_filename");
}

// ---------------------------------------------------------------------------------------------

void meshGuideImage::loadGuide() { loadPicture(&meshGuideDrawingHost::makeImagePicture); }

void meshGuideImage::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    // The manager's dataReadBack picks the class by this string, so the two must change together.
    setType("meshGuideImage");
}

// ---------------------------------------------------------------------------------------------

void meshGuideVideo::update()
{
    if (picture) picture->setTimeInRange(currentFrame * timeScale, rangeStart, rangeEnd);
    // Tried on each update until the movie's size is known, then not again, as shapeToMovie is
    // cleared. The picture needs no test of its own because loaded implies one.
    if (shapeToMovie && loaded && handles.size() >= 4 && picture->getPixelWidth() > 0 &&
        picture->getPixelHeight() > 0) {
        // The width stays and the height follows the movie's, about the same middle.
        const float r = float(picture->getPixelWidth()) / float(picture->getPixelHeight());
        const float width = handlePosition(3).x - handlePosition(0).x;
        const float middle = 0.5f * (handlePosition(0).y + handlePosition(1).y);
        // A 1920 × 1080 movie has r of about 1.78; with width 4 and middle 0, half is 1.125 and
        // the edges go to y −1.125 and 1.125.
        const float half = 0.5f * width / r;
        for (const int lower : {0, 3})
            setHandleY(lower, middle - half);
        for (const int upper : {1, 2})
            setHandleY(upper, middle + half);
        fitPicture();
        shapeToMovie = false;
    }
    meshGuideMotor::update();
}

void meshGuideVideo::loadGuide()
{
    // A new guide starts square; its movie's size is known only once a frame is decoded.
    shapeToMovie = handlePoints.empty();
    loadPicture(&meshGuideDrawingHost::makeVideoPicture);
}

void meshGuideVideo::keepShape(int dragged)
{
    const float pixelHeight = float(picture->getPixelHeight());
    // Until the movie's size is known there are no proportions to keep.
    if (pixelHeight <= 0.0f || picture->getPixelWidth() <= 0) return;
    const float r = float(picture->getPixelWidth()) / pixelHeight;
    // The dragged corner (a) and its neighbour on the same edge (b) move to the height the
    // signed width h[a].x − h[b].x asks for, measured from the opposite edge (handle e).
    static const struct {
        int a, b, e;
        float sign;
    } rows[4] = {{0, 3, 1, 1.0f}, {1, 2, 0, -1.0f}, {2, 1, 0, 1.0f}, {3, 0, 1, -1.0f}};
    if (dragged < 0 || dragged > 3) return;
    const auto& row = rows[dragged];
    // Dragging corner 0 to x −2 with corner 3 at x 2, the upper edge at 2 and r = 2 gives y = 2 +
    // (−2 − 2) ÷ 2 = 0, a height of 2 for a width of 4. The sign puts the moved edge on the right
    // side of the fixed one.
    const float y =
        handlePosition(row.e).y + row.sign * (handlePosition(row.a).x - handlePosition(row.b).x) / r;
    setHandleY(row.a, y);
    setHandleY(row.b, y);
}

void meshGuideVideo::dataPrepareWrite(rapidjson::Document&)
{
    dataNode::setName(name);
    setType("meshGuideVideo");
}

void meshGuideVideo::dataWrite(rapidjson::Document& doc)
{
    meshGuideMotor::dataWrite(doc);
    dataExSerialize::writeFloat(doc, getValue(), "time_scale", timeScale);
}

void meshGuideVideo::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    meshGuideMotor::dataReadBack(doc, obj);
    timeScale = dataExSerialize::readFloat(obj, "time_scale");
}

// ---------------------------------------------------------------------------------------------

meshGuideMotorManager::meshGuideMotorManager() = default;

meshGuideMotorManager::~meshGuideMotorManager()
{
    clearMotors();
}

// The guide may be gone on return, so the caller must drop its pointer from motors. A guide with
// an owner is only marked.
void meshGuideMotorManager::endGuide(meshGuideMotor* guide)
{
    guide->markedForRemoval = true;
    if (!guide->owner) delete guide;
}

// Without makeName a duplicate name is accepted, and removeMotor then ends all guides that share
// it.
void meshGuideMotorManager::addMotor(meshGuideMotor* guide, bool makeName)
{
    if (makeName) guide->setName(makeUniqueName());
    motors.push_back(guide);
}

// Entries kept unread count as taken because dataWrite saves them beside the guides: with guide_1
// unread, a new guide becomes guide_2.
std::string meshGuideMotorManager::makeUniqueName() const
{
    return motorSection::uniqueNameFrom1(
        "guide_", [this](const std::string& name) { return findMotorByName(name) || unread.hasKey(name); });
}

namespace {

// The file itself (a link, not what it points to) when it lies inside the folder, its parent
// folders' links resolved; empty otherwise.
std::filesystem::path fileInsideFolder(const std::string& file, const std::string& folder)
{
    namespace fs = std::filesystem;
    // Failures arrive here instead of as exceptions, and each one returns an empty path, which
    // removeMotor takes as not inside the folder.
    std::error_code error;
    if (file.empty() || folder.empty()) return {};
    const fs::path absolute = fs::absolute(file, error);
    if (error || !absolute.has_filename()) return {};
    // The last part stays unresolved, since resolving it would give a link's target and the
    // removal would delete that instead. The parent folder must exist, or canonical fails.
    const fs::path resolved = fs::canonical(absolute.parent_path(), error) / absolute.filename();
    if (error) return {};
    const fs::path root = fs::canonical(folder, error);
    if (error) return {};
    // Compared part by part, not as text: from /p, /p/a/x.png gives a/x.png, but /p2/x.png gives
    // ../p2/x.png although its text starts with /p.
    const fs::path relative = resolved.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return {};
    // Looks at a link itself, so a broken link still counts; folders are refused.
    const fs::file_status status = fs::symlink_status(resolved, error);
    if (error || !(fs::is_regular_file(status) || fs::is_symlink(status))) return {};
    return resolved;
}

} // namespace

void meshGuideMotorManager::removeMotor(const std::string& guideName, bool removeAsset,
                                        const std::string& projectFolder)
{
    // Keeps the remaining guides in order and, unlike remove_if, leaves the removed pointers
    // intact at the tail, where they are still needed. guideName is not read after this, so it may
    // refer to the name of a guide ended below.
    auto ending = std::stable_partition(motors.begin(), motors.end(),
                                        [&](meshGuideMotor* guide) { return guide->getName() != guideName; });
    for (auto it = ending; it != motors.end(); ++it) {
        // Refers into the guide, so it must be used before endGuide, which may delete the guide.
        const std::string& asset = (*it)->getAssetFilename();
        if (removeAsset && !asset.empty()) {
            const std::filesystem::path inside = fileInsideFolder(asset, projectFolder);
            if (!inside.empty())
                removeFile(inside.string());
            else if (fileExists(asset))
                tvk::report()
                    << "meshGuideMotorManager::removeMotor() - Kept the asset outside the project folder: "
                    << asset;
        }
        endGuide(*it);
    }
    motors.erase(ending, motors.end());
}

meshGuideMotor* meshGuideMotorManager::findMotorByName(const std::string& guideName) const
{
    return motorSection::findByName(motors, guideName);
}

// Also drops the unread entries, so they are no longer written at the next save.
void meshGuideMotorManager::clearMotors()
{
    for (meshGuideMotor* guide : motors)
        endGuide(guide);
    motors.clear();
    unread.clear();
}

void meshGuideMotorManager::setGuideTimes(float frame, float start, float end)
{
    for (meshGuideMotor* guide : motors)
        guide->setTimes(frame, start, end);
}

void meshGuideMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    dataNode::setName("guideManager");
    setType("meshGuideMotorManager");
    motorSection::prepareMotors(motors, doc);
}

void meshGuideMotorManager::dataWrite(rapidjson::Document& doc)
{
    motorSection::writeMotors(doc, getValue(), motors, &unread);
}

void meshGuideMotorManager::dataReadBack(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    const rapidjson::Value* motorsObj =
        motorSection::findMotors(obj, "meshGuideMotorManager::dataReadBack()");
    // Without a motors section the current guides stay, which is why clearing waits for this test.
    if (!motorsObj) return;
    clearMotors();
    for (const auto& member : motorsObj->GetObject()) {
        // A member that is not an object gets an empty type and so joins the unread entries.
        const std::string type = member.value.IsObject() ? dataExSerialize::readString(member.value, "type") : "";
        meshGuideMotor* guide = nullptr;
        if (type == "meshGuideImage")
            guide = new meshGuideImage(nullptr, "");
        else if (type == "meshGuideVideo")
            guide = new meshGuideVideo(nullptr, "");
        if (!guide) {
            // Kept as read and saved back unchanged, so a newer kind is not lost.
            unread.keep("meshGuideMotorManager::dataReadBack()",
                        std::string(member.name.GetString(), member.name.GetStringLength()), member.value);
            continue;
        }
        guide->dataReadBack(doc, member.value);
        motors.push_back(guide);
    }
}
