#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick::tools::asset_table_gen {

// A table as the generator assembles it before writing it out as C++.
struct Table {
  struct File {
    std::string key;
    std::size_t stream;  // index into streams
  };
  struct Page {
    std::string key;
    std::vector<std::string> script_sources;
  };
  // Compressed, one per distinct file content.
  std::vector<std::string> streams;
  // Sorted by key.
  std::vector<File> files;
  std::vector<std::string> script_sources;
  // Sorted by key.
  std::vector<Page> pages;
};

}  // namespace tarnwick::tools::asset_table_gen
