#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// A JSON key-value file. Changes stay in memory until `save`. Every owner of a file shares one
// Store object (see StoreRegistry), so a save never overwrites another owner's unsaved keys with
// stale ones. Thread-safe.
class Store {
 public:
  // Reads the file when it exists. A file that is not a JSON object (or nests too deeply) opens
  // empty, with a warning and a copy kept beside it (see damaged_file).
  static std::expected<std::shared_ptr<Store>, std::string> open(std::filesystem::path path);

  std::optional<nlohmann::json> get(std::string_view key) const;
  // The value of `key` as JSON text: as the file wrote it, with its members in their order and a
  // member given twice kept, until the key is set or erased; afterwards the value written
  // compactly.
  std::optional<std::string> text(std::string_view key) const;
  void set(std::string_view key, nlohmann::json value);
  // True when the key was present.
  bool erase(std::string_view key);
  // Writes the whole object, two-space indented, replacing the file atomically (readable by the
  // user only). Saves of one file take turns, from any thread: none fails for another and the
  // file ends up holding the values of the last one.
  std::expected<void, std::string> save() const;

  const std::filesystem::path& path() const { return path_; }
  // The file's text as it was opened; empty when it was missing or unreadable.
  const std::string& opened_text() const { return file_text_; }

 private:
  Store(std::filesystem::path path, nlohmann::json values, std::string file_text)
      : path_(std::move(path)), file_text_(std::move(file_text)), values_(std::move(values)) {}

  const std::filesystem::path path_;
  const std::string file_text_;  // the file as opened; empty when it was missing or unreadable
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  nlohmann::json values_;                       // always an object
  std::set<std::string, std::less<>> changed_;  // keys set or erased since the file was opened
};

// Hands out the one Store per file name, under the app data directory. Thread-safe.
class StoreRegistry {
 public:
  explicit StoreRegistry(
      std::function<std::expected<std::filesystem::path, std::string>()> base_dir)
      : base_dir_(std::move(base_dir)) {}

  std::expected<std::shared_ptr<Store>, std::string> get(std::string_view file_name);

 private:
  std::function<std::expected<std::filesystem::path, std::string>()> base_dir_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores_;  // guarded by mutex_
};

}  // namespace tarnwick::shell
