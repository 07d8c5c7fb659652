// Attachments drawn with an entity and the render manager's weapon drawing hooks: each is
// owned by what holds it, without a GL context.
#include "render/render_manager.h"
#include "render/weapon_renders.h"
#include "render_test_entities.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the first element of each matrix it is given, and its deletion.
struct attachmentLog {
    std::vector<std::string> prepared;
    std::vector<std::string> deleted;
};

// The log is held by reference, so it has to outlive the attachment: the destructor still writes
// to it. That lets a test read what happened after the attachment itself is gone.
class loggingAttachment : public baseWeaponRender {
public:
    loggingAttachment(attachmentLog& log, std::string label) : log(log), label(std::move(label)) {}
    ~loggingAttachment() override { log.deleted.push_back(label); }
    void prepareDraw(const float viewProjection[4][4]) override
    {
        // The cast drops any fraction, so tests put a whole number in the first element: 7.0f
        // given to "flame" is logged as "flame:7".
        log.prepared.push_back(label + ":" + std::to_string(int(viewProjection[0][0])));
    }

private:
    attachmentLog& log;
    std::string label;
};

using Labels = std::vector<std::string>;

TEST(WeaponAttachments, AnEntityDrawsItsAttachmentsInOrderWithItsMatrixAndDeletesThem)
{
    // Both logs are declared before the entity, so they are destroyed after it even when the test
    // ends early.
    attachmentLog attachments;
    tvk::test::entityLog entities;
    auto entity = std::make_unique<tvk::test::loggingEntity>(entities, "arm");
    // With no attachments yet, drawing must be harmless; the log stays empty.
    entity->drawAttachments();
    EXPECT_TRUE(attachments.prepared.empty());

    entity->weaponRenders.push_back(std::make_unique<loggingAttachment>(attachments, "flame"));
    entity->weaponRenders.push_back(std::make_unique<loggingAttachment>(attachments, "spark"));
    entity->mvpMatrix[0][0] = 7.0f;
    entity->drawAttachments();
    EXPECT_EQ(attachments.prepared, Labels({"flame:7", "spark:7"}));
    EXPECT_TRUE(attachments.deleted.empty());

    // Destroying the entity is what deletes its attachments, and they go in the order they were
    // added.
    entity.reset();
    EXPECT_EQ(attachments.deleted, Labels({"flame", "spark"}));
}

TEST(WeaponAttachments, TheRenderManagerMakesItsWeaponHooksAndDeletesThemWithItself)
{
    tvk::test::useBuiltResources();
    attachmentLog attachments;
    tvk::test::captureReports();
    auto manager = std::make_unique<renderManager>(0, 0, 0, 800, 600, -100, -100, 100, 100, -100, -100, 100, 100);
    tvk::test::takeReports();
    ASSERT_NE(manager->weaponManager, nullptr);
    EXPECT_TRUE(manager->weaponManager->renders.empty());

    // This list takes a raw pointer and the manager becomes its owner: the test must not delete
    // it, and the final expectation would fail if nobody did.
    manager->weaponManager->renders.push_back(new loggingAttachment(attachments, "flame"));
    // The remaining elements are zero; only the first is logged.
    const float matrix[4][4] = {{3.0f}};
    manager->weaponManager->prepareAll(matrix);
    EXPECT_EQ(attachments.prepared, Labels({"flame:3"}));

    tvk::test::captureReports();
    manager.reset();
    tvk::test::takeReports();
    EXPECT_EQ(attachments.deleted, Labels({"flame"}));
}

} // namespace
