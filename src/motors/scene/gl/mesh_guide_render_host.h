#pragma once

#include "motors/scene/mesh_guide_drawing.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class renderManager;
class shaderProgram;
class textureObject;

// The guides' drawing on one canvas: pictures are sprites or video entities under the
// character (tag 1), handles are "plain-node.png" sprites over everything (tag 2), all
// owned by the canvas's render manager. The host keeps the pictures' textures and must not
// outlive the render manager; parts still alive when the host goes stop touching their
// entities.
class meshGuideRenderHost : public meshGuideDrawingHost {
public:
    // spriteProgram: the canvas's plain sprite program. Video pictures use the manager's
    // "Swizzle Texture Program".
    meshGuideRenderHost(renderManager* manager, shaderProgram* spriteProgram);
    ~meshGuideRenderHost() override;
    meshGuideRenderHost(const meshGuideRenderHost&) = delete;
    meshGuideRenderHost& operator=(const meshGuideRenderHost&) = delete;

    std::unique_ptr<meshGuideSprite> makeImagePicture(const std::string& path) override;
    std::unique_ptr<meshGuideSprite> makeVideoPicture(const std::string& path) override;
    std::unique_ptr<meshGuideSprite> makeHandle(const b2Vec2& position) override;
    // Called on the main thread when a video picture has a new frame to show (its movie loaded
    // or a frame decoded): the canvas draws it.
    void setPictureChanged(std::function<void()> changed) { pictureChanged = std::move(changed); }
    float getViewScale() const override;

    class entityPart;
    // Called by a part as it goes.
    void forget(entityPart* part) { parts.erase(part); }

private:
    textureObject* texture(const std::string& path, bool resource);
    // A square sprite of the picture added to the manager; tightHit picks it only inside itself.
    std::unique_ptr<meshGuideSprite> addSprite(textureObject* picture, int tag, const b2Vec2& position,
                                               float size, bool tightHit);

    renderManager* manager;
    shaderProgram* spriteProgram;
    // Pictures by path; handles under the resource name.
    std::map<std::string, std::unique_ptr<textureObject>> textures;
    std::set<entityPart*> parts;
    std::function<void()> pictureChanged;
};
