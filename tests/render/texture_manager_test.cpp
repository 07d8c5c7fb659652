/*
 * Checks how a list of raw texture pointers is cleaned up when the same object, or a view sharing
 * its GL name, is listed more than once. Textures are made with named(), handed to a
 * textureManager and deleted through it, and the results are read from the list, from the captured
 * reports and from GL itself. A current GL context is needed throughout, which the fixture holds.
 */
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "support/gl_context.h"
#include "support/report_capture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search goes on behind each match, so matches do not overlap. The part must not be empty,
    // since its length is what moves the search forward.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class TextureManagers : public testing::Test {
protected:
    void SetUp() override { TVK_REQUIRE_GL(context); }

    // The caller receives a bare pointer; the object is deleted by the manager it is added to.
    static textureObject* named(const std::string& name)
    {
        textureObject* texture = makePlainWhiteTexture().release();
        texture->name = name;
        return texture;
    }

    tvk::test::OffscreenGLContext context{16, 16};
};

TEST_F(TextureManagers, AnObjectListedTwiceIsDeletedOnceWithOneWarning)
{
    textureManager manager;
    textureObject* shared = named("shared");
    // The name is read now because clearTextures deletes the object.
    const unsigned glName = shared->glName;
    // A view has no GL texture of its own; listed twice it is also deleted once, silently.
    auto* view = new textureObject(*shared, 0.0f, 0.5f, 0.0f, 1.0f);
    manager.addTexture(shared);
    manager.addTexture(view);
    manager.addTexture(shared);
    manager.addTexture(view);

    captureReports();
    manager.clearTextures();
    const std::string said = takeReports();
    const std::string warning =
        "textureManager::clearTextures() - WARNING! Cannot delete texture object because "
        "texture index: " +
        std::to_string(glName) + " was already deleted!\n";
    // The view carries the same GL name and is listed twice too, so a single warning shows that
    // the view adds none.
    EXPECT_EQ(countOf(said, warning), 1u) << said;
    EXPECT_EQ(countOf(said, "Deleting texture object with index: " + std::to_string(glName)), 1u) << said;
    EXPECT_TRUE(manager.getTextures().empty());
    EXPECT_FALSE(glIsTexture(glName));

    captureReports();
    manager.clearTextures();
    EXPECT_EQ(takeReports(), "") << "an empty manager has nothing to clear";
}

TEST_F(TextureManagers, FindingAndRemovingGoByTheFirstOfTheName)
{
    textureManager manager;
    textureObject* first = named("base");
    textureObject* other = named("dots");
    textureObject* second = named("base");
    for (textureObject* texture : {first, other, second, first})
        manager.addTexture(texture);
    EXPECT_EQ(manager.findTexture("base"), first);
    EXPECT_EQ(manager.findTexture("none"), nullptr);

    manager.removeTexture("none");
    EXPECT_EQ(manager.getTextures().size(), 4u);
    // Every entry of the removed object goes, so none is left pointing at it.
    manager.removeTexture("base");
    // Both entries of first are gone, at the front and at the end, while second stays although it
    // has the same name.
    EXPECT_EQ(manager.getTextures(), (std::vector<textureObject*>{other, second}));
    EXPECT_EQ(manager.findTexture("base"), second);
}

} // namespace
