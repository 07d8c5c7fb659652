#include "document/project_sections.h"

#include <vector>

#include "document/project_state.h"
#include "foundation/data_serialize.h"

namespace DrovaneUtilities {

void writeProjectSections(dataExSerialize::baseNode& node, bool partial)
{
    node.setCharacterImgBaseFilename(getCharacterImageName());
    node.setRawText(getClipSnapshot());

    // A name is dropped only together with the section that replaces it: a section whose writer
    // this build lacks is carried over from the snapshot untouched.
    std::vector<std::string> dropNames;

    if (partial)
        node.prepareNodes(&dropNames);
    else
        node.prepareWrite(true, &dropNames);
    node.writeNodes();
}

} // namespace DrovaneUtilities
