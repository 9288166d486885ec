#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/asset_table.h"
#include "shell/page_assets.h"

namespace tarnwick::assets {

using shell::AssetResponse;

// Answers the requests of the pages' origin from an asset table: any path that names no file gets
// the entry page, and every HTML answer carries the page security policy. Thread-safe; `table`
// must outlive it.
class AssetResponder {
 public:
  AssetResponder(const config::AssetTable& table, std::string policy)
      : table_(&table), policy_(std::move(policy)) {}

  AssetResponse answer(std::string_view url) const;

 private:
  const config::AssetTable* table_;
  std::string policy_;
};

}  // namespace tarnwick::assets
