/*
 * A gtest fixture over a real keyed database file. The Database under test reads a manual clock
 * that the fixture moves, and helpers build transcripts part by part through the Database's own
 * methods. Query helpers read the file over separate keyed connections to check what was stored.
 * Members are built in declaration order, so files_ exists before database_ opens it, and the
 * constructor body hands the clock over once both exist.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "storage/db.h"
#include "storage/sqlite.h"
#include "support/db_files.h"
#include "support/scoped_time_zone.h"

namespace tarnwick::testing {

// A history database on a real SQLCipher file whose clock the test moves, with raw reads of the
// rows beside the handle under test. Time starts at 2023-11-14 22:13:20 UTC in UTC.
class HistoryTest : public ::testing::Test {
 protected:
  static constexpr int64_t START = 1'700'000'000;

  HistoryTest() { database_->set_clock(clock_); }

  // Advances by the difference from the current time: from START, set_now(START + 60) moves 60
  // seconds, and an earlier time gives a negative advance.
  void set_now(int64_t unix_seconds) {
    const auto now = clock_->unix_seconds();
    clock_->advance(std::chrono::seconds(unix_seconds - now));
  }
  int64_t now() const { return clock_->unix_seconds(); }

  // A streaming transcript with parts in the given states: "complete:<text>[:<lang>]",
  // "skipped", "transcribing", "failed", "recorded"; a null entry leaves that sequence out.
  int64_t streaming_with_parts(std::initializer_list<const char*> parts,
                               std::string_view session = "session-1") {
    const int64_t id = database_->create_streaming_transcript(session).value().id;
    int32_t sequence = 0;
    for (const char* part : parts) {
      if (part != nullptr) set_part(id, sequence, part);
      // The sequence counts every entry, null or not: {"skipped", nullptr, "failed"} makes parts 0
      // and 2.
      ++sequence;
    }
    return id;
  }

  void add_part(int64_t id, int32_t sequence, double seconds = 10) {
    // ASSERT_TRUE in a helper only returns from the helper; the calling test carries on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(database_
                    ->add_transcript_part(id, sequence, "seg-" + std::to_string(sequence) + ".wav",
                                          seconds, "ab12", "detected")
                    .has_value());
  }

  void set_part(int64_t id, int32_t sequence, std::string_view state) {
    // Every state starts from an added part; "recorded", and any name no branch below matches,
    // stays just that.
    add_part(id, sequence);
    // The text ends at the first colon after the prefix: "complete:hello:en" gives "hello" and
    // "en", "complete:hello" leaves the language empty, and "complete:a:b:c" gives "a" and "b:c".
    if (state.starts_with("complete:")) {
      std::string rest(state.substr(9));
      std::optional<std::string> language;
      if (auto colon = rest.find(':'); colon != std::string::npos) {
        language = rest.substr(colon + 1);
        rest.resize(colon);
      }
      ASSERT_TRUE(database_->complete_transcript_part(id, sequence, rest, language).has_value());
    } else if (state == "skipped") {
      ASSERT_TRUE(database_->skip_silent_transcript_part(id, sequence).has_value());
    } else if (state == "transcribing") {
      ASSERT_TRUE(database_->mark_transcript_part_processing(id, sequence).has_value());
    } else if (state == "failed") {
      ASSERT_TRUE(database_->fail_transcript_part(id, sequence, "upload failed").has_value());
    }
  }

  // A finished, counted dictation in `language` with `words` words of `seconds`.
  int64_t dictation(std::optional<std::string> language, int words = 1, double seconds = 10) {
    const int64_t id = database_->create_streaming_transcript("s").value().id;
    add_part(id, 0, seconds);
    std::string text;
    // Words are joined by single spaces: 3 gives "w w w", and 0 gives empty text.
    for (int i = 0; i < words; ++i) text += (i ? " w" : "w");
    EXPECT_TRUE(database_->complete_transcript_part(id, 0, text, language).has_value());
    EXPECT_TRUE(database_
                    ->finalize_streaming_transcript_text(id, text, storage::db::Translated::No,
                                                         std::nullopt, std::nullopt)
                    .has_value());
    return id;
  }

  storage::models::TranscriptRecord record(int64_t id) {
    return database_->get_transcript(id).value().value();
  }

  int64_t query_int(std::string_view sql) {
    // A fresh keyed connection for each query, separate from database_.
    auto connection = files_.connect_keyed();
    return testing::query_int(connection.get(), sql);
  }
  double query_real(std::string_view sql) {
    auto connection = files_.connect_keyed();
    auto statement = storage::sqlite::Statement::prepare(connection.get(), sql).value();
    return statement.one<double>([](const auto& row) { return row.double_at(0); }).value();
  }
  // The first column of the first row as text; "<none>" without a row, "<null>" for NULL.
  std::string query_text(std::string_view sql) {
    auto connection = files_.connect_keyed();
    auto statement = storage::sqlite::Statement::prepare(connection.get(), sql).value();
    auto row = statement
                   .first<std::optional<std::string>>(
                       [](const auto& row) { return row.optional_text_at(0); })
                   .value();
    // An absent row and a NULL column are told apart: the outer optional is the row, the inner one
    // the value.
    if (!row) return "<none>";
    return row->value_or("<null>");
  }

  DbFiles files_;
  std::shared_ptr<runtime::ManualClock> clock_ = std::make_shared<runtime::ManualClock>(
      std::chrono::system_clock::time_point(std::chrono::seconds(START)));
  std::shared_ptr<storage::db::Database> database_ = files_.open();
  ScopedTimeZone utc_{"UTC"};
};

}  // namespace tarnwick::testing
