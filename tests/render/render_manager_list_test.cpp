// The render manager's entity list and camera, without a GL context.
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render_test_entities.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <gtest/gtest.h>

using tvk::test::entityLog;
using tvk::test::loggingEntity;

namespace {

class RenderManagerList : public testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::useBuiltResources();
        tvk::test::captureReports();
        // The last eight numbers are the camera's starting view and the default view it is held
        // to. Both span -100 to 100 on both axes, so tests begin with the camera showing the whole
        // default view.
        manager = std::make_unique<renderManager>(0, 0, 0, 800, 600, -100, -100, 100, 100, -100, -100, 100, 100);
        // Drops what construction reported, so a test that captures later compares just its own
        // output.
        tvk::test::takeReports();
    }
    void TearDown() override
    {
        tvk::test::captureReports();
        // Resetting an empty pointer does nothing, so a test may call TearDown itself and the
        // framework's own call afterwards does no harm.
        manager.reset();
        tvk::test::takeReports();
    }

    // The manager owns the entity once it is added and deletes it on removal. The returned pointer
    // is a borrowed one and must not be used after that.
    loggingEntity* add(const std::string& label, bool deferred = false)
    {
        auto* entity = new loggingEntity(log, label);
        manager->addEntity(entity, deferred);
        return entity;
    }
    // Reads the live list from front to back. Deferred entities stay out of the result until they
    // are flushed.
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (const renderBasicEntity* entity : manager->entities)
            names.push_back(entity->name);
        return names;
    }

    // Declared before the manager so that it is destroyed after it: the entities the manager
    // deletes still write their releases and deletions here.
    entityLog log;
    std::unique_ptr<renderManager> manager;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(RenderManagerList, ConstructionLoadsTheFiveBuiltInPrograms)
{
    const char* names[] = {"RenderManager_Horizontal_Blur_Shader", "RenderManager_Vertical_Blur_Shader",
                           "RenderManager_Base_Texture_Shader", "RenderManager_Brightness_Cutoff_Shader",
                           "RenderManager_Erase_Shader"};
    // An ASSERT, because the loop below would index past the end of a shorter list.
    ASSERT_EQ(manager->shaders->getPrograms().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(manager->shaders->getPrograms()[i]->name, names[i]);
    // Looking each program up by name ties every shortcut pointer to its own program, so two
    // swapped pointers, such as the blur pair, would show.
    EXPECT_EQ(manager->horizontalBlurProgram, manager->shaders->findProgram(names[0]));
    EXPECT_EQ(manager->verticalBlurProgram, manager->shaders->findProgram(names[1]));
    EXPECT_EQ(manager->baseTextureProgram, manager->shaders->findProgram(names[2]));
    EXPECT_EQ(manager->brightnessCutoffProgram, manager->shaders->findProgram(names[3]));
    EXPECT_EQ(manager->eraseProgram, manager->shaders->findProgram(names[4]));
    EXPECT_TRUE(manager->depthTest);
    EXPECT_EQ(manager->frameCounter, 0.0f);
}

TEST_F(RenderManagerList, AddingSetsTheManagerAndDeferredEntitiesJoinOnFlush)
{
    loggingEntity* a = add("a");
    loggingEntity* later = add("later", true);
    add("b");
    EXPECT_EQ(a->manager, manager.get());
    EXPECT_EQ(later->manager, manager.get());
    // "b" was added after "later" but is listed, while "later" still waits: deferring holds an
    // entity back until the flush, which then appends it at the end.
    EXPECT_EQ(order(), (Names{"a", "b"}));
    EXPECT_FALSE(manager->containsEntity(later));
    manager->flushDeferredEntities();
    EXPECT_EQ(order(), (Names{"a", "b", "later"}));
    EXPECT_TRUE(manager->deferredEntities.empty());
}

TEST_F(RenderManagerList, ReorderingMovesNextToTheAnchor)
{
    loggingEntity* a = add("a");
    loggingEntity* b = add("b");
    loggingEntity* c = add("c");
    // The last argument picks the side of the anchor: true puts the entity before it, false after
    // it. So c goes in front of a here, and behind b in the next call.
    manager->reorderEntity(c, a, true);
    EXPECT_EQ(order(), (Names{"c", "a", "b"}));
    manager->reorderEntity(c, b, false);
    EXPECT_EQ(order(), (Names{"a", "b", "c"}));
    manager->moveEntityToListHead(b);
    EXPECT_EQ(order(), (Names{"b", "a", "c"}));
    manager->moveEntityToListTail(b);
    EXPECT_EQ(order(), (Names{"a", "c", "b"}));

    auto* outsider = new loggingEntity(log, "outsider");
    // Unlike reorderEntity, this takes an entity that is not in the list yet. On success the
    // manager owns it, so the test does not delete it.
    manager->insertEntityNear(outsider, a, false);
    EXPECT_EQ(order(), (Names{"a", "outsider", "c", "b"}));
}

// An anchor that is not in the list used to cost the entity its place and its life.
TEST_F(RenderManagerList, ReorderingAroundAStrangerLeavesTheEntityWhereItWas)
{
    loggingEntity* a = add("a");
    add("b");
    // Lives on the stack, so the manager must neither adopt nor delete it in any of the calls
    // below.
    loggingEntity stranger(log, "stranger");
    manager->reorderEntity(a, &stranger, true);
    EXPECT_EQ(order(), (Names{"a", "b"}));
    // An entity used as its own anchor also keeps its place.
    manager->reorderEntity(a, a, false);
    EXPECT_EQ(order(), (Names{"a", "b"}));

    // Strangers are ignored by every list operation.
    manager->moveEntityToListHead(&stranger);
    manager->moveEntityToListTail(&stranger);
    manager->removeEntity(&stranger);
    manager->reorderEntity(&stranger, a, true);
    EXPECT_EQ(order(), (Names{"a", "b"}));
    auto* notInserted = new loggingEntity(log, "not inserted");
    manager->insertEntityNear(notInserted, &stranger, true);
    EXPECT_EQ(order(), (Names{"a", "b"}));
    // With an unknown anchor the manager does not take the entity, so the caller still owns it and
    // has to delete it.
    delete notInserted;
}

// Every way out of the list releases the entity's GL objects before deleting it.
TEST_F(RenderManagerList, EveryRemovalReleasesDrawResources)
{
    loggingEntity* a = add("a");
    loggingEntity* b = add("b");
    add("c");
    add("d", true);
    manager->removeEntity(a);
    EXPECT_EQ(log.releases, 1);
    EXPECT_EQ(log.deletions, 1);

    // Setting the mark removes nothing by itself; the entity leaves the list in the sweep on the
    // next line.
    b->removeMark = true;
    manager->removeMarkedEntities();
    EXPECT_EQ(order(), (Names{"c"}));
    EXPECT_EQ(log.releases, 2);

    // Just c is left in the list, so both counts rise by one to 3. The deferred d is not touched
    // and is still waiting.
    manager->deleteAllEntities();
    EXPECT_TRUE(manager->entities.empty());
    EXPECT_EQ(log.releases, 3);
    EXPECT_EQ(log.deletions, 3);

    add("e");
    // Destroys the manager early so that the counts can be read. It releases e from the list and d
    // from the deferred entities, which takes both counts from 3 to 5.
    TearDown();
    EXPECT_EQ(log.releases, 5);
    EXPECT_EQ(log.deletions, 5);
}

TEST_F(RenderManagerList, EntitiesOfDeadBodiesAreMarkedByTheUpdateAndSweptAfterwards)
{
    tvk::test::stillBody living, dying;
    auto* shown = new loggingEntity(log, "shown", 0, &living);
    auto* gone = new loggingEntity(log, "gone", 0, &dying);
    auto* marked = new loggingEntity(log, "marked", 3, &living);
    // Marked by hand although its body lives: the update must not clear a mark that is already
    // set.
    marked->removeMark = true;
    manager->addEntity(shown);
    manager->addEntity(gone);
    manager->addEntity(marked);

    dying.dead = true;
    // The update just sets marks. Gone is still in the list afterwards, which is why its flag can
    // be read before the sweep deletes it.
    manager->updateEntities(nullptr);
    EXPECT_FALSE(shown->removeMark);
    EXPECT_TRUE(gone->removeMark);
    EXPECT_TRUE(marked->removeMark);
    manager->removeMarkedEntities();
    EXPECT_EQ(order(), (Names{"shown"}));
}

TEST_F(RenderManagerList, CameraViewKeepsTheMinimumSizeAndStaysInsideTheDefaultView)
{
    manager->minViewWidth = 10.0f;
    manager->minViewHeight = 8.0f;

    // The width of 4 is under the minimum of 10, and the view then takes the whole minimum size:
    // the requested height of 150 is dropped for 8 as well.
    manager->setCameraView(b2Vec2(0, 0), 4.0f, 150.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[2] - manager->cameraView[0], 10.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[3] - manager->cameraView[1], 8.0f);

    // Past the left edge: moved right until it starts at the default view's edge.
    manager->setCameraView(b2Vec2(-95, 0), 20.0f, 20.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[0], -100.0f);
    // Centred on -95 the view would span -105 to -85. It is shifted by 5, not cut, so the width
    // stays 20.
    EXPECT_FLOAT_EQ(manager->cameraView[2], -80.0f);
    // Past the top: moved down.
    manager->setCameraView(b2Vec2(0, 95), 20.0f, 20.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[3], 100.0f);
    // Unclamped it would span 85 to 105; the shift by 5 keeps the height of 20.
    EXPECT_FLOAT_EQ(manager->cameraView[1], 80.0f);

    // Wider than the limit: it ends at the right edge and starts before the left one.
    manager->setCameraView(b2Vec2(0, 0), 300.0f, 50.0f);
    // The span -150 to 150 ends as -200 to 100, which fits correcting the left edge first (-100 to
    // 200) and the right edge last.
    EXPECT_FLOAT_EQ(manager->cameraView[2], 100.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[0], -200.0f);

    // setCameraRect takes the rectangle as given, with no clamping to the default view: 500 less
    // half the width of 2 is 499.
    manager->setCameraRect(b2Vec2(500, 500), 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[0], 499.0f);
    EXPECT_EQ(manager->getCameraCentre(), b2Vec2(500, 500));
    manager->resetCameraView();
    EXPECT_FLOAT_EQ(manager->cameraView[0], -100.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[3], 100.0f);
}

TEST_F(RenderManagerList, CameraWidthAndHeightFollowTheMinimumAspect)
{
    manager->minViewWidth = 4.0f;
    manager->minViewHeight = 3.0f;
    manager->setCameraRect(b2Vec2(10, 20), 40.0f, 40.0f);

    // The height follows from the minimum view's ratio: 80 × 3 / 4 = 60. The centre stays put.
    manager->setCameraWidth(80.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[2] - manager->cameraView[0], 80.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[3] - manager->cameraView[1], 60.0f);
    EXPECT_EQ(manager->getCameraCentre(), b2Vec2(10, 20));

    // Too wide for the default view, so the width is held at that view's 200.
    manager->setCameraWidth(1000.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[2] - manager->cameraView[0], 200.0f);
    // Below the minimum height, so it becomes 3, and the width follows as 3 × 4 / 3 = 4.
    manager->setCameraHeight(1.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[3] - manager->cameraView[1], 3.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[2] - manager->cameraView[0], 4.0f);
}

TEST_F(RenderManagerList, CameraCentresOnABody)
{
    // The world owns the b2Body objects and is declared before the body that points at them, so
    // they outlive those pointers.
    b2World world(b2Vec2(0, 0));
    b2BodyDef definition;
    tvk::test::stillBody body;
    definition.position.Set(10, 20);
    body.simBodies.push_back(world.CreateBody(&definition));
    definition.position.Set(30, 40);
    body.simBodies.push_back(world.CreateBody(&definition));
    // The two simulated bodies at (10, 20) and (30, 40) give the point midway between them, (20,
    // 30).
    manager->setCameraViewOnBody(&body, 20.0f, 10.0f);
    EXPECT_EQ(manager->getCameraCentre(), b2Vec2(20, 30));
    // Clamped into the default view like any camera move.
    manager->setCameraViewOnBody(&body, 20.0f, 180.0f);
    // Around y = 30 a height of 180 would span -60 to 120; it is moved down by 20.
    EXPECT_FLOAT_EQ(manager->cameraView[3], 100.0f);
    EXPECT_FLOAT_EQ(manager->cameraView[1], -80.0f);
}

TEST_F(RenderManagerList, CoordinateConversionsRoundTrip)
{
    // Camera (-100, -100)–(100, 100) over a viewport (0, 0)–(800, 600).
    EXPECT_EQ(manager->worldToViewport(b2Vec2(0, 0)), b2Vec2(400, 300));
    // One world unit is 4 pixels across and 3 up. Both y axes grow in the same direction, so the
    // top of the camera maps to 600, not 0.
    EXPECT_EQ(manager->worldToViewport(b2Vec2(-100, 100)), b2Vec2(0, 600));
    EXPECT_EQ(manager->viewportToWorld(b2Vec2(200, 150)), b2Vec2(-50, -50));
    // The same camera stretched over a 400 by 100 screen: x is 150 / 200 of 400 and y is half of
    // 100.
    EXPECT_EQ(manager->worldToScreen(b2Vec2(50, 0), 400, 100), b2Vec2(300, 50));
    EXPECT_EQ(manager->screenToWorld(b2Vec2(300, 50), 400, 100), b2Vec2(50, 0));
    // With the viewport starting at x = 100, that pixel becomes the camera's left edge, so the
    // conversion has to subtract the viewport's origin.
    manager->viewportRect[0] = 100;
    EXPECT_EQ(manager->screenToWorld(b2Vec2(100, 0), 700, 600), b2Vec2(-100, -100));
}

TEST_F(RenderManagerList, BoxVisibilityIsAStrictOverlap)
{
    EXPECT_TRUE(manager->isBoxVisible(b2Vec2(-10, -10), b2Vec2(10, 10)));
    EXPECT_TRUE(manager->isBoxVisible(b2Vec2(90, 90), b2Vec2(150, 150)));
    // The box surrounds the camera and has no corner inside it, so a test of corners alone would
    // miss it.
    EXPECT_TRUE(manager->isBoxVisible(b2Vec2(-500, -500), b2Vec2(500, 500)));
    // Touches the camera's right edge at x = 100 without overlapping it, which does not count as
    // visible. The next box does the same at the bottom edge.
    EXPECT_FALSE(manager->isBoxVisible(b2Vec2(100, 0), b2Vec2(120, 10)));
    EXPECT_FALSE(manager->isBoxVisible(b2Vec2(0, -130), b2Vec2(10, -100)));
    EXPECT_FALSE(manager->isBoxVisible(b2Vec2(200, 200), b2Vec2(300, 300)));
}

TEST_F(RenderManagerList, ObjectCountIsPrinted)
{
    add("a");
    add("b");
    tvk::test::captureReports();
    manager->printObjectCount();
    EXPECT_EQ(tvk::test::takeReports(), "renderManager() - Number of objects: 2\n");
}
