#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "base/json_tokens.h"
#include "storage/words.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::words {

// The Words page's edit, as `save_words` receives it: the three texts and "revision", the
// document's revision the edit was built on (as `get_words` and `save_words` answer it), all
// required.
struct WordsInput {
  std::vector<std::string> vocabulary;
  std::vector<storage::words::Snippet> snippets;
  std::string cue;
  std::string revision;
};

// Strict, on the argument as the page wrote it: a missing key, a key given twice, a wrong type or
// a snippet lacking one of its four keys is refused; a revision that is missing, null or empty
// with storage::words::NO_REVISION.
std::expected<WordsInput, std::string> decode_token_argument(json_tokens::Tokens tokens,
                                                             std::type_identity<WordsInput>);

// The active account's words document; starts a words sync in the background. Fails only when
// the words file is there but cannot be read, with a text naming it.
error::AppResult<storage::words::WordsDoc> get_words(shell::App& app);

// Replaces the document's vocabulary, snippets and cue with the normalised `input`, keeps its
// "syncedAt", marks it dirty and writes it; then broadcasts "settings:updated" and starts a words
// sync. Refused, with nothing written, announced or started, when `input` names a revision that is
// no longer the document's (storage::words::STALE_WORDS), when it holds more terms or snippets
// than the words rules keep (the refusal names the bound), when a term or snippet that the document
// does not hold yet breaks the words rules (the refusal names it), or when the file cannot be read
// or written (the file error's text).
error::AppResult<storage::words::WordsDoc> save_words(shell::App& app, WordsInput input);

// The document as the pages receive it: its JSON form with its "revision" added.
nlohmann::ordered_json to_page_json(const storage::words::WordsDoc& doc);

// `get_words`, `save_words`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::words
