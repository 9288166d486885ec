#include "storage/referenced_audio.h"

#include <memory>

#include "shell/app.h"
#include "storage/db.h"

namespace tarnwick::storage::referenced_audio {

void remember_at_startup(shell::App& app, db::Database& database) {
  auto references = std::make_shared<StartupAudioReferences>();
  if (auto listed = database.list_referenced_audio_paths()) {
    references->paths = std::move(*listed);
  } else {
    references->paths = std::unexpected(listed.error().display());
  }
  app.manage(std::move(references));
}

}  // namespace tarnwick::storage::referenced_audio
