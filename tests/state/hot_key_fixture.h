#pragma once

#include "state/hot_keys.h"

#include <gtest/gtest.h>

namespace tvk::test {

// The process-wide hot-key tables, empty before and after each test.
class CleanHotKeys : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        AppSideUtil::getHotKeyTable().clear();
        AppSideUtil::getHotKeyActions().clear();
    }
};

} // namespace tvk::test
