/*
 * Checks page_policy and apply_page_policy. It covers the six directives and their order, and
 * hashes placed after 'self' in their directive. A directive, or a missing 'self', is added where
 * needed. Each nonce placeholder in the page is replaced by its own number, which also appears in
 * script-src.
 */
#include "config/page_policy.h"

#include <gtest/gtest.h>

#include "policy_directives.h"

namespace tarnwick::config {
namespace {

using testing::policy_directives;

constexpr std::string_view ACCOUNT_ORIGIN = "https://accounts.example.test";
// Made-up hash sources: only where they land in the header is checked, never whether they match a
// page.
constexpr PolicyHash SCRIPT_A{PolicyHash::Kind::Script, "'sha256-a'"};
constexpr PolicyHash SCRIPT_B{PolicyHash::Kind::Script, "'sha256-b'"};
constexpr PolicyHash STYLE_C{PolicyHash::Kind::Style, "'sha256-c'"};

TEST(PagePolicyTest, SixDirectivesInOrderWithHostSourcesWithoutPaths) {
  const auto policy = page_policy(ACCOUNT_ORIGIN);
  EXPECT_FALSE(policy.ends_with(";"));
  std::vector<std::string> names;
  // Directives are split on "; " and a name ends at its first space: for "a x; b y" the first pass
  // takes "a" and moves start to 5, the second takes "b" and ends the loop.
  for (std::size_t start = 0; start < policy.size();) {
    const auto end = std::min(policy.find("; ", start), policy.size());
    names.push_back(policy.substr(start, policy.find(' ', start) - start));
    start = end + 2;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "img-src",
                                             "media-src", "connect-src"}));

  const auto directives = policy_directives(policy);
  EXPECT_EQ(directives.at("default-src"), std::vector<std::string>{"'self'"});
  EXPECT_EQ(directives.at("script-src"), std::vector<std::string>{"'self'"});
  EXPECT_EQ(directives.at("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
  for (const auto& [name, sources] : directives) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sources.front(), "'self'");
    for (const auto& source : sources) {
      // Quoted keywords and the data: and blob: schemes are skipped; every other source must be a
      // scheme and host with no path after it.
      if (source.starts_with("'") || source == "data:" || source == "blob:") continue;
      const auto host = source.find("://");
      ASSERT_NE(host, std::string::npos) << source;
      EXPECT_EQ(source.find('/', host + 3), std::string::npos) << source;
    }
  }
  const auto& img = directives.at("img-src");
  EXPECT_EQ(std::vector<std::string>(img.begin(), img.begin() + 3),
            (std::vector<std::string>{"'self'", "data:", "blob:"}));
  for (const char* name : {"img-src", "connect-src"}) {
    SCOPED_TRACE(name);
    const auto& sources = directives.at(name);
    EXPECT_NE(std::find(sources.begin(), sources.end(), ACCOUNT_ORIGIN), sources.end());
  }
  const auto& connect = directives.at("connect-src");
  EXPECT_EQ(connect.at(1), "tarnwick://localhost");
}

// A missing script-src is created with 'self' first; a script-src without 'self' keeps its own
// sources and gets 'self' appended before the hashes.
TEST(PagePolicyTest, HashesAreAddedToTheirDirectivesAfterSelf) {
  const struct {
    const char* name;
    std::string policy;
    std::vector<PolicyHash> hashes;
    std::map<std::string, std::vector<std::string>> changed;
  } cases[] = {
      {"none", page_policy(ACCOUNT_ORIGIN), {}, {}},
      {"scripts",
       page_policy(ACCOUNT_ORIGIN),
       {SCRIPT_A, SCRIPT_B},
       {{"script-src", {"'self'", "'sha256-a'", "'sha256-b'"}}}},
      {"style",
       page_policy(ACCOUNT_ORIGIN),
       {STYLE_C},
       {{"style-src", {"'self'", "'unsafe-inline'", "'sha256-c'"}}}},
      {"no script-src",
       "default-src 'none'",
       {SCRIPT_A},
       {{"script-src", {"'self'", "'sha256-a'"}}}},
      {"script-src without self",
       "script-src https://cdn.example.test",
       {SCRIPT_A},
       {{"script-src", {"https://cdn.example.test", "'self'", "'sha256-a'"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = apply_page_policy(c.policy, "<p>page</p>", c.hashes);
    EXPECT_EQ(page.text, "<p>page</p>");
    auto expected = policy_directives(c.policy);
    // The expected header is the input policy with only the listed directives replaced, so every
    // other directive must come through unchanged.
    for (const auto& [name, sources] : c.changed) expected[name] = sources;
    EXPECT_EQ(policy_directives(page.header), expected);
  }
}

TEST(PagePolicyTest, EachNoncePlaceholderGetsAFreshNumber) {
  const std::string text = "<script nonce=\"" + std::string(SCRIPT_NONCE_PLACEHOLDER) +
                           "\"></script><script nonce=\"" + std::string(SCRIPT_NONCE_PLACEHOLDER) +
                           "\"></script>";
  const auto page = apply_page_policy(page_policy(ACCOUNT_ORIGIN), text, std::vector{SCRIPT_A});
  EXPECT_EQ(page.text.find(SCRIPT_NONCE_PLACEHOLDER), std::string::npos);

  const auto script_src = policy_directives(page.header).at("script-src");
  // Two placeholders and one hash give four sources: 'self', the two nonces in order, then the
  // hash.
  ASSERT_EQ(script_src.size(), 4u);
  EXPECT_EQ(script_src[0], "'self'");
  EXPECT_EQ(script_src[3], "'sha256-a'");
  EXPECT_NE(script_src[1], script_src[2]);
  for (const auto& nonce : {script_src[1], script_src[2]}) {
    SCOPED_TRACE(nonce);
    ASSERT_TRUE(nonce.starts_with("'nonce-") && nonce.ends_with("'"));
    // Strips the 7-character "'nonce-" prefix and the closing quote: "'nonce-42'" has size 10,
    // giving substr(7, 2) = "42".
    const auto number = nonce.substr(7, nonce.size() - 8);
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(page.text.find("nonce=\"" + number + "\""), std::string::npos);
  }
}

}  // namespace
}  // namespace tarnwick::config
