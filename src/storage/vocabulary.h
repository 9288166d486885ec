#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::storage::vocabulary {

// The older per-account vocabulary file: one JSON array of strings, `vocabulary.json` in the
// account data root. Read only while the account has no readable words file. An empty or relative
// data root holds no file: it reads as empty and cannot be written.
inline constexpr const char* FILE_NAME = "vocabulary.json";

// The list in the file; empty when it cannot be read or is not an array of strings.
std::vector<std::string> load_account_vocabulary(const std::filesystem::path& data_root);
// Writes the list pretty-printed (two-space indentation); fails with the file error's text.
std::expected<void, std::string> save_account_vocabulary(const std::filesystem::path& data_root,
                                                         const std::vector<std::string>& words);
// Whether the file system reports the file.
bool account_vocabulary_exists(const std::filesystem::path& data_root);

}  // namespace tarnwick::storage::vocabulary
