// `add_review_vocabulary`: a term selected in the review panel joins the account's vocabulary.

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "base/ascii_case.h"
#include "base/event_names.h"
#include "commands/review.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/words.h"
#include "storage/words_rules.h"
#include "text/unicode.h"

namespace tarnwick::commands::review {

namespace {

constexpr const char* NOTHING_SELECTED = "Select a word or phrase first";
constexpr const char* TERM_TOO_LONG = "Select at most 100 characters";
constexpr const char* TERM_HAS_CONTROLS = "A vocabulary term cannot hold control characters";

// Letters and digits of any script, and the hyphen and apostrophe that belong to words such as
// "e-mail" and "don't".
bool belongs_to_term(UChar32 code_point) {
  return code_point == '-' || code_point == '\'' || text::unicode::is_letter_or_number(code_point);
}

// `selection` without the punctuation, symbols and spaces around the word or phrase.
std::string_view strip_term(std::string_view selection) {
  const auto length = static_cast<int32_t>(selection.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 code_point = 0;
    U8_NEXT(selection.data(), next, length, code_point);
    if (code_point >= 0 && belongs_to_term(code_point)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 code_point = 0;
    U8_PREV(selection.data(), begin, previous, code_point);
    if (code_point >= 0 && belongs_to_term(code_point)) break;
    end = previous;
  }
  return text::unicode::trim(selection.substr(begin, end - begin));
}

// Whether the transcript awaiting review was delivered under another account than the one whose
// data root is `data_root`: a word chosen from it is not this account's to keep.
bool opened_under_another_account(shell::App& app, const std::filesystem::path& data_root) {
  const auto state = app.try_state<tarnwick::dictation::AppState>();
  if (!state) return false;
  auto pending = state->pending_review.lock();
  return pending && **pending && (**pending)->data_root && *(**pending)->data_root != data_root;
}

}  // namespace

error::AppResult<bool> add_review_vocabulary(shell::App& app, std::string_view term) {
  const auto stripped = strip_term(term);
  if (stripped.empty()) return std::unexpected(error::AppError::invalid(NOTHING_SELECTED));
  if (const auto fault = storage::words::term_fault(stripped)) {
    return std::unexpected(error::AppError::invalid(
        *fault == storage::words::TermFault::TooLong ? TERM_TOO_LONG : TERM_HAS_CONTROLS));
  }
  const auto data_root = auth::session::active_data_root(app);
  if (opened_under_another_account(app, data_root)) {
    return std::unexpected(error::AppError::invalid(ANOTHER_ACCOUNT));
  }
  bool added = false;
  std::optional<std::string> refusal;
  // Read and write under the words lock, so a words save or a sync's pull landing meanwhile is
  // neither lost nor undone.
  auto saved =
      storage::words::update_account_words(data_root, [&](storage::words::WordsDoc& words) {
        if (std::ranges::any_of(words.vocabulary, [&](const std::string& known) {
              return equal_ignoring_ascii_case(known, stripped);
            })) {
          return false;
        }
        const auto count = words.vocabulary.size();
        refusal = storage::words::refuse_count(count + 1, count, storage::words::MAX_TERMS,
                                               "vocabulary terms");
        if (refusal) return false;
        words.vocabulary.emplace_back(stripped);
        // The next words sync uploads the change.
        words.dirty = true;
        added = true;
        return true;
      });
  if (!saved) return std::unexpected(error::AppError::storage(std::move(saved).error()));
  if (refusal) return std::unexpected(error::AppError::invalid(std::move(*refusal)));
  if (!added) return false;
  // The Words page reloads on the first, the pages that show the settings' vocabulary on the
  // second; a page left on an older copy would save it back over the new term.
  events::emit_logged(app, event_names::WORDS_UPDATED);
  events::emit_logged(app, event_names::SETTINGS_UPDATED);
  return true;
}

}  // namespace tarnwick::commands::review
