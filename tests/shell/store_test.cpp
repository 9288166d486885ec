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
  for (const char* contents : {"{not json", "[1, 2]", "[1, 2]"}) {
    SCOPED_TRACE(contents);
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
            (std::vector<std::string>{"[1, 2]", "{not json"}));
  EXPECT_EQ(logs.matching("is not a JSON object; starting empty (copy kept as ").size(), 2u);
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
