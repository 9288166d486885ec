#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/asset_table.h"

namespace tarnwick::config {

// What the pages' origin answers to one request.
struct AssetResponse {
  int status = 200;
  // In the order they are sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers the requests of the pages' origin from an asset table: any path that names no file gets
// the entry page, and every HTML answer carries the page security policy. Thread-safe; `table`
// must outlive it.
class AssetResponder {
 public:
  AssetResponder(const AssetTable& table, std::string policy)
      : table_(&table), policy_(std::move(policy)) {}

  AssetResponse answer(std::string_view url) const;

 private:
  const AssetTable* table_;
  std::string policy_;
};

}  // namespace tarnwick::config
