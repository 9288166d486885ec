#pragma once

#include <expected>
#include <nlohmann/json.hpp>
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

// The Words page's edit, as `save_words` receives it: all three keys required.
struct WordsInput {
  std::vector<std::string> vocabulary;
  std::vector<storage::words::Snippet> snippets;
  std::string cue;
};

// Strict, on the argument as the page wrote it: a missing key, a key given twice, a wrong type or
// a snippet lacking one of its four keys is refused.
std::expected<WordsInput, std::string> decode_token_argument(json_tokens::Tokens tokens,
                                                             std::type_identity<WordsInput>);

// The active account's words document; starts a words sync in the background. Never fails.
storage::words::WordsDoc get_words(shell::App& app);

// Replaces the document's vocabulary, snippets and cue with the normalised `input`, keeps its
// "syncedAt", marks it dirty and writes it; then broadcasts "settings:updated" and starts a words
// sync. Fails with the file error's text, and then announces and starts nothing.
error::AppResult<storage::words::WordsDoc> save_words(shell::App& app, WordsInput input);

// `get_words`, `save_words`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::words
