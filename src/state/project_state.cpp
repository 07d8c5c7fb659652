#include "state/project_state.h"

namespace DrovaneUtilities {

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
    return characterFilePath;
}

void setCharacterFilePath(const std::string& path)
{
    characterFilePath = path;
}

std::string getComments()
{
    return comments;
}

void setComments(const std::string& text)
{
    comments = text;
}

const std::string& getClipSnapshot()
{
    return clipSnapshot;
}

void setClipSnapshot(const std::string& text)
{
    clipSnapshot = text;
}

void clearClipSnapshot()
{
    clipSnapshot.clear();
}

std::string getCharacterImageName()
{
    return characterImageName;
}

void setCharacterImageName(const std::string& name)
{
    const std::string newName = name.empty() ? defaultImageName : name;
    if (newName != characterImageName) characterImageNameChanged = true;
    characterImageName = newName;
}

bool getCharacterImageNameChanged()
{
    return characterImageNameChanged;
}

void setCharacterImageNameChanged(bool changed)
{
    characterImageNameChanged = changed;
}

void resetCharacterImageName()
{
    characterImageName = defaultImageName;
    characterImageNameChanged = false;
}

} // namespace DrovaneUtilities
