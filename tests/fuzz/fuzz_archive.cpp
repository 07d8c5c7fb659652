// The checkpoint archive: its header and block, the JSON body, the list of changes and the
// restore of one, merged into a current document.

#include "document/archiver_doc.h"
#include "foundation/file_util.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "archive.data");
    VersionArchiver::archiverDoc archive;
    if (!archive.readFile(path)) return 0;
    const std::vector<std::string> dates = archive.getChangeDates();
    for (int i = 0; i < int(dates.size()) && i < 4; ++i)
        archive.getChangeData(i);
    if (!dates.empty()) {
        archive.restoreChange(0, path, tvk::fuzz::scratchFolder() + "/restore.csf", {"walk"},
                              R"({"AnimClips":{"anim_clips":[]}})");
        archive.removeChangeAt(0);
    }
    return 0;
}
