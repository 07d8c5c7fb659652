/*
 * Checks that a key holds one action name and an action one key, and that running a key goes
 * through the name to the callable registered under it. Both tables are process-wide, so the
 * fixture empties them around each test.
 */
#include "hot_key_fixture.h"
#include "state/hot_keys.h"

#include <gtest/gtest.h>

namespace {

using HotKeys = tvk::test::CleanHotKeys;

TEST_F(HotKeys, AKeyBoundAlreadyKeepsItsActionAndAnActionKeepsOneKey)
{
    EXPECT_EQ(AppSideUtil::setHotKey('a', "Play"), "");
    // The key is taken: nothing changes and the holder is named.
    EXPECT_EQ(AppSideUtil::setHotKey('a', "Stop"), "Play");
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('a'), "Play");
    // Binding Play elsewhere frees its old key.
    EXPECT_EQ(AppSideUtil::setHotKey('b', "Play"), "");
    EXPECT_EQ(AppSideUtil::getHotKeyTable().size(), 1u);
    EXPECT_EQ(AppSideUtil::getHotKeyTable().at('b'), "Play");
}

TEST_F(HotKeys, RunningAKeyRunsItsBoundActionOnly)
{
    int played = 0;
    AppSideUtil::getHotKeyActions()["Play"] = [&] { ++played; };
    AppSideUtil::setHotKey(' ', "Play");
    // Binding needs no registered action, but running such a key returns false, as the unbound 'q'
    // does.
    AppSideUtil::setHotKey('x', "Unregistered");
    EXPECT_TRUE(AppSideUtil::runHotKeyAction(' '));
    EXPECT_FALSE(AppSideUtil::runHotKeyAction('x'));
    EXPECT_FALSE(AppSideUtil::runHotKeyAction('q'));
    EXPECT_EQ(played, 1);
}

} // namespace
