// The motor edit holder's pages: the panel shown is laid out again, edit bars are pushed on top
// and popped, and indices with no page change nothing.
#include "app/motors/deform_motor_edit_view.h"
#include "app/motors/motor_edit_view.h"
#include "app/shell/holder_views.h"
#include "app/shell/motor_hosts_adapter.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MotorEditHolder, PagesAreShownLaidOutPushedAndPoppedAndBadIndicesChangeNothing)
{
    // No window: the panels reach nothing.
    motorHostsAdapter hosts([] { return nullptr; });
    MotorEditHolderView holder;
    holder.resize(450, 600);
    auto* bones = new MotorEditView(hosts.panelHosts());
    auto* deforms = new DeformMotorEditView(hosts.panelHosts());
    holder.addHolderView(bones, "BonesTab");
    holder.addHolderView(deforms, "DeformTab");
    holder.setTab(0);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, tvk::test::kWaitDeadlineMs));
    EXPECT_EQ(holder.getTabView()->geometry(), QRect(0, 0, 450, 600)) << "the pages fill the holder";

    // An edit bar on top shows; popping it and choosing page 1 lays that panel out again.
    auto* bar = new QWidget;
    holder.addHolderView(bar, "MOTOR_EDIT_MODE");
    holder.setTopTab();
    EXPECT_EQ(holder.getTabView()->currentWidget(), bar);
    EXPECT_EQ(holder.getTopTabSubview(), bar);
    deforms->installMotorBtn->move(300, 300);
    holder.removeTopHolderView();
    holder.setTab(1);
    EXPECT_EQ(holder.getTabView()->currentWidget(), deforms);
    EXPECT_EQ(deforms->installMotorBtn->pos(), QPoint(5, 60));
    EXPECT_EQ(holder.getTabCount(), 2);

    // Indices with no page.
    for (int index : {-1, 2, 99}) {
        holder.setTab(index);
        EXPECT_EQ(holder.getSelectedTab(), 1) << index;
        EXPECT_EQ(holder.getTabSubview(index), nullptr) << index;
        EXPECT_EQ(holder.getTabType(index), "") << index;
        holder.removeHolderView(index);
        EXPECT_EQ(holder.getTabCount(), 2) << index;
    }

    // Hidden while playing, then the selected page again.
    holder.enableView(false);
    EXPECT_FALSE(deforms->isVisible());
    holder.enableView(true);
    EXPECT_TRUE(deforms->isVisible());

    // Emptied, the holder answers for its top page without one.
    holder.removeTopHolderView();
    holder.removeTopHolderView();
    holder.removeTopHolderView();
    EXPECT_EQ(holder.getTabCount(), 0);
    EXPECT_EQ(holder.getTopTabSubview(), nullptr);
    holder.setTopTab();
}

} // namespace
