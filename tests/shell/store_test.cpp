#include "shell/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace tarnwick::shell {
namespace {

TEST(StoreTest, SavesTwoSpaceJsonAndReadsItBack) {
  testing::TempDir dir;
  auto store = Store::open(dir / "settings.json").value();
  store->set("appSettings", {{"tone", "natural"}});
  ASSERT_TRUE(store->save());
  EXPECT_EQ(testing::read_file(dir / "settings.json"),
            "{\n  \"appSettings\": {\n    \"tone\": \"natural\"\n  }\n}");
  auto reopened = Store::open(dir / "settings.json").value();
  EXPECT_EQ(reopened->get("appSettings"), (nlohmann::json{{"tone", "natural"}}));
}

TEST(StoreTest, UnreadableFileOpensEmptyKeepsACopyOfEachDamageAndIsRewrittenBySave) {
  testing::TempDir dir;
  testing::LogCapture logs;
  const std::string deeply_nested =
      R"({"appSettings":)" + std::string(50'000, '[') + std::string(50'000, ']') + "}";
  for (const std::string& contents : {std::string("{not json"), std::string("[1, 2]"),
                                      std::string("[1, 2]"), deeply_nested}) {
    SCOPED_TRACE(contents.substr(0, 40));
    testing::write_file(dir / "settings.json", contents);
    auto store = Store::open(dir / "settings.json").value();
    EXPECT_EQ(store->get("appSettings"), std::nullopt);
    EXPECT_EQ(testing::read_file(dir / "settings.json"), contents);
    store->set("onboardingStep", "welcome");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(Store::open(dir / "settings.json").value()->get("onboardingStep"), "welcome");
  }
  // The same damage met again is neither copied nor reported twice.
  EXPECT_EQ(testing::kept_copies(dir / "settings.json"),
            (std::vector<std::string>{"[1, 2]", deeply_nested, "{not json"}));
  EXPECT_EQ(logs.matching("starting empty (copy kept as ").size(), 3u);
}

// Two owners saving at once (a session renewal and a settings save) must both succeed, and a
// reader in between must always find a whole file.
TEST(StoreTest, ConcurrentSavesNeitherFailNorTear) {
  constexpr int SAVES_PER_WRITER = 100;
  testing::TempDir dir;
  auto store = Store::open(dir / "settings.json").value();
  ASSERT_TRUE(store->save());

  std::atomic<int> failed_saves = 0;
  std::atomic<int> torn_reads = 0;
  std::atomic<int> writers_left = 2;
  {
    std::vector<std::jthread> threads;
    for (const char* key : {"authTokens", "appSettings"}) {
      threads.emplace_back([&, key] {
        for (int save = 0; save < SAVES_PER_WRITER; ++save) {
          // Values of changing length, so that a file written over by another save shows.
          store->set(key, std::string(static_cast<std::size_t>(save % 50), 'x'));
          if (!store->save()) ++failed_saves;
        }
        --writers_left;
      });
    }
    threads.emplace_back([&] {
      while (writers_left > 0) {
        const auto text = testing::read_file(dir / "settings.json");
        if (!nlohmann::json::accept(text)) ++torn_reads;
      }
    });
  }

  EXPECT_EQ(failed_saves, 0);
  EXPECT_EQ(torn_reads, 0);
  const std::string last((SAVES_PER_WRITER - 1) % 50, 'x');
  auto reopened = Store::open(dir / "settings.json").value();
  EXPECT_EQ(reopened->get("authTokens"), last);
  EXPECT_EQ(reopened->get("appSettings"), last);
  // Every save cleaned up after itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(StoreTest, TextOfAKeyIsAsTheFileWroteItUntilTheKeyIsSet) {
  testing::TempDir dir;
  testing::write_file(dir / "settings.json", R"({"appSettings": {"b": 1, "a": 2, "b": 3}})");
  auto store = Store::open(dir / "settings.json").value();
  EXPECT_EQ(store->text("appSettings"), R"({"b": 1, "a": 2, "b": 3})");
  EXPECT_EQ(store->text("onboardingStep"), std::nullopt);
  store->set("appSettings", {{"b", 3}, {"a", 2}});
  EXPECT_EQ(store->text("appSettings"), R"({"a":2,"b":3})");
}

TEST(StoreRegistryTest, EveryOwnerOfAFileSharesOneStore) {
  testing::TempDir dir;
  StoreRegistry stores(
      [&]() -> std::expected<std::filesystem::path, std::string> { return dir.path(); });
  auto first = stores.get("settings.json").value();
  auto second = stores.get("settings.json").value();
  first->set("onboardingStep", "welcome");
  EXPECT_EQ(second->get("onboardingStep"), "welcome");
}

}  // namespace
}  // namespace tarnwick::shell
