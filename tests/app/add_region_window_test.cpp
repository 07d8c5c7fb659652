// The Add Regions sheet of the rig page, opened from its toolbar button over a project of two
// bars: a region the rig has already is marked in the list and refused with a note naming it,
// so no region goes into the rig twice; the others are still added.
#include "app/canvas/rig_build/rig_build_view.h"
#include "app/editing/add_region_window.h"
#include "meshing_page_fixture.h"

#include <QLabel>
#include <QListWidget>

namespace {

namespace engine_state = tvk::engine_state;

class AddRegionsSheet : public tvk::test::MeshingPage {
protected:
    void SetUp() override
    {
        MeshingPage::SetUp();
        ASSERT_TRUE(tvk::test::chooseMenuItem(window, "Edit", "Rig"));
        rig = window->getBoneRenderView();
        ASSERT_TRUE(tvk::test::processEventsUntil([&] {
            return engine_state::getMainMode() == engine_state::MAIN_MODE_BODY_PART && rig->getDrawActive() &&
                   rig->getInitReady();
        }));
        picker = delegate.getAddRegionWindowController();
    }

    void openSheet()
    {
        ASSERT_TRUE(tvk::test::clickToolbarItem(*window, "MAIN_APP_TOOLBAR_BONE_ADD_REGION_ID"));
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return picker->isVisible(); }));
        ASSERT_EQ(picker->regionListView->count(), 2);
    }
    // Clicks the row's name in the list, adding it to the selection with Ctrl.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QListWidget* list = picker->regionListView;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(list->item(row)).center());
    }
    std::vector<std::string> rigRegionNames() const
    {
        return engine_state::getGlobalBoneComposition()->getTriPackageNames();
    }
    void addAndWait(std::size_t regions)
    {
        ASSERT_TRUE(picker->okBtn->isEnabled());
        QTest::mouseClick(picker->okBtn, Qt::LeftButton);
        ASSERT_TRUE(tvk::test::processEventsUntil([&] { return rig->getTriPackages()->size() == regions; }));
    }

    BoneRenderView* rig = nullptr;
    AddRegionWindowController* picker = nullptr;
};

TEST_F(AddRegionsSheet, ARegionTheRigHasIsMarkedAndRefusedWithANoteTheOthersAreAdded)
{
    const std::vector<std::string> names = regionNames();
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_FALSE(picker->refusalLabel->isVisible());
    clickRow(red);
    EXPECT_EQ(picker->getSelectedMeshes(), std::vector<std::string>{names[red]});
    ASSERT_NO_FATAL_FAILURE(addAndWait(1));
    EXPECT_EQ(rigRegionNames(), std::vector<std::string>{names[red]});

    // Opened again: the added region is listed, marked, and no longer selected.
    ASSERT_NO_FATAL_FAILURE(openSheet());
    EXPECT_TRUE(picker->getSelectedMeshes().empty());
    EXPECT_FALSE(picker->okBtn->isEnabled());
    EXPECT_EQ(picker->regionListView->item(red)->toolTip(), "Already in the rig");
    EXPECT_TRUE(picker->regionListView->item(blue)->toolTip().isEmpty());

    // Picking it, alone or with the other, is refused, and the note says which one and why.
    const QString refused = QString::fromStdString("\"" + names[red] + "\" is in the rig already");
    for (int withBlue = 0; withBlue < 2; ++withBlue) {
        clickRow(red);
        if (withBlue) clickRow(blue, Qt::ControlModifier);
        EXPECT_EQ(picker->getSelectedMeshes().size(), std::size_t(1 + withBlue));
        EXPECT_FALSE(picker->okBtn->isEnabled()) << withBlue;
        EXPECT_TRUE(picker->refusalLabel->isVisible()) << withBlue;
        EXPECT_TRUE(picker->refusalLabel->text().startsWith(refused))
            << picker->refusalLabel->text().toStdString();
    }
    ASSERT_TRUE(tvk::test::saveScreenshotSheet("add_region_refused.png", {picker->grab().toImage()}, false));
    // Enter on the list does not add it either.
    QTest::keyClick(picker->regionListView, Qt::Key_Return);
    tvk::test::runQueued();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(rig->getTriPackages()->size(), 1u);

    // The region the rig lacks is added; the rig holds each region once.
    clickRow(blue);
    EXPECT_FALSE(picker->refusalLabel->isVisible());
    ASSERT_NO_FATAL_FAILURE(addAndWait(2));
    std::vector<std::string> inRig = rigRegionNames();
    std::sort(inRig.begin(), inRig.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inRig, expected);
}

} // namespace
