#pragma once

#include <string>

// Rebuilds a runtime JSON file (see writeRuntimeJSON) as the flat binary ("FlatRoot" of
// runtime/character_data.fbs), written beside the output path and renamed over it. False,
// with a message on the error stream, when the input cannot be read, is not a runtime JSON
// document (a member missing or of the wrong type) or the output cannot be written; the
// previous output file is then kept.
bool convertJSONToFlatBinary(const std::string& jsonPath, const std::string& outputPath);
