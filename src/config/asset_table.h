#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::config {

// A source that the page security policy admits by its digest: "'sha256-<base64>'".
struct PolicyHash {
  enum class Kind { Script, Style };
  Kind kind;
  std::string_view source;
};

// One file of the page build: its key ("/" and the path inside the output folder) and the file as
// one brotli stream. Files with equal bytes share one stream.
struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> stream;
};

// The sources that one HTML file writes inline.
struct PageHashes {
  std::string_view page;
  std::span<const PolicyHash> hashes;
};

// The pages, compressed, as constant data generated at build time from the page build's output.
// Read-only and thread-safe; it refers to data that lives as long as the program.
struct AssetTable {
  // Sorted by key, byte for byte.
  std::span<const AssetEntry> entries;
  // One per script file of the table.
  std::span<const PolicyHash> script_hashes;
  // One per HTML file, sorted by page.
  std::span<const PageHashes> page_hashes;

  // The entry stored under `key`, or null. Allocates nothing.
  const AssetEntry* find(std::string_view key) const;
  // The file stored under `key`, decompressed; nullopt when there is none or its stream is broken.
  std::optional<std::string> load(std::string_view key) const;
  // The page's own inline hashes, then every script hash of the table.
  std::vector<PolicyHash> hashes_for_page(std::string_view key) const;
};

// The table made from the pages this program was built with.
const AssetTable& embedded_assets();

}  // namespace tarnwick::config
