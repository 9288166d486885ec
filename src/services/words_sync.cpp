#include "services/words_sync.h"

#include "auth/account_state.h"
#include "auth/api/token_renewal.h"
#include "auth/api/words_transfer.h"
#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "base/try.h"
#include "providers/resolution.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/words.h"
#include "text/unicode.h"

namespace tarnwick::services::words_sync {

namespace {

using error::AppError;
using storage::words::Replacement;
using storage::words::WordsDoc;

auth::api::WordsUpload upload_of(const WordsDoc& doc) {
  auth::api::WordsUpload upload{.vocabulary = doc.vocabulary, .cue = doc.cue};
  for (const auto& snippet : doc.snippets)
    upload.snippets.push_back(nlohmann::json(storage::words::to_json(snippet)));
  return upload;
}

WordsDoc document_of(const auth::api::RemoteWords& remote) {
  WordsDoc doc;
  doc.vocabulary = remote.vocabulary;
  for (const auto& snippet : remote.snippets) {
    doc.snippets.push_back(storage::words::snippet_from_json(snippet));
  }
  // A blank cue would make every snippet unreachable; a real one is kept exactly as sent.
  if (!text::unicode::trim(remote.cue).empty()) doc.cue = remote.cue;
  doc.synced_at = remote.updated_at;
  doc.dirty = false;
  return doc;
}

// Writes `replacement` unless a save landed after `loaded` was read: that save is newer, keeps its
// `dirty` flag and is pushed by the sync it started.
error::AppResult<Replacement> write_back(const std::filesystem::path& root, const WordsDoc& loaded,
                                         const WordsDoc& replacement) {
  auto written = storage::words::replace_account_words_if_unchanged(root, loaded, replacement);
  if (!written) return std::unexpected(AppError::sync(std::move(written).error()));
  if (*written == Replacement::LeftAlone) {
    log::info(LOG_TARGET, "words changed locally during the sync; the newer copy is kept");
  }
  return *written;
}

error::AppResult<void> push(shell::App& app, const std::filesystem::path& root,
                            const providers::HostedSession& session, const WordsDoc& loaded) {
  const auto updated_at =
      TRY(auth::api::push_words(*app.state<auth::AccountState>().api_client, *session.api_base,
                                *session.access_token, upload_of(loaded)));
  auto pushed = loaded;
  pushed.synced_at = updated_at;
  pushed.dirty = false;
  TRY(write_back(root, loaded, pushed));
  return {};
}

error::AppResult<void> pull(shell::App& app, const std::filesystem::path& root,
                            const providers::HostedSession& session, const WordsDoc& loaded) {
  const auto remote = TRY(auth::api::pull_words(*app.state<auth::AccountState>().api_client,
                                                *session.api_base, *session.access_token));
  if (remote.updated_at <= loaded.synced_at) return {};
  if (TRY(write_back(root, loaded, document_of(remote))) == Replacement::Written) {
    events::emit_logged(app, event_names::WORDS_UPDATED);
    events::emit_logged(app, event_names::SETTINGS_UPDATED);
  }
  return {};
}

}  // namespace

void spawn_words_sync(shell::App& app) {
  (void)app.runtime().spawn([&app] { sync_words(app); });
}

void sync_words(shell::App& app) {
  if (auto synced = sync_words_inner(app); !synced) {
    log::warn(LOG_TARGET, "words sync failed: {}", synced.error().display());
  }
}

error::AppResult<void> sync_words_inner(shell::App& app) {
  // Signed out, or a session that cannot be renewed: nothing to reconcile and nothing to report.
  if (!auth::api::ensure_fresh_tokens(app)) return {};
  const auto session = providers::resolve_hosted_session(app);
  if (!session) return {};
  const auto root = auth::session::active_data_root(app);
  if (root.empty()) return {};
  // A words file that cannot be read is neither pushed nor replaced: its words may be fine.
  auto read = storage::words::read_account_words(root);
  if (!read) return std::unexpected(AppError::sync(std::move(read).error()));
  const auto& loaded = *read;
  return loaded.dirty ? push(app, root, *session, loaded) : pull(app, root, *session, loaded);
}

}  // namespace tarnwick::services::words_sync
