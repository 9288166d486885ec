#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "config/asset_table.h"

namespace tarnwick::testing {

// Tables generated at build time from tests/config/fixture_dist and from a folder without an
// entry page.
const config::AssetTable& fixture_assets();
const config::AssetTable& fixture_assets_without_entry();

// The folder fixture_assets() was made from, and the pages the program embeds.
std::filesystem::path fixture_dist();
std::filesystem::path web_dist();

// Every file under `folder` by its table key ("/" and the relative path), with its bytes.
std::map<std::string, std::string> files_by_key(const std::filesystem::path& folder);

}  // namespace tarnwick::testing
