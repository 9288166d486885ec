#include "shell/store.h"

#include <gtest/gtest.h>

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

TEST(StoreTest, UnreadableFileOpensEmptyKeepsACopyAndIsRewrittenBySave) {
  testing::TempDir dir;
  for (const char* contents : {"{not json", "[1, 2]"}) {
    SCOPED_TRACE(contents);
    testing::write_file(dir / "settings.json", contents);
    auto store = Store::open(dir / "settings.json").value();
    EXPECT_EQ(store->get("appSettings"), std::nullopt);
    EXPECT_EQ(testing::read_file(dir / "settings.json"), contents);
    EXPECT_EQ(testing::read_file(dir / "settings.json.unreadable"), contents);
    store->set("onboardingStep", "welcome");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(Store::open(dir / "settings.json").value()->get("onboardingStep"), "welcome");
  }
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
