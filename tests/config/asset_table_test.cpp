/*
 * Checks the generated asset table against the fixture folder it was built from. Each file must be
 * found by its exact key and stored as a 22-bit-window brotli stream that decompresses to the
 * file's bytes. Files with identical bytes must share one stream. Every script file must have its
 * hash, both in the table's list and for each page.
 */
#include "config/asset_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "config/brotli.h"
#include "crypto/base64.h"
#include "crypto/digest.h"
#include "fixture_assets.h"

namespace tarnwick::config {
namespace {

// The window size a brotli stream header declares, in bits (RFC 7932, section 9.1); 0 for the
// large-window form.
int declared_window_bits(std::span<const unsigned char> stream) {
  // Only the first byte is read, so the stream must not be empty; a first byte whose low bit is 1
  // and whose next three bits hold 5 gives 17 + 5 = 22.
  const unsigned header = stream[0];
  if ((header & 1) == 0) return 16;
  if (const unsigned n = (header >> 1) & 7; n != 0) return 17 + static_cast<int>(n);
  const unsigned m = (header >> 4) & 7;
  if (m == 1) return 0;
  return m == 0 ? 17 : 8 + static_cast<int>(m);
}

// Builds the quoted policy source of the bytes' SHA-256: an 8-character prefix, 44 base64
// characters for the 32-byte digest and a closing quote, 53 in all.
std::string script_source(std::string_view bytes) {
  return "'sha256-" + crypto::base64::encode_standard(crypto::sha256(bytes)) + "'";
}

TEST(AssetTableTest, EveryFileOfTheFolderRoundTripsThroughOneWindow22Stream) {
  const auto& table = testing::fixture_assets();
  const auto files = testing::files_by_key(testing::fixture_dist());
  ASSERT_EQ(table.entries.size(), files.size());
  for (const auto& [key, bytes] : files) {
    SCOPED_TRACE(key);
    const auto* entry = table.find(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(declared_window_bits(entry->stream), 22);
    EXPECT_EQ(brotli_decompress(entry->stream), bytes);
    EXPECT_EQ(table.load(key), bytes);
  }
}

TEST(AssetTableTest, IdenticalFilesShareOneStreamAndOthersDoNot) {
  const auto& table = testing::fixture_assets();
  const auto files = testing::files_by_key(testing::fixture_dist());
  for (const auto& a : table.entries) {
    for (const auto& b : table.entries) {
      SCOPED_TRACE(std::string(a.key) + " " + std::string(b.key));
      const bool same_bytes = files.at(std::string(a.key)) == files.at(std::string(b.key));
      // Comparing data pointers tells shared storage from equal copies: two entries must point at
      // the same bytes exactly when their files are equal.
      EXPECT_EQ(a.stream.data() == b.stream.data(), same_bytes);
    }
  }
  EXPECT_EQ(table.find("/whats-new/0.1/icon.png")->stream.data(),
            table.find("/whats-new/0.2/icon.png")->stream.data());
}

TEST(AssetTableTest, LookupIsExactAndCaseSensitive) {
  const auto& table = testing::fixture_assets();
  // Each key misses a stored one only by case, a missing leading slash, a trailing slash, being a
  // folder prefix or being empty.
  for (const char* key : {"/INDEX.html", "index.html", "/index.html/", "/assets", ""}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(table.find(key), nullptr);
    EXPECT_EQ(table.load(key), std::nullopt);
  }
}

TEST(AssetTableTest, EveryScriptFileHasItsHash) {
  const auto& table = testing::fixture_assets();
  // A multiset keeps duplicates, so two script files with equal bytes must give two equal hashes
  // in the table as well.
  std::multiset<std::string> expected;
  for (const auto& [key, bytes] : testing::files_by_key(testing::fixture_dist())) {
    if (key.ends_with(".js")) expected.insert(script_source(bytes));
  }
  std::multiset<std::string> hashed;
  for (const auto& hash : table.script_hashes) {
    EXPECT_EQ(hash.kind, PolicyHash::Kind::Script);
    EXPECT_EQ(hash.source.size(), 53u);
    hashed.emplace(hash.source);
  }
  // With no script file in the fixture, the equality below would pass on two empty sets.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(hashed, expected);
}

TEST(AssetTableTest, EachPageListsItsInlineScriptsBeforeTheScriptFiles) {
  const auto& table = testing::fixture_assets();
  const struct {
    const char* page;
    std::vector<std::string> own;
  } cases[] = {
      {"/index.html", {}},
      {"/page.html", {}},
      {"/docs/index.html", {script_source("window.docs = true;")}},
      {"/assets/index-Ab3_x-9Z.js", {}},
  };
  EXPECT_EQ(table.page_hashes.size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // A page's expected list is its own inline hashes first, then every script file's hash in the
    // table's order; a page with none of its own gets only the latter.
    std::vector<std::string> expected = c.own;
    for (const auto& hash : table.script_hashes) expected.emplace_back(hash.source);
    std::vector<std::string> got;
    for (const auto& hash : table.hashes_for_page(c.page)) got.emplace_back(hash.source);
    EXPECT_EQ(got, expected);
  }
}

TEST(AssetTableTest, BrokenStreamsDoNotDecompress) {
  const auto& good = testing::fixture_assets().find("/index.html")->stream;
  const std::vector<unsigned char> cut(good.begin(), good.end() - 1);
  std::vector<unsigned char> trailing(good.begin(), good.end());
  trailing.push_back(0);
  const std::vector<unsigned char> garbage = {0xff, 0xff, 0xff, 0xff};
  // The cast gives all three pointers one type, as the braced list needs; cut is one byte short,
  // and trailing is a whole stream followed by a zero byte.
  for (const auto* stream :
       {&cut, static_cast<const std::vector<unsigned char>*>(&trailing), &garbage}) {
    EXPECT_EQ(brotli_decompress(*stream), std::nullopt);
  }
}

}  // namespace
}  // namespace tarnwick::config
