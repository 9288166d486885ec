#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/recorder/session_files.h"
#include "base/error.h"
#include "providers/context.h"
#include "providers/error.h"
#include "providers/options.h"
#include "providers/provider.h"
#include "storage/models.h"
#include "storage/settings_model.h"
#include "storage/words.h"
#include "text/paste.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::text_steps {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::services::dictation";

// The settings a dictation or text action was started with; copied whole.
using SettingsSnapshot = storage::models::StoredAppSettings;

// A section of a dictation after its clean-up: the text and the language to store with it.
struct CleanedSection {
  std::string text;
  std::optional<std::string> language;

  bool operator==(const CleanedSection&) const = default;
};

// A transcription with the providers that made it, so that its clean-up goes to the same session.
struct TranscribedAudio {
  providers::Transcript transcript;
  providers::ProviderBundle bundle;
};

// The text steps of one dictation, or of one text action on a stored transcript: transcribe,
// clean up and finish its text through the hosted text services. Bound to the account data root
// that was active when it was made: once another account is signed in, every request is refused
// without being sent. Made, used by one task and dropped; the creator holds a DictationScope
// meanwhile. The operations block (they send requests) and run on runtime workers, never on the
// main loop. They never move the dictation: its owner does that around them.
class TextSteps {
 public:
  // Reads the account's words document from `data_root`. Never fails.
  TextSteps(shell::App& app, std::shared_ptr<storage::db::Database> db, SettingsSnapshot settings,
            std::filesystem::path data_root);

  shell::App& app() const { return *app_; }
  const std::shared_ptr<storage::db::Database>& db() const { return db_; }
  const SettingsSnapshot& settings() const { return settings_; }
  const std::filesystem::path& data_root() const { return data_root_; }
  const storage::words::WordsDoc& words() const { return words_; }

  // Providers bound to the current session; refused with "Session expired. Please sign in again."
  // (kind Unauthorized) when the active data root is no longer this one's.
  [[nodiscard]] providers::ProviderResult<providers::ProviderBundle> provider_bundle() const;
  // The snapshot's output language, vocabulary and tone with `source_language`.
  providers::context::AiActionContext action_context(
      std::optional<std::string> source_language) const;

  // Forgets the rejected session and tells the account's state (the dictation then asks the user
  // to sign in before dictating).
  void invalidate_and_block_dictation() const;

  // Cleans one section with its spoken snippets protected by placeholders.
  [[nodiscard]] error::AppResult<CleanedSection> clean_streaming_section(
      std::string raw_text, std::optional<std::string> language, double duration_secs) const;
  // The final text of a streaming transcript from its sections, cleaning (one after the other)
  // those that have no cleaned text yet.
  [[nodiscard]] error::AppResult<std::string> assemble_streaming_cleanup(
      int64_t transcript_id) const;
  // Final text, statistics and audio retention of a transcript in status "cleaning"; any other
  // record comes back unchanged. A recording whose folder still holds a segment file the
  // transcript never got and a recovery takes up is not finished: it is held ("needs_attention",
  // recording kept, the files named in its error) for a retry. Files no recovery takes hold
  // nothing: the transcript completes, keeps its recording and names them in its error.
  [[nodiscard]] error::AppResult<storage::models::TranscriptRecord> finalize_streaming_transcript(
      storage::models::TranscriptRecord record) const;

  [[nodiscard]] error::AppResult<std::string> repolish_review_text(
      std::string text, storage::models::Tone tone,
      std::optional<std::string> source_language) const;
  [[nodiscard]] error::AppResult<providers::TranslationResult> translate_review_text(
      std::string text, std::string target_language,
      std::optional<std::string> source_language) const;

  // Transcribes a "failed" transcript again from its one stored audio file, cleans it up and
  // completes it (counted in the statistics); any other row comes back unchanged. A failed
  // session renewal or transcription is stored as the row's error and the row stays "failed".
  // Works on the row a page saw only (`row`): refused as seen_transcript refuses, and another
  // row that has its id meanwhile is never written.
  [[nodiscard]] error::AppResult<storage::models::TranscriptRecord> retry_transcript(
      const storage::models::TranscriptIdentity& row) const;
  // One transcription; after a 401 one forced renewal and one resend, so at most two requests.
  [[nodiscard]] providers::ProviderResult<TranscribedAudio> transcribe_with_auth_retry(
      const std::filesystem::path& audio_path,
      std::optional<providers::TranscriptionPartContext> part) const;
  // One clean-up through `bundle`, renewed and resent once after a 401. Never fails: a failed or
  // blank answer gives back `text` without a language.
  providers::CleanupResult clean_with_auth_retry(const providers::ProviderBundle& bundle,
                                                 std::string text,
                                                 const providers::CleanupOptions& options) const;
  // The AI clean-up of a recording stopped and saved without it ("stopped", "stopped_inactive"):
  // its sections are cleaned and joined into the final text. Any other row comes back unchanged.
  // Works on the row a page saw only, as retry_transcript does.
  [[nodiscard]] error::AppResult<storage::models::TranscriptRecord> clean_stopped_transcript(
      const storage::models::TranscriptIdentity& row) const;

 protected:
  // The row a page saw, as the history holds it now: "transcript not found" when no row has its
  // id, storage::models::NOT_IN_HISTORY when another dictation's row has it.
  [[nodiscard]] error::AppResult<storage::models::TranscriptRecord> seen_transcript(
      const storage::models::TranscriptIdentity& row) const;
  [[nodiscard]] error::AppResult<audio::recorder::UntranscribedAudio> untranscribed_audio(
      int64_t transcript_id, const std::filesystem::path& folder) const;
  [[nodiscard]] error::AppResult<storage::models::TranscriptRecord> hold_untranscribed_files(
      int64_t transcript_id, std::string_view session_id,
      const audio::recorder::UntranscribedAudio& audio) const;

  shell::App* app_;
  std::shared_ptr<storage::db::Database> db_;
  SettingsSnapshot settings_;
  std::filesystem::path data_root_;
  storage::words::WordsDoc words_;
};

// The result of one clean-up request that never has a blank text: the raw text (no language)
// replaces a failed or blank answer, with a warning.
providers::CleanupResult cleanup_result_or_fallback(
    const providers::ProviderResult<providers::CleanupResult>& result, std::string raw_text);

// The user's text for a failed paste: a clipboard error's own message, otherwise the display text.
error::AppError clipboard_app_error(const text::paste::PasteError& error);

}  // namespace tarnwick::text_steps
