#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// A JSON key-value file. Changes stay in memory until `save`. Every owner of a file shares one
// Store object (see StoreRegistry), so a save never overwrites another owner's unsaved keys with
// stale ones. Thread-safe.
class Store {
 public:
  // Reads the file when it exists. A file that is not a JSON object opens empty, with a warning
  // and a copy kept beside it (see storage::damaged_file).
  static std::expected<std::shared_ptr<Store>, std::string> open(std::filesystem::path path);

  std::optional<nlohmann::json> get(std::string_view key) const;
  void set(std::string_view key, nlohmann::json value);
  // True when the key was present.
  bool erase(std::string_view key);
  // Writes the whole object, two-space indented, replacing the file atomically (readable by the
  // user only). Saves of one file take turns, from any thread: none fails for another and the
  // file ends up holding the values of the last one.
  std::expected<void, std::string> save() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  Store(std::filesystem::path path, nlohmann::json values)
      : path_(std::move(path)), values_(std::move(values)) {}

  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  nlohmann::json values_;  // guarded by mutex_; always an object
};

// Hands out the one Store per file name, under the app data directory. Thread-safe.
class StoreRegistry {
 public:
  explicit StoreRegistry(std::function<std::expected<std::filesystem::path, std::string>()> base_dir)
      : base_dir_(std::move(base_dir)) {}

  std::expected<std::shared_ptr<Store>, std::string> get(std::string_view file_name);

 private:
  std::function<std::expected<std::filesystem::path, std::string>()> base_dir_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores_;  // guarded by mutex_
};

}  // namespace tarnwick::shell
