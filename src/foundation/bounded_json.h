#pragma once

// Files from outside read as nlohmann documents, to the depth limit parseJson keeps for
// RapidJSON ones: nlohmann's copies, comparisons and dumps recurse once per level.

#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/json_read_write.h"

namespace dataExSerialize {

// The document of the text (nlohmann::json or nlohmann::ordered_json), without exceptions; a
// discarded value for a text that is not JSON or nests deeper than kMaxJsonDepth.
template <class Json = nlohmann::json>
Json parseBoundedJson(std::string_view text)
{
    if (findTooDeepJson(text) >= 0) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

} // namespace dataExSerialize
