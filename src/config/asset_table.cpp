/*
 * Looks up the embedded page files by key and lists a page's policy hashes, both by binary search
 * over the table's sorted spans. A lookup allocates nothing; only load and the hash list build new
 * values.
 */
#include "config/asset_table.h"

#include <algorithm>

#include "config/brotli.h"

namespace tarnwick::config {

const AssetEntry* AssetTable::find(std::string_view key) const {
  // lower_bound relies on entries being sorted byte for byte. The equality test tells a hit from
  // the next larger key: asking "/a.js" when only "/a.json" exists lands on "/a.json" and answers
  // null.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), key,
      [](const AssetEntry& entry, std::string_view wanted) { return entry.key < wanted; });
  return found != entries.end() && found->key == key ? &*found : nullptr;
}

std::optional<std::string> AssetTable::load(std::string_view key) const {
  const auto* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  // Each call decompresses the stream again; nothing is cached.
  return brotli_decompress(entry->stream);
}

std::vector<PolicyHash> AssetTable::hashes_for_page(std::string_view key) const {
  std::vector<PolicyHash> hashes;
  const auto page = std::lower_bound(
      page_hashes.begin(), page_hashes.end(), key,
      [](const PageHashes& page, std::string_view wanted) { return page.page < wanted; });
  if (page != page_hashes.end() && page->page == key) {
    hashes.assign(page->hashes.begin(), page->hashes.end());
  }
  // Script hashes are added for every key. An unknown page still gets all of them, just without
  // inline hashes of its own.
  hashes.insert(hashes.end(), script_hashes.begin(), script_hashes.end());
  return hashes;
}

}  // namespace tarnwick::config
