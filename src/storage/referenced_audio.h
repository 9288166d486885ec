#pragma once

#include <expected>
#include <string>
#include <vector>

namespace tarnwick::shell {
class App;
}
namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::storage::referenced_audio {

// The audio paths (relative to the data root) that history rows referenced when the app started,
// registered with the app for the deferred sweep of unreferenced recordings. When the listing
// failed this holds the failure instead of an empty list: the sweep must then delete nothing
// (it skips with a warning), since every recording would look unreferenced. So it does when the
// history was set aside at this start-up.
struct StartupAudioReferences {
  std::expected<std::vector<std::string>, std::string> paths;
};

// Lists the referenced paths of `database` and registers the outcome with `app`. Logs nothing.
void remember_at_startup(shell::App& app, db::Database& database);

}  // namespace tarnwick::storage::referenced_audio
