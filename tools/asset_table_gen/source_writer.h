#pragma once

#include <string>
#include <string_view>

#include "table.h"

namespace tarnwick::tools::asset_table_gen {

// C++ source that defines `function` (a qualified name such as "tarnwick::config::embedded_assets")
// returning the table as a `const tarnwick::config::AssetTable&` of constant data.
std::string write_source(const Table& table, std::string_view function);

}  // namespace tarnwick::tools::asset_table_gen
