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
  const std::string deeply_nested =
      R"({"appSettings":)" + std::string(50'000, '[') + std::string(50'000, ']') + "}";
  for (const std::string& contents :
       {std::string("{not json"), std::string("[1, 2]"), deeply_nested}) {
    SCOPED_TRACE(contents.substr(0, 40));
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
