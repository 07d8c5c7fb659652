/*
 * Checks which sets of the character image name raise its changed flag; name and flag are global
 * state, so the test resets them before and after.
 */
#include <gtest/gtest.h>

#include "state/project_state.h"

using namespace tvk::engine_state;

TEST(ProjectState, CharacterImageNameRaisesTheChangedFlagOnlyOnARealChange)
{
    resetCharacterImageName();
    // An empty name leaves the getter answering the default.
    setCharacterImageName("");
    EXPECT_EQ(getCharacterImageName(), "character.png");
    setCharacterImageName("character.png");
    EXPECT_FALSE(getCharacterImageNameChanged());

    setCharacterImageName("hero.png");
    EXPECT_TRUE(getCharacterImageNameChanged());
    setCharacterImageName("hero.png");
    EXPECT_TRUE(getCharacterImageNameChanged()) << "the flag is never lowered by a set";

    resetCharacterImageName();
    EXPECT_EQ(getCharacterImageName(), "character.png");
    EXPECT_FALSE(getCharacterImageNameChanged());
}
