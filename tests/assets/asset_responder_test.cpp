/*
 * Checks how the asset responder turns a URL into a response: a file from a compressed asset
 * table, its Content-Type, an Access-Control-Allow-Origin header, and a Content-Security-Policy on
 * HTML pages. The CSP's script-src admits scripts by hash. Expected bodies come from the fixture
 * dist files, keyed by path, so each answer is checked byte for byte. Separate fixtures cover a
 * table with no entry page, where unknown paths fail with 500, and a stream that does not
 * decompress.
 */
#include "assets/asset_responder.h"

#include <gtest/gtest.h>

#include <optional>

#include "config/fixture_assets.h"
#include "config/page_policy.h"
#include "config/policy_directives.h"

namespace tarnwick::assets {
namespace {

using config::AssetEntry;
using config::AssetTable;
using config::page_policy;

// The same origin feeds every expected policy through page_policy, so only script-src has to be
// built by hand.
constexpr std::string_view ACCOUNT_ORIGIN = "https://accounts.example.test";

// Compares names exactly and case-sensitively, and returns the first matching header.
std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Keeps the headers' order, so comparing against a list checks both order and that no extra header
// is sent.
std::vector<std::string> header_names(const AssetResponse& response) {
  std::vector<std::string> names;
  for (const auto& [key, value] : response.headers) names.push_back(key);
  return names;
}

class AssetResponderTest : public ::testing::Test {
 protected:
  // Each test gets its own responder over the shared fixture table. `files_` maps each fixture
  // path to that file's raw contents.
  AssetResponder responder_{testing::fixture_assets(), page_policy(ACCOUNT_ORIGIN)};
  std::map<std::string, std::string> files_ = testing::files_by_key(testing::fixture_dist());
};

TEST_F(AssetResponderTest, AnswersEachRequestWithItsFileAndType) {
  // The cases show these rules. Query and fragment are ignored. Unknown paths and other origins
  // fall back to /index.html. `/page` finds page.html, and a directory finds its index.html. A
  // trailing slash after a file name is dropped. Percent escapes are decoded before lookup, and
  // invalid UTF-8 becomes U+FFFD. An extensionless dot file is served with the text/html type.
  const struct {
    const char* url;
    const char* file;
    const char* type;
  } cases[] = {
      {"tarnwick://localhost", "/index.html", "text/html"},
      {"tarnwick://localhost/", "/index.html", "text/html"},
      {"tarnwick://localhost/index.html", "/index.html", "text/html"},
      {"tarnwick://localhost/?window=notch", "/index.html", "text/html"},
      {"tarnwick://localhost/index.html?window=bubble#top", "/index.html", "text/html"},
      {"tarnwick://localhost/nope", "/index.html", "text/html"},
      {"tarnwick://localhost/nope/", "/index.html", "text/html"},
      {"tarnwick://localhost/a/b/c?x=/assets/index-Ab3_x-9Z.js", "/index.html", "text/html"},
      {"https://elsewhere.test/assets/index-Ab3_x-9Z.js", "/index.html", "text/html"},
      {"tarnwick://localhost/page", "/page.html", "text/html"},
      {"tarnwick://localhost/docs", "/docs/index.html", "text/html"},
      {"tarnwick://localhost/docs/", "/docs/index.html", "text/html"},
      {"tarnwick://localhost/assets/index-Ab3_x-9Z.js", "/assets/index-Ab3_x-9Z.js",
       "text/javascript"},
      {"tarnwick://localhost/assets/index-Ab3_x-9Z.js/", "/assets/index-Ab3_x-9Z.js",
       "text/javascript"},
      {"tarnwick://localhost/assets/index-Ab3_x-9Z.js?v=2#x", "/assets/index-Ab3_x-9Z.js",
       "text/javascript"},
      {"tarnwick://localhost/%61ssets/index-Ab3_x-9Z%2Ejs", "/assets/index-Ab3_x-9Z.js",
       "text/javascript"},
      {"tarnwick://localhost/assets/index-Cd4_y-0Q.css", "/assets/index-Cd4_y-0Q.css", "text/css"},
      {"tarnwick://localhost/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"tarnwick://localhost/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
      {"tarnwick://localhost/whats-new/0.2/shot.png", "/whats-new/0.2/shot.png", "image/png"},
      {"tarnwick://localhost/assets/font-Gh6_a-2S.woff2", "/assets/font-Gh6_a-2S.woff2",
       "font/woff2"},
      {"tarnwick://localhost/deploy.json", "/deploy.json", "application/json"},
      {"tarnwick://localhost/empty.txt", "/empty.txt", "text/plain"},
      {"tarnwick://localhost/.assetsignore", "/.assetsignore", "text/html"},
      {"tarnwick://localhost/space%20name.txt", "/space name.txt", "text/plain"},
      {"tarnwick://localhost/caf%C3%A9.txt", "/caf\u00e9.txt", "text/plain"},
      {"tarnwick://localhost/caf\u00e9.txt", "/caf\u00e9.txt", "text/plain"},
      {"tarnwick://localhost/bad-%FF.txt", "/bad-\ufffd.txt", "text/plain"},
      {"tarnwick://localhost/bad-%C3.txt", "/bad-\ufffd.txt", "text/plain"},
      {"tarnwick://localhost/Index.html", "/index.html", "text/html"},
  };
  // SCOPED_TRACE prints the URL with any failing expectation, since one loop covers every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto response = responder_.answer(c.url);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, files_.at(c.file));
    EXPECT_EQ(header(response, "Content-Type"), c.type);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "tarnwick://localhost");
    std::vector<std::string> names = {"Access-Control-Allow-Origin", "Content-Type"};
    // Only paths ending in .html get a policy header. So .assetsignore, though typed text/html,
    // gets exactly two headers.
    if (std::string_view(c.file).ends_with(".html")) names.push_back("Content-Security-Policy");
    EXPECT_EQ(header_names(response), names);
  }
}

// Two paths whose files have identical contents must give equal bodies.
TEST_F(AssetResponderTest, IdenticalFilesAnswerIdenticalBytes) {
  EXPECT_EQ(responder_.answer("tarnwick://localhost/whats-new/0.1/icon.png").body,
            responder_.answer("tarnwick://localhost/whats-new/0.2/icon.png").body);
}

// The expected script-src is 'self' followed by every script hash in table order. All other
// directives must equal those of page_policy itself.
TEST_F(AssetResponderTest, TheEntryPageAdmitsEveryScriptFileByItsHash) {
  const auto& table = testing::fixture_assets();
  auto script_src = std::vector<std::string>{"'self'"};
  for (const auto& hash : table.script_hashes) script_src.emplace_back(hash.source);
  auto expected = testing::policy_directives(page_policy(ACCOUNT_ORIGIN));
  expected["script-src"] = script_src;

  // The entry page is reached three ways: the root, a query string, and the fallback for an
  // unknown path. All three must carry the same policy.
  for (const char* url : {"tarnwick://localhost/", "tarnwick://localhost/index.html?window=notch",
                          "tarnwick://localhost/nope"}) {
    SCOPED_TRACE(url);
    const auto policy = header(responder_.answer(url), "Content-Security-Policy");
    ASSERT_TRUE(policy);
    EXPECT_EQ(testing::policy_directives(*policy), expected);
  }
}

// hashes_for_page adds the page's inline-script hash to the shared ones.
TEST_F(AssetResponderTest, APageWithAnInlineScriptAdmitsItToo) {
  std::vector<std::string> script_src = {"'self'"};
  for (const auto& hash : testing::fixture_assets().hashes_for_page("/docs/index.html")) {
    script_src.emplace_back(hash.source);
  }
  const auto policy =
      header(responder_.answer("tarnwick://localhost/docs"), "Content-Security-Policy");
  ASSERT_TRUE(policy);
  EXPECT_EQ(testing::policy_directives(*policy).at("script-src"), script_src);
  // With N shared hashes, the list is 'self' plus N plus the one inline hash, which makes N + 2.
  EXPECT_EQ(script_src.size(), testing::fixture_assets().script_hashes.size() + 2);
}

// Without an entry page, a path that names no file cannot fall back. It answers 500 with a
// plain-text body naming the decoded path, without its slashes. The root and a bare query name
// index.html.
TEST(AssetResponderWithoutEntryTest, APathThatNamesNoFileIsAnError) {
  const AssetResponder responder(testing::fixture_assets_without_entry(),
                                 page_policy(ACCOUNT_ORIGIN));
  const struct {
    const char* url;
    const char* body;
  } cases[] = {
      {"tarnwick://localhost/", "asset not found: index.html"},
      {"tarnwick://localhost/?window=notch", "asset not found: index.html"},
      {"tarnwick://localhost/nope/", "asset not found: nope"},
      {"tarnwick://localhost/a%20b", "asset not found: a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto response = responder.answer(c.url);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Access-Control-Allow-Origin", "tarnwick://localhost"},
                                    {"Content-Type", "text/plain"}}));
  }
  // Existing assets are still served normally when the entry page is absent.
  EXPECT_EQ(responder.answer("tarnwick://localhost/assets/app-Ij7_b-3T.js").status, 200);
}

// The three 0xff bytes stand for a stream that fails to decompress. The request then gets the
// entry page with status 200, not an error.
TEST(AssetResponderBrokenStreamTest, AStreamThatDoesNotDecompressFallsBackToTheEntryPage) {
  const auto& fixture = testing::fixture_assets();
  const unsigned char broken[] = {0xff, 0xff, 0xff};
  const AssetEntry entries[] = {
      {"/app.js", broken},
      {"/index.html", fixture.find("/index.html")->stream},
  };
  // The table holds only these two entries; its other two members are left empty.
  const AssetTable table{entries, {}, {}};
  const auto response =
      AssetResponder(table, page_policy(ACCOUNT_ORIGIN)).answer("tarnwick://localhost/app.js");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(header(response, "Content-Type"), "text/html");
  EXPECT_EQ(response.body, fixture.load("/index.html"));
}

}  // namespace
}  // namespace tarnwick::assets
