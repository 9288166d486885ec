#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarnwick::storage::words {

inline constexpr const char* FILE_NAME = "words.json";
inline constexpr const char* DEFAULT_CUE = "tarn insert";

// One snippet: saying the cue and then `trigger` inserts `expansion`.
struct Snippet {
  std::string id;
  std::string name;
  std::string trigger;
  std::string expansion;
  bool operator==(const Snippet&) const = default;
};

// The account's words document, `words.json` in its data root. Plain value.
struct WordsDoc {
  std::vector<std::string> vocabulary;
  std::vector<Snippet> snippets;
  std::string cue = DEFAULT_CUE;
  // The account service's update time (ms) that this copy last matched; 0: never synchronised.
  int64_t synced_at = 0;
  // Local changes that the words synchronisation must upload.
  bool dirty = false;
  bool operator==(const WordsDoc&) const = default;
};

// Keys "vocabulary", "snippets", "cue", "syncedAt", "dirty" in this order.
nlohmann::ordered_json to_json(const WordsDoc& doc);

// The document of `data_root`; never fails. A words file that cannot be read falls back to the
// legacy vocabulary file (a non-empty list gives a dirty default document holding it); one that
// reads but breaks the rules (wrong types, null, a key given twice, a snippet lacking a key)
// gives the default document.
WordsDoc load_account_words(const std::filesystem::path& data_root);
// Writes the document pretty-printed (two-space indentation); fails with the file error's text.
std::expected<void, std::string> save_account_words(const std::filesystem::path& data_root,
                                                    const WordsDoc& doc);

}  // namespace tarnwick::storage::words
