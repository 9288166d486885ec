/*
 * Registers four text commands that wait their turn in the account service line. Two change the
 * tone of, or translate, a pending review transcript and store the result; the other two are
 * onboarding demos that work on text from the page and store nothing. Each builds a TextAction,
 * which opens an account scope and a dictation service on freshly loaded settings and data root.
 * The review path checks the pending review first, then the stored row, and only then spends a
 * service call, saving the new text by id before answering.
 */
#include "commands/ai_actions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "auth/session.h"
#include "base/error.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/review.h"
#include "dictation/app_state.h"
#include "dictation/service.h"
#include "shell/app.h"
#include "storage/db.h"
#include "storage/settings.h"
#include "storage/settings_model_reader.h"
#include "text/unicode.h"

namespace tarnwick::commands::ai_actions {

namespace {

using bindings::Call;
using bindings::CommandOutcome;
using dictation::DictationService;
using storage::models::Tone;
using tarnwick::dictation::AppState;

constexpr const char* TRANSCRIPT_NOT_FOUND = "Transcript not found";

// One text action's dictation service on a snapshot of the settings and the account's words,
// with the account scope it runs under: an account switch asked for meanwhile waits until the
// action ends. The service is dropped before the scope, whose end may apply that switch.
class TextAction {
 public:
  // Delegates so that load_settings and active_data_root are evaluated before the private
  // constructor opens scope_.
  explicit TextAction(shell::App& app)
      : TextAction(app, storage::settings::load_settings(app),
                   auth::session::active_data_root(app)) {}

  const DictationService& service() const { return service_; }

 private:
  TextAction(shell::App& app, dictation::SettingsSnapshot settings, std::filesystem::path data_root)
      : scope_(app), service_(app, scope_.history(), std::move(settings), std::move(data_root)) {}

  // Declared before service_ so that it is built first: service_ is constructed from
  // scope_.history(), which would otherwise be read from a scope not yet built.
  auth::DictationScope scope_;
  DictationService service_;
};

// Polishes the stored final_text of the reviewed row, not text from the page. The identity from
// ensure_pending_review, not the bare id, selects the row, and the result is saved under id.
error::AppResult<storage::models::TranscriptRecord> repolish_review_transcript(shell::App& app,
                                                                               AppState& state,
                                                                               int64_t id,
                                                                               Tone tone) {
  auto identity = review::ensure_pending_review(state, id);
  if (!identity) return std::unexpected(std::move(identity).error());
  // Only the reviewed dictation's own row: another with its id (a history started since) is
  // neither sent nor changed.
  auto history = TRY(dictation::account_history(state));
  auto record = history->find_transcript(*identity);
  // A database failure keeps its database error, while a missing row answers TRANSCRIPT_NOT_FOUND
  // as an invalid request.
  if (!record) return std::unexpected(error::AppError::from_db(record.error()));
  if (!*record) return std::unexpected(error::AppError::invalid(TRANSCRIPT_NOT_FOUND));
  // The scope lasts until the result is stored: an account switch must not come in between.
  TextAction action(app);
  // The output language in this action's own settings and the row's recorded language pick the
  // language through effective_review_language.
  auto language = review::effective_review_language(action.service().settings().output_language,
                                                    (*record)->language);
  auto polished =
      action.service().repolish_review_text((*record)->final_text, tone, std::move(language));
  if (!polished) return std::unexpected(polished.error());
  return review::save_review_text(app, state, id, *polished);
}

// Translates the text the page sends, not the stored row, and returns the whole service result,
// including any source language it reports, after storing only its text.
error::AppResult<providers::TranslationResult> translate_review_transcript(
    shell::App& app, AppState& state, int64_t id, const std::string& text,
    std::optional<std::string> source_language, std::string target_language) {
  if (auto pending = review::ensure_pending_review(state, id); !pending) {
    return std::unexpected(std::move(pending).error());
  }
  // Whitespace-only text, such as "  ", trims to empty and is refused with EMPTY_TEXT before the
  // row check and before any service call.
  if (text::unicode::trim(text).empty())
    return std::unexpected(error::AppError::invalid(review::EMPTY_TEXT));
  // A translation that could not be stored is not asked for.
  if (auto row = review::pending_transcript(state, id); !row) {
    return std::unexpected(std::move(row).error());
  }
  TextAction action(app);
  // The service takes the target language before the source, the reverse of this function's
  // parameters.
  auto translated = action.service().translate_review_text(text, std::move(target_language),
                                                           std::move(source_language));
  if (!translated) return std::unexpected(translated.error());
  // The text is saved before the answer goes out: if saving fails, the page gets that error, not
  // the translation already made.
  if (auto saved = review::save_review_text(app, state, id, translated->text); !saved) {
    return std::unexpected(std::move(saved).error());
  }
  return std::move(*translated);
}

}  // namespace

// ordered_json keeps "text" before "sourceLanguage", and a missing source language becomes an
// explicit null rather than an absent key.
nlohmann::ordered_json to_json(const providers::TranslationResult& result) {
  return {
      {"text", result.text},
      {"sourceLanguage", result.source_language ? nlohmann::ordered_json(*result.source_language)
                                                : nlohmann::ordered_json(nullptr)}};
}

// In every command the arguments are decoded in order and the first failure is the answer, so a
// bad id is reported before a bad tone, and both before a missing AppState.
void register_commands(bindings::CommandTable& table) {
  using bindings::Execution;

  table.add(bindings::command_names::REPOLISH_REVIEW_TRANSCRIPT, Execution::AccountServiceLine,
            [](Call& call) -> CommandOutcome {
              // The id is decoded as int32_t and widened to the int64_t that the review helpers
              // take.
              auto id = call.arg<int32_t>("id");
              if (!id) return std::unexpected(id.error());
              auto tone = call.arg<Tone>("tone");
              if (!tone) return std::unexpected(tone.error());
              auto state = call.state<dictation::AppState>();
              if (!state) return std::unexpected(state.error());
              auto updated = repolish_review_transcript(call.app(), *state, *id, *tone);
              if (!updated) return std::unexpected(updated.error());
              return storage::models::to_json(*updated);
            });
  table.add(bindings::command_names::TRANSLATE_REVIEW_TRANSCRIPT, Execution::AccountServiceLine,
            [](Call& call) -> CommandOutcome {
              auto id = call.arg<int32_t>("id");
              if (!id) return std::unexpected(id.error());
              auto text = call.arg<std::string>("text");
              if (!text) return std::unexpected(text.error());
              auto source_language = call.arg<std::optional<std::string>>("sourceLanguage");
              if (!source_language) return std::unexpected(source_language.error());
              auto target_language = call.arg<std::string>("targetLanguage");
              if (!target_language) return std::unexpected(target_language.error());
              auto state = call.state<dictation::AppState>();
              if (!state) return std::unexpected(state.error());
              auto translated = translate_review_transcript(call.app(), *state, *id, *text,
                                                            std::move(*source_language),
                                                            std::move(*target_language));
              if (!translated) return std::unexpected(translated.error());
              return to_json(*translated);
            });
  // Needs no AppState and no review row: the page's text is polished with no language given, and
  // the answer is the polished text itself.
  table.add(bindings::command_names::ONBOARDING_REPOLISH_DEMO, Execution::AccountServiceLine,
            [](Call& call) -> CommandOutcome {
              auto text = call.arg<std::string>("text");
              if (!text) return std::unexpected(text.error());
              auto tone = call.arg<Tone>("tone");
              if (!tone) return std::unexpected(tone.error());
              TextAction action(call.app());
              auto polished =
                  action.service().repolish_review_text(std::move(*text), *tone, std::nullopt);
              if (!polished) return std::unexpected(polished.error());
              return *polished;
            });
  // No source language is given to the service, and the answer has the same shape as
  // translate_review_transcript's.
  table.add(bindings::command_names::ONBOARDING_TRANSLATE_DEMO, Execution::AccountServiceLine,
            [](Call& call) -> CommandOutcome {
              auto text = call.arg<std::string>("text");
              if (!text) return std::unexpected(text.error());
              auto target_language = call.arg<std::string>("targetLanguage");
              if (!target_language) return std::unexpected(target_language.error());
              TextAction action(call.app());
              auto translated = action.service().translate_review_text(
                  std::move(*text), std::move(*target_language), std::nullopt);
              if (!translated) return std::unexpected(translated.error());
              return to_json(*translated);
            });
}

}  // namespace tarnwick::commands::ai_actions
