#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tarnwick::json_input {

// The text of the member `key` of the JSON object that `text` holds, exactly as written: a parsed
// tree keeps neither the order of an object's members nor a member given twice, and a strict
// reader needs both. When the key is given twice the last one is taken, as the tree takes it.
// Reads only the object's outline, so the other members need not be valid JSON (a member that is
// not valid UTF-8 leaves its neighbours readable). None when `text` is not such an object or
// lacks the key. Linear in the size of `text`.
std::optional<std::string_view> member_text(std::string_view text, std::string_view key);

// That member read as JSON: none when it is absent or unreadable. Lets input refused as a whole
// still be answered under the id it gave.
std::optional<nlohmann::json> member_value(std::string_view text, std::string_view key);

}  // namespace tarnwick::json_input
