#include "storage/vocabulary.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "base/json_input.h"
#include "storage/data_root.h"
#include "storage/file_write.h"

namespace tarnwick::storage::vocabulary {

std::vector<std::string> load_account_vocabulary(const std::filesystem::path& data_root) {
  if (!data_root::require_usable(data_root)) return {};
  auto text = file_write::read_file(data_root / FILE_NAME);
  if (!text) return {};
  const auto value = json_input::parse(*text);
  if (!value || !value->is_array()) return {};
  std::vector<std::string> words;
  for (const auto& word : *value) {
    if (!word.is_string()) return {};
    words.push_back(word.get<std::string>());
  }
  return words;
}

std::expected<void, std::string> save_account_vocabulary(const std::filesystem::path& data_root,
                                                         const std::vector<std::string>& words) {
  if (auto usable = data_root::require_usable(data_root); !usable) return usable;
  return file_write::replace_file(data_root / FILE_NAME, nlohmann::json(words).dump(2));
}

bool account_vocabulary_exists(const std::filesystem::path& data_root) {
  if (!data_root::require_usable(data_root)) return false;
  std::error_code error;
  const auto status = std::filesystem::symlink_status(data_root / FILE_NAME, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace tarnwick::storage::vocabulary
