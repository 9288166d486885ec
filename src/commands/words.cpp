#include "commands/words.h"

#include <algorithm>

#include "auth/session.h"
#include "base/event_names.h"
#include "base/json_tokens.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "services/words_sync.h"
#include "shell/app.h"
#include "shell/events.h"
#include "text/unicode.h"

namespace tarnwick::commands::words {

namespace {

using json_tokens::Field;
using json_tokens::Reader;
using storage::words::Snippet;
using storage::words::WordsDoc;
using ReadResult = std::expected<void, std::string>;

std::vector<std::string> normalise_vocabulary(const std::vector<std::string>& received) {
  std::vector<std::string> kept;
  for (const auto& entry : received) {
    const auto term = text::unicode::trim(entry);
    if (term.empty() || std::ranges::find(kept, term) != kept.end()) continue;
    kept.emplace_back(term);
  }
  return kept;
}

// A snippet needs words to say and something to insert; what passes is stored as sent.
std::vector<Snippet> usable_snippets(std::vector<Snippet> received) {
  std::erase_if(received, [](const Snippet& snippet) {
    return text::unicode::trim(snippet.trigger).empty() || snippet.expansion.empty();
  });
  return received;
}

std::string normalise_cue(std::string_view received) {
  const auto cue = text::unicode::trim(received);
  return cue.empty() ? std::string(storage::words::DEFAULT_CUE) : std::string(cue);
}

}  // namespace

std::expected<WordsInput, std::string> decode_token_argument(json_tokens::Tokens tokens,
                                                             std::type_identity<WordsInput>) {
  WordsInput input;
  auto read_vocabulary = [&input](Reader& reader) -> ReadResult {
    input.vocabulary = TRY(reader.read_string_list());
    return {};
  };
  auto read_snippets = [&input](Reader& reader) -> ReadResult {
    return reader.read_list([&input](Reader& inner) -> ReadResult {
      input.snippets.push_back(TRY(storage::words::read_snippet(inner)));
      return {};
    });
  };
  auto read_cue = [&input](Reader& reader) -> ReadResult {
    input.cue = TRY(reader.read_string());
    return {};
  };
  const Field fields[] = {{"vocabulary", {}, true, read_vocabulary},
                          {"snippets", {}, true, read_snippets},
                          {"cue", {}, true, read_cue}};
  TRY_VOID(json_tokens::read_all(std::move(tokens), [&](Reader& reader) {
    return read_struct(reader, "struct WordsInput", fields);
  }));
  return input;
}

WordsDoc get_words(shell::App& app) {
  const auto root = auth::session::active_data_root(app);
  // Without an app data directory there is no account folder to read.
  auto doc = root.empty() ? WordsDoc{} : storage::words::load_account_words(root);
  services::words_sync::spawn_words_sync(app);
  return doc;
}

error::AppResult<WordsDoc> save_words(shell::App& app, WordsInput input) {
  const auto root = auth::session::active_data_root(app);
  if (root.empty()) return std::unexpected(error::AppError::storage("app data dir unavailable"));
  // Read, edit and write under the words lock, so a sync's write-back cannot slip in between.
  auto saved = storage::words::update_account_words(root, [&input](WordsDoc& doc) {
    doc.vocabulary = normalise_vocabulary(input.vocabulary);
    doc.snippets = usable_snippets(std::move(input.snippets));
    doc.cue = normalise_cue(input.cue);
    doc.dirty = true;
    return true;
  });
  if (!saved) return std::unexpected(error::AppError::storage(std::move(saved).error()));
  events::emit_logged(app, event_names::SETTINGS_UPDATED);
  services::words_sync::spawn_words_sync(app);
  return std::move(*saved);
}

// Both run on the main thread, one call at a time: saves are then written in the order the pages
// sent them, and a read never answers a document older than a save sent before it.
void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::GET_WORDS, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return storage::words::to_json(get_words(call.app()));
            });
  table.add(bindings::command_names::SAVE_WORDS, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              auto input = TRY(call.arg<WordsInput>("words"));
              auto saved = TRY(save_words(call.app(), std::move(input)));
              return storage::words::to_json(saved);
            });
}

}  // namespace tarnwick::commands::words
