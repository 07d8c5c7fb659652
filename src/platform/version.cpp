/*
 * Supplies the program's fixed name and version as string literals.
 */
#include "platform/version.h"

namespace tvk {

const char* programName() { return "Tarvick"; }
const char* versionString() { return "0.1"; }

} // namespace tvk
