/*
 * Keeps a few project-wide strings and one flag in file-local variables, reached through free
 * functions that each assert the main thread before touching them. The values are independent of
 * each other, except that the image name and its changed flag are written together by the name's
 * setter and its reset.
 */
#include "state/project_state.h"

#include "platform/assertion.h"

namespace tvk::engine_state {

namespace {

const char* const defaultImageName = "character.png";

std::string characterFilePath;
std::string comments;
std::string clipSnapshot;
std::string characterImageName = defaultImageName;
bool characterImageNameChanged = false;

} // namespace

std::string getCharacterFilePath()
{
    TVK_ASSERT_MAIN_THREAD();
    return characterFilePath;
}

void setCharacterFilePath(const std::string& path)
{
    TVK_ASSERT_MAIN_THREAD();
    characterFilePath = path;
}

std::string getComments()
{
    TVK_ASSERT_MAIN_THREAD();
    return comments;
}

void setComments(const std::string& text)
{
    TVK_ASSERT_MAIN_THREAD();
    comments = text;
}

// Returns a reference where the other string getters return copies, so a later set or clear
// changes the text seen by a caller that still holds it.
const std::string& getClipSnapshot()
{
    TVK_ASSERT_MAIN_THREAD();
    return clipSnapshot;
}

void setClipSnapshot(const std::string& text)
{
    TVK_ASSERT_MAIN_THREAD();
    clipSnapshot = text;
}

void clearClipSnapshot()
{
    TVK_ASSERT_MAIN_THREAD();
    clipSnapshot.clear();
}

std::string getCharacterImageName()
{
    TVK_ASSERT_MAIN_THREAD();
    return characterImageName;
}

void setCharacterImageName(const std::string& name)
{
    TVK_ASSERT_MAIN_THREAD();
    const std::string newName = name.empty() ? defaultImageName : name;
    // The flag is raised here but never lowered: going from "a.png" to "b.png" and back leaves it
    // set.
    if (newName != characterImageName) characterImageNameChanged = true;
    characterImageName = newName;
}

bool getCharacterImageNameChanged()
{
    TVK_ASSERT_MAIN_THREAD();
    return characterImageNameChanged;
}

void setCharacterImageNameChanged(bool changed)
{
    TVK_ASSERT_MAIN_THREAD();
    characterImageNameChanged = changed;
}

void resetCharacterImageName()
{
    TVK_ASSERT_MAIN_THREAD();
    characterImageName = defaultImageName;
    characterImageNameChanged = false;
}

} // namespace tvk::engine_state
