#include "document/project_files.h"

#include "document/project_state.h"
#include "foundation/file_util.h"
#include "model/drovane_utilities.h"

namespace DrovaneUtilities {

namespace {

std::string inProject(const std::string& name)
{
    return getProjectPath() + "/" + name;
}

std::string existingOrEmpty(const std::string& path, bool mustExist)
{
    return (!mustExist || fileExists(path)) ? path : std::string();
}

} // namespace

std::string getCharacterImagePath(bool& nameChanged)
{
    nameChanged = getCharacterImageNameChanged();
    return inProject(getCharacterImageName());
}

std::string makeUniqueCharacterImageName()
{
    for (int n = 0;; ++n) {
        std::string name = "character_img_" + std::to_string(n) + ".png";
        if (!fileExists(inProject(name))) return name;
    }
}

std::string getPsdLayoutDataPath(bool mustExist)
{
    return existingOrEmpty(inProject("psd_layout_data.json"), mustExist);
}

std::string getPsdRigDataPath(bool mustExist)
{
    return existingOrEmpty(inProject("psd_rig_data.json"), mustExist);
}

void copyPsdDataFiles(const std::string& layoutFile, const std::string& rigFile)
{
    if (!fileExists(layoutFile) || !fileExists(rigFile)) return;
    fileCopy(layoutFile, getPsdLayoutDataPath(false));
    fileCopy(rigFile, getPsdRigDataPath(false));
}

void removePsdDataFiles()
{
    removeFile(getPsdLayoutDataPath(false));
    removeFile(getPsdRigDataPath(false));
}

std::pair<std::string, std::string> getAtlasPaths()
{
    return {inProject("atlas.json"), inProject("atlas.png")};
}

std::string getProjectMetaPath()
{
    return inProject("project_meta.json");
}

bool hasCharacterFile(const std::string& folder)
{
    return fileExists(folder + "/character.csf");
}

} // namespace DrovaneUtilities
