#pragma once

namespace tvk {

// Program name and version as shown in window titles and written into exports.
const char* programName();
const char* versionString();

} // namespace tvk
