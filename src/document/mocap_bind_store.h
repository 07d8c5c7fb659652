#pragma once

// The process-wide store of motion-capture bindings: one JSON object mapping a bind's name
// (the path of its motion file) to its JSON form (capture/mocap_bind.h). It starts empty, keeps
// every bind saved into it while the application runs, and travels with the project as the
// member "MOCAP_BINDS" of "project_meta.json": written after the rest of that file on save,
// and taken from it, replacing the store, when a project is opened. Main thread only.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace MocapUtil {

inline constexpr const char* kBindStoreKey = "MOCAP_BINDS";

nlohmann::json& getBindStore();

// When the file parses to an object with "MOCAP_BINDS" holding an object, that object becomes
// the store; otherwise the store keeps its contents. False when the file holds no such member.
bool loadBindStore(const std::string& path);
// Sets the file's "MOCAP_BINDS" to the store and writes the document back, sorted by key and
// indented by 4 spaces, through a temporary beside it. A missing file is made; a file that is
// not a JSON object is left as it is (false, with a message).
bool saveBindStore(const std::string& path);

} // namespace MocapUtil
