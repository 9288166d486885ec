#include "storage/referenced_audio.h"

#include <memory>

#include "shell/app.h"
#include "storage/db.h"
#include "storage/db_recovery.h"

namespace tarnwick::storage::referenced_audio {

void remember_at_startup(shell::App& app, db::Database& database) {
  auto references = std::make_shared<StartupAudioReferences>();
  // The fresh database references nothing, yet the recordings of the one set aside are still
  // theirs: they must not look unreferenced.
  if (auto quarantined = app.try_state<db_recovery::QuarantinedHistory>()) {
    references->paths =
        std::unexpected("the history database was set aside as " + quarantined->kept_at.string());
  } else if (auto listed = database.list_referenced_audio_paths()) {
    references->paths = std::move(*listed);
  } else {
    references->paths = std::unexpected(listed.error().display());
  }
  app.manage(std::move(references));
}

}  // namespace tarnwick::storage::referenced_audio
