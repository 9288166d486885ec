/*
 * Checks that a database keyed through db_encryption is encrypted on disk, that the same key reads
 * its row back, that a connection opened without the key cannot read it, and that the SQLCipher
 * build reports the expected version.
 */
#include <gtest/gtest.h>

#include "storage/db_encryption.h"
#include "storage/sqlite.h"
#include "support/db_files.h"
#include "support/temp_dir.h"

namespace tarnwick::storage {
namespace {

using testing::file_head;
using testing::query_int;

constexpr std::string_view KEY = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(SqlCipher, KeyedDatabaseIsEncryptedOnDiskAndReportsItsVersion) {
  testing::TempDir dir;
  const auto path = dir / "keyed.db";
  {
    // The inner scope closes this connection before the file's first bytes are read below.
    auto connection = sqlite::open(path).value();
    ASSERT_TRUE(db_encryption::set_key(connection.get(), KEY).has_value());
    auto version = sqlite::Statement::prepare(connection.get(), "PRAGMA cipher_version").value();
    EXPECT_EQ(version.one<std::string>([](const sqlite::Statement& row) { return row.text_at(0); })
                  .value(),
              "4.5.5 community");
    ASSERT_TRUE(
        sqlite::execute_batch(connection.get(), "CREATE TABLE t (x); INSERT INTO t VALUES (42);"));
  }

  // A plain SQLite file starts with these 16 bytes, trailing NUL included; the keyed file must
  // not.
  EXPECT_NE(file_head(path), std::string("SQLite format 3\0", 16));

  auto keyed = sqlite::open(path).value();
  ASSERT_TRUE(db_encryption::set_key(keyed.get(), KEY).has_value());
  EXPECT_EQ(query_int(keyed.get(), "SELECT x FROM t"), 42);

  auto unkeyed = sqlite::open(path).value();
  EXPECT_FALSE(db_encryption::can_read(unkeyed.get()));
}

}  // namespace
}  // namespace tarnwick::storage
