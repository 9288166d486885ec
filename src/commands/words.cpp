#include "commands/words.h"

#include <algorithm>
#include <unordered_set>

#include "auth/session.h"
#include "base/event_names.h"
#include "base/json_tokens.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "services/words_sync.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/words_rules.h"
#include "text/unicode.h"

namespace tarnwick::commands::words {

namespace {

using json_tokens::Field;
using json_tokens::Reader;
using storage::words::Snippet;
using storage::words::WordsDoc;
using ReadResult = std::expected<void, std::string>;

// What the page typed is tidied; what it sent back as the document holds it (words that came from
// the account service or an older version as they are) stays exactly so, since the page sends the
// whole document and a save must change only what the user changed.

std::vector<std::string> normalise_vocabulary(const std::vector<std::string>& received,
                                              const std::vector<std::string>& held) {
  const std::unordered_set<std::string_view> known(held.begin(), held.end());
  std::vector<std::string> kept;
  // Views into `received`, which outlives the set.
  std::unordered_set<std::string_view> seen;
  for (const auto& entry : received) {
    const bool held_as_is = known.contains(entry);
    const auto term = held_as_is ? std::string_view(entry) : text::unicode::trim(entry);
    if ((term.empty() && !held_as_is) || !seen.insert(term).second) continue;
    kept.emplace_back(term);
  }
  return kept;
}

// A snippet needs words to say and something to insert; what passes is stored as sent.
std::vector<Snippet> usable_snippets(std::vector<Snippet> received,
                                     const std::vector<Snippet>& held) {
  std::erase_if(received, [&held](const Snippet& snippet) {
    return (text::unicode::trim(snippet.trigger).empty() || snippet.expansion.empty()) &&
           std::ranges::find(held, snippet) == held.end();
  });
  return received;
}

std::string normalise_cue(std::string_view received, std::string_view held) {
  if (received == held) return std::string(held);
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
  auto read_revision = [&input](Reader& reader) -> ReadResult {
    if (reader.next_is_null()) return std::unexpected(std::string(storage::words::NO_REVISION));
    input.revision = TRY(reader.read_string());
    return {};
  };
  const Field fields[] = {{"vocabulary", {}, true, read_vocabulary},
                          {"snippets", {}, true, read_snippets},
                          {"cue", {}, true, read_cue},
                          {"revision", {}, false, read_revision}};
  TRY_VOID(json_tokens::read_all(std::move(tokens), [&](Reader& reader) {
    return read_struct(reader, "struct WordsInput", fields);
  }));
  // A save that names no revision would go over whatever landed since its copy was read.
  if (input.revision.empty()) return std::unexpected(std::string(storage::words::NO_REVISION));
  return input;
}

nlohmann::ordered_json to_page_json(const WordsDoc& doc) {
  auto out = storage::words::to_json(doc);
  out["revision"] = storage::words::revision_of(doc);
  return out;
}

error::AppResult<WordsDoc> get_words(shell::App& app) {
  const auto root = auth::session::active_data_root(app);
  // Without an app data directory there is no account folder to read.
  auto doc = root.empty() ? WordsDoc{} : storage::words::read_account_words(root);
  if (!doc) return std::unexpected(error::AppError::storage(std::move(doc).error()));
  services::words_sync::spawn_words_sync(app);
  return std::move(*doc);
}

error::AppResult<WordsDoc> save_words(shell::App& app, WordsInput input) {
  const auto root = auth::session::active_data_root(app);
  if (root.empty()) return std::unexpected(error::AppError::storage("app data dir unavailable"));
  std::optional<std::string> refusal;
  // Check, edit and write under the words lock, so nothing lands between the revision the page
  // read and this save.
  auto saved = storage::words::update_account_words(root, [&](WordsDoc& doc) {
    if (input.revision != storage::words::revision_of(doc)) {
      refusal = storage::words::STALE_WORDS;
      return false;
    }
    auto vocabulary = normalise_vocabulary(input.vocabulary, doc.vocabulary);
    auto snippets = usable_snippets(std::move(input.snippets), doc.snippets);
    auto cue = normalise_cue(input.cue, doc.cue);
    refusal = storage::words::refuse_new_terms(vocabulary, doc.vocabulary);
    if (!refusal) refusal = storage::words::refuse_new_snippets(snippets, doc.snippets);
    if (!refusal && cue != doc.cue) refusal = storage::words::refuse_cue(cue);
    if (refusal) return false;
    doc.vocabulary = std::move(vocabulary);
    doc.snippets = std::move(snippets);
    doc.cue = std::move(cue);
    doc.dirty = true;
    return true;
  });
  if (!saved) return std::unexpected(error::AppError::storage(std::move(saved).error()));
  if (refusal) return std::unexpected(error::AppError::invalid(std::move(*refusal)));
  events::emit_logged(app, event_names::SETTINGS_UPDATED);
  services::words_sync::spawn_words_sync(app);
  return std::move(*saved);
}

// Both run on the main thread, one call at a time: saves are then written in the order the pages
// sent them, and a read never answers a document older than a save sent before it.
void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::GET_WORDS, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return to_page_json(TRY(get_words(call.app())));
            });
  table.add(bindings::command_names::SAVE_WORDS, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              auto input = TRY(call.arg<WordsInput>("words"));
              auto saved = TRY(save_words(call.app(), std::move(input)));
              return to_page_json(saved);
            });
}

}  // namespace tarnwick::commands::words
