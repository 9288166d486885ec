// An unencrypted handle, for benchmarks that compare the engine's cost with and without the
// encryption. The program itself never opens one.

#include "base/try.h"
#include "storage/db.h"
#include "storage/history_connection.h"

namespace tarnwick::storage::db {

DbResult<std::shared_ptr<Database>> Database::open_unencrypted_for_testing(
    const std::filesystem::path& path) {
  std::shared_ptr<Database> database(new Database(nullptr, {}));
  auto connection = TRY(sqlite::open(path));
  TRY_VOID(history_connection::configure(connection.get()));
  database->hear_waits(connection);
  {
    auto guard = database->connection_.lock();
    **guard = std::move(connection);
  }
  TRY_VOID(database->init_schema());
  return database;
}

}  // namespace tarnwick::storage::db
