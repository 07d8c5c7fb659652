/*
 * Puts guide pictures, videos and handles on a canvas by creating render entities and wrapping
 * each in a part that the caller holds. The render manager owns the entities, the caller owns the
 * parts, and the host keeps the textures plus a set of live parts. That set lets either side go
 * first: a dying part marks its entity for removal, and a dying host detaches its parts, after
 * which their methods do nothing or return zero values.
 */
#include "motors/scene/gl/mesh_guide_render_host.h"

#include "platform/report.h"
#include "render/render_basic_texture_entity.h"
#include "render/render_manager.h"
#include "render/render_video_entity.h"
#include "render/shader_program.h"
#include "render/texture_object.h"

namespace {
const char* const kHandlePicture = "plain-node.png";
}

// A guide part drawn by one entity of the render manager, which owns the entity; the part
// marks it for removal when it goes.
class meshGuideRenderHost::entityPart : public meshGuideSprite {
public:
    entityPart(meshGuideRenderHost* host, renderBasicEntity* entity) : host(host), entity(entity)
    {
        // The set holds plain pointers, so the destructor must take this part out again or the
        // host would later call detach on a dead object.
        host->parts.insert(this);
    }
    ~entityPart() override
    {
        if (host) {
            // Only marks the entity, because the render manager owns it and deleting it here would
            // leave the manager with a dangling pointer.
            entity->removeMark = true;
            host->forget(this);
        }
    }
    // The host (and with it the render manager) is going: the entity is not ours to touch.
    void detach() { host = nullptr; }
    void setVisible(bool visible) override
    {
        if (host) entity->visible = visible;
    }
    bool alive() const { return host != nullptr; }

private:
    // Null once detached; it doubles as the flag that says whether the entity may still be used.
    meshGuideRenderHost* host;
    renderBasicEntity* entity;
};

namespace {

// Keeps a second, typed pointer to the entity the base holds. It is valid only while the host is
// attached, so each access checks alive() first.
class spritePart : public meshGuideRenderHost::entityPart {
public:
    spritePart(meshGuideRenderHost* host, renderBasicTextureEntity* sprite) : entityPart(host, sprite), sprite(sprite)
    {
    }
    b2Vec2 getPosition() const override { return alive() ? sprite->position : b2Vec2(0.0f, 0.0f); }
    void setPosition(const b2Vec2& position) override
    {
        if (alive()) sprite->position = position;
    }
    void setSize(float width, float height) override
    {
        if (alive()) sprite->size = b2Vec2(width, height);
    }
    bool hitTest(const b2Vec2& point) override { return alive() && sprite->hitTest(point); }
    void setOpacity(float opacity) override
    {
        if (alive()) sprite->opacity = opacity;
    }

private:
    renderBasicTextureEntity* sprite;
};

// Same guard as spritePart, but a video entity takes its size as separate width and height and
// calls its opacity alpha.
class videoPart : public meshGuideRenderHost::entityPart {
public:
    videoPart(meshGuideRenderHost* host, renderVideoEntity* video) : entityPart(host, video), video(video) {}
    b2Vec2 getPosition() const override { return alive() ? video->position : b2Vec2(0.0f, 0.0f); }
    void setPosition(const b2Vec2& position) override
    {
        if (alive()) video->position = position;
    }
    void setSize(float width, float height) override
    {
        if (!alive()) return;
        video->width = width;
        video->height = height;
    }
    bool hitTest(const b2Vec2& point) override { return alive() && video->hitTest(point); }
    void setOpacity(float opacity) override
    {
        if (alive()) video->alpha = opacity;
    }
    void setTimeInRange(float t, float first, float last) override
    {
        if (alive()) video->setTimeInRange(t, first, last);
    }
    // A detached part reports 0 pixels, so a caller that divides by the size has to allow for it.
    int getPixelWidth() const override { return alive() ? video->pixelWidth : 0; }
    int getPixelHeight() const override { return alive() ? video->pixelHeight : 0; }

private:
    renderVideoEntity* video;
};

} // namespace

meshGuideRenderHost::meshGuideRenderHost(renderManager* manager, shaderProgram* spriteProgram)
    : manager(manager), spriteProgram(spriteProgram)
{
}

meshGuideRenderHost::~meshGuideRenderHost()
{
    // detach leaves the set alone, so walking it here is fine; forget would erase from it during
    // the loop. The parts themselves stay with their holders.
    for (entityPart* part : parts)
        part->detach();
}

textureObject* meshGuideRenderHost::texture(const std::string& path, bool resource)
{
    // The path alone is the key, whichever way the picture was loaded, and a later change of the
    // image on disk is not picked up while the host lives.
    auto found = textures.find(path);
    if (found != textures.end()) return found->second.get();
    std::unique_ptr<textureObject> loaded =
        resource ? loadTextureFromBundleImage(path, true, true, 0.0f, 1.0f, 0.0f, 1.0f)
                 : loadTextureFromFile(path, "", true, true, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
    // Failures are not cached, so the next request for the same path tries to load again.
    if (!loaded) return nullptr;
    // The map owns the texture through a unique_ptr, so the returned pointer stays good as more
    // entries are added, until the host is destroyed.
    return textures.emplace(path, std::move(loaded)).first->second.get();
}

std::unique_ptr<meshGuideSprite> meshGuideRenderHost::addSprite(textureObject* picture, int tag,
                                                                const b2Vec2& position, float size,
                                                                bool tightHit)
{
    std::unique_ptr<renderBasicTextureEntity> sprite =
        renderBasicTextureEntity::create(nullptr, spriteProgram, picture);
    // Nothing has been given to the manager yet, so a failed creation leaves no trace and the
    // caller gets null.
    if (!sprite) return nullptr;
    sprite->tag = tag;
    sprite->position = position;
    sprite->size = b2Vec2(size, size);
    if (tightHit) sprite->hitMargin = 0.0f;
    // Ownership passes to the manager here, while the plain pointer goes on to the part.
    renderBasicTextureEntity* entity = sprite.release();
    manager->addEntity(entity);
    return std::make_unique<spritePart>(this, entity);
}

std::unique_ptr<meshGuideSprite> meshGuideRenderHost::makeImagePicture(const std::string& path)
{
    return addSprite(texture(path, false), 1, b2Vec2(0.0f, 0.0f), 2.0f, false);
}

std::unique_ptr<meshGuideSprite> meshGuideRenderHost::makeVideoPicture(const std::string& path)
{
    shaderProgram* swizzle = manager->shaders->findProgram("Swizzle Texture Program");
    if (!swizzle) {
        tvk::report()
            << "meshGuideRenderHost::makeVideoPicture() - ERROR! The canvas has no Swizzle Texture Program.";
        return nullptr;
    }
    auto* video = new renderVideoEntity(swizzle, path);
    video->tag = 1;
    video->width = 2.0f;
    video->height = 2.0f;
    // The callback is handed over once, at creation, so setPictureChanged has to be called before
    // the videos that should use it are made.
    video->onPictureChange = pictureChanged;
    manager->addEntity(video);
    return std::make_unique<videoPart>(this, video);
}

std::unique_ptr<meshGuideSprite> meshGuideRenderHost::makeHandle(const b2Vec2& position)
{
    return addSprite(texture(kHandlePicture, true), 2, position, 0.35f, true);
}

float meshGuideRenderHost::getViewScale() const
{
    const float defaultWidth = manager->defaultView[2] - manager->defaultView[0];
    // A default view without width would divide by zero, so it counts as unscaled. Otherwise a
    // camera view 10 wide over a default of 20 gives 0.5, and zooming in makes the result smaller.
    if (defaultWidth == 0.0f) return 1.0f;
    return (manager->cameraView[2] - manager->cameraView[0]) / defaultWidth;
}
