/*
 * Reads and writes the older account vocabulary file. Each function first checks the root with
 * data_root::require_usable. Loading then reads the file and checks it with read_vocabulary; text
 * that is not a list of strings is kept aside through damaged_file and gives an empty list. Saving
 * replaces the whole file.
 */
#include "storage/vocabulary.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "base/damaged_file.h"
#include "base/file_write.h"
#include "base/json_input.h"
#include "storage/data_root.h"

namespace tarnwick::storage::vocabulary {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::vocabulary";

std::expected<std::vector<std::string>, std::string> read_vocabulary(std::string_view text) {
  auto value = json_input::parse(text);
  if (!value) return std::unexpected(std::move(value.error().message));
  const auto not_a_list = std::unexpected(std::string("not a list of texts"));
  if (!value->is_array()) return not_a_list;
  std::vector<std::string> words;
  for (const auto& word : *value) {
    // One element that is not a string rejects the whole list, so ["a", 2] gives no words.
    if (!word.is_string()) return not_a_list;
    words.push_back(word.get<std::string>());
  }
  return words;
}

}  // namespace

std::vector<std::string> load_account_vocabulary(const std::filesystem::path& data_root) {
  if (!data_root::require_usable(data_root)) return {};
  const auto path = data_root / FILE_NAME;
  auto text = file_write::read_file(path);
  // A missing or unreadable file gives an empty list and no copy, as there is no text to keep.
  if (!text) return {};
  auto words = read_vocabulary(*text);
  if (words) return std::move(*words);
  // Its words are as good as lost once the account's words file exists: keep them in view.
  damaged_file::keep_copy_of(
      path, *text, LOG_TARGET,
      fmt::format("{} cannot be read ({}); no words taken from it", path.string(), words.error()));
  return {};
}

std::expected<void, std::string> save_account_vocabulary(const std::filesystem::path& data_root,
                                                         const std::vector<std::string>& words) {
  if (auto usable = data_root::require_usable(data_root); !usable) return usable;
  return file_write::replace_file(data_root / FILE_NAME, nlohmann::json(words).dump(2));
}

bool account_vocabulary_exists(const std::filesystem::path& data_root) {
  if (!data_root::require_usable(data_root)) return false;
  std::error_code error;
  // symlink_status does not follow a link, so a link counts even when its target is gone; a status
  // error reads as absent.
  const auto status = std::filesystem::symlink_status(data_root / FILE_NAME, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace tarnwick::storage::vocabulary
