#pragma once

#include <string_view>
#include <vector>

namespace tarnwick::tools::asset_table_gen {

// The text of every script element of `html` that has no "src" attribute, in document order.
// Tags are matched case-insensitively; comments are skipped.
std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace tarnwick::tools::asset_table_gen
