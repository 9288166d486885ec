#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/app.h"
#include "storage/settings_store.h"
#include "support/test_app.h"

namespace tarnwick::testing {

// The settings store of a TestApp, as the wizard and the release notes keep their keys in it.
class WizardStore {
 public:
  explicit WizardStore(TestApp& test) : test_(test) {}

  std::filesystem::path file() const {
    return test_.app().app_data_dir().value() / "settings.json";
  }

  // Writes `values` (null erases) through the store, so the file holds them too.
  void put(const nlohmann::json& values) {
    auto store = storage::settings_store::open(test_.app()).value();
    for (const auto& [key, value] : values.items()) {
      if (value.is_null()) {
        store->erase(key);
      } else {
        store->set(key, value);
      }
    }
    ASSERT_TRUE(store->save());
  }

  // A key as the file on disk holds it; none when absent.
  std::optional<nlohmann::json> on_disk(const std::string& key) const {
    std::ifstream in(file());
    if (!in) return std::nullopt;
    const auto values = nlohmann::json::parse(in);
    if (!values.contains(key)) return std::nullopt;
    return values[key];
  }

  // The store stays open, but every save from now on fails: a folder stands where the file goes.
  void make_unsavable() {
    ASSERT_TRUE(storage::settings_store::open(test_.app()));
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "blocked");
  }

 private:
  TestApp& test_;
};

}  // namespace tarnwick::testing
