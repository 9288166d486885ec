#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "text/snippets.h"

namespace tarnwick::json_tokens {
class Reader;
}

namespace tarnwick::storage::words {

inline constexpr const char* FILE_NAME = "words.json";
inline constexpr const char* DEFAULT_CUE = "tarn insert";

// One snippet: saying the cue and then `trigger` inserts `expansion`.
using Snippet = text::snippets::Snippet;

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

// Keys "id", "name", "trigger", "expansion" in this order.
nlohmann::ordered_json to_json(const Snippet& snippet);
// Keys "vocabulary", "snippets", "cue", "syncedAt", "dirty" in this order.
nlohmann::ordered_json to_json(const WordsDoc& doc);
// Reads one snippet object strictly: the four texts required, each once; other keys skipped.
std::expected<Snippet, std::string> read_snippet(json_tokens::Reader& reader);
// A snippet from a JSON object whose four members are texts; missing or other members read as "".
Snippet snippet_from_json(const nlohmann::json& value);

// Every writer of `words.json` goes through one process-wide words lock, and each write goes to a
// temporary file beside it that is then renamed over it: a reader (which takes no lock) sees the
// old or the new document whole, never half a file, and no save overwrites another half-way.
// All functions are thread-safe and block on the file system. A data root that is empty or
// relative is never resolved against the working directory: it reads as the default document,
// and writes to it fail with "app data dir unavailable".

// The document of `data_root`. Without a words file (nor a folder) the legacy vocabulary file
// stands in (a non-empty list gives a dirty default document holding it); a words file that reads
// but breaks the rules (wrong types, null, a key given twice, a snippet lacking a key) gives the
// default document, with a warning and a copy of the file kept beside it (see damaged_file). A
// words file that exists but cannot be read (no permission, an I/O error, a folder in its place)
// fails with a text that names it: its words may be fine, and nothing may be written over them.
std::expected<WordsDoc, std::string> read_account_words(const std::filesystem::path& data_root);
// For the readers that only use the words (dictation, clean-up, the settings' vocabulary): as
// read_account_words, but a file that cannot be read gives what stands in for a missing one, with
// a warning. Never fails; writers use read_account_words or update_account_words.
WordsDoc load_account_words(const std::filesystem::path& data_root);
// Writes the document pretty-printed (two-space indentation); fails with the file error's text.
std::expected<void, std::string> save_account_words(const std::filesystem::path& data_root,
                                                    const WordsDoc& doc);

// Reads the document (read_account_words), lets `edit` change it and writes it, all under the
// words lock, so no other save lands between the read and the write. `edit` returns false to leave
// the file as it is. Gives the document as the file now holds it; a words file that cannot be read
// fails the update and is left byte for byte as it is.
std::expected<WordsDoc, std::string> update_account_words(
    const std::filesystem::path& data_root, const std::function<bool(WordsDoc&)>& edit);

enum class Replacement { Written, LeftAlone };

// Writes `replacement` only while the file still reads as `loaded` (the copy the caller started
// from); a save that landed in between is newer and is left alone (`LeftAlone`).
std::expected<Replacement, std::string> replace_account_words_if_unchanged(
    const std::filesystem::path& data_root, const WordsDoc& loaded, const WordsDoc& replacement);

// What the user edits in the document (vocabulary, snippets, cue) as a short text: equal
// documents give equal texts, and a change to any of the three gives another one. The
// synchronisation marks take no part: a push changes no word. A page names the revision it read
// when it saves, so that a save built on an older copy is refused instead of undoing what landed
// since.
std::string revision_of(const WordsDoc& doc);

// The refusal of a save built on a revision that is no longer the document's.
inline constexpr const char* STALE_WORDS = "The words changed since they were read";
// The refusal of a save that names no revision: it was not built on a copy the page read, and
// would go over every word that landed since.
inline constexpr const char* NO_REVISION =
    "The save names no revision of the words it was built on; read them again and save over that";

// Whether some words write holds the words lock at this moment. For tests.
bool words_lock_held_for_testing();

}  // namespace tarnwick::storage::words
