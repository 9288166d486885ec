#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/clock.h"
#include "runtime/poisoning_mutex.h"
#include "storage/calendar.h"
#include "storage/connection_turns.h"
#include "storage/db_failure.h"
#include "storage/models.h"
#include "storage/sqlite.h"
#include "storage/stats_models.h"
#include "storage/transcript_parts.h"

namespace tarnwick::platform {
class Keychain;
}

namespace tarnwick::storage::db {

// The history database's error. Users see `display()`.
class DbError {
 public:
  enum class Kind { Sqlite, Poisoned, InvalidDate, Encryption };

  // Any failure of the engine or the driver. Implicit, so driver results propagate with TRY.
  DbError(sqlite::SqliteError cause) : kind_(Kind::Sqlite), cause_(std::move(cause)) {}  // NOLINT
  static DbError poisoned() { return DbError(Kind::Poisoned, {}); }
  static DbError invalid_date(std::string text) {
    return DbError(Kind::InvalidDate, std::move(text));
  }
  // Any failure while opening a connection: folder, file, key, conversion; `file` is what the
  // open found it says of the file.
  static DbError encryption(std::string text, db_failure::Kind file = db_failure::Kind::Other) {
    DbError error(Kind::Encryption, std::move(text));
    error.file_failure_ = file;
    return error;
  }
  // An Encryption failure where the keychain could not give the key: the file was not looked at.
  static DbError keychain(std::string text);

  Kind kind() const { return kind_; }
  bool is_keychain_failure() const { return keychain_failure_; }
  // What the failure says of the history's file: a Sqlite failure by the engine's code, an
  // Encryption failure as its open judged it, the others nothing (Other).
  db_failure::Kind file_failure() const;
  // The file is damaged: malformed, cut short, not a database, or not under its key. Only this
  // lets the program set a history aside.
  bool is_damage() const { return file_failure() == db_failure::Kind::Damage; }
  // Another connection (another program's, as a rule) holds the file's lock past the engine's
  // busy wait: the history is only in use, and the same work succeeds once it is free. Shown as
  // IN_USE_ERROR rather than the engine's words.
  bool is_in_use() const;
  // The file could not be reached now (locked or busy elsewhere, refused, an I/O error): it is
  // whole as far as anyone knows, and may open later.
  bool is_passing() const { return file_failure() == db_failure::Kind::Passing; }
  // The driver error behind a Sqlite failure; null for the other kinds.
  const sqlite::SqliteError* cause() const { return cause_ ? &*cause_ : nullptr; }

  std::string display() const;
  // The variant's name and, for those that carry one, the carried value in parentheses.
  std::string debug() const;

 private:
  DbError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  std::optional<sqlite::SqliteError> cause_;
  bool keychain_failure_ = false;
  db_failure::Kind file_failure_ = db_failure::Kind::Other;  // Encryption only
};

template <typename T>
using DbResult = std::expected<T, DbError>;

// Whether a dictation's text was translated, for its statistics.
enum class Translated { No, Yes };

// Corrections and removed filler words between a raw transcription and its final text: raw
// words (compared without edge punctuation and case) that the final text does not account for,
// and those of them that are filler words.
struct Fixes {
  int64_t fixes = 0;
  int64_t fillers = 0;

  bool operator==(const Fixes&) const = default;
};
Fixes count_fixes(std::string_view raw_text, std::string_view final_text);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::db";
// The number of newest transcripts whose recordings the audio trim keeps.
inline constexpr int64_t KEPT_RECORDINGS = 20;
// What the user reads of an operation that failed because another program held the history.
inline constexpr std::string_view IN_USE_ERROR =
    "Your transcript history is in use by another program or cannot be read right now; try "
    "again once it is free.";
inline constexpr std::string_view INACTIVITY_STOP_ERROR =
    "Stopped after 10 minutes without detected speech";
inline constexpr std::string_view INTERRUPTED_ERROR =
    "Transcription was interrupted and will resume automatically.";
// How long one try of an operation that waits for a history in use (Database::wait_while_in_use)
// waits on the file before it lets go of the connection until its next try: other work, and the
// main thread above all, is never held up for longer by a wait on another program.
inline constexpr std::chrono::milliseconds TRY_BUSY_TIMEOUT{250};

// The one handle on the history database of the current data root: one SQLCipher connection
// behind one lock. Every operation holds the lock for its whole run, so operations from any
// thread are serialised and the connection (opened without the engine's own mutex) is never
// used concurrently. Each operation is one transaction: it is stored whole or, when it meets the
// history in use, not at all. An operation that ends by an exception marks the lock poisoned for
// good: every later operation, `reopen` included, then fails with Poisoned. Shared by reference
// count; the connection closes with the last owner.
class Database {
 public:
  // Opens `path` (key from `keychain`, creating the file, converting a plaintext one), registers
  // `unicode_lower` and creates or upgrades the schema. Never gives a half-opened handle. Each
  // statement's wait on a file locked elsewhere, this open's and every later operation's, ends
  // early once `stop` is requested.
  [[nodiscard]] static DbResult<std::shared_ptr<Database>> open(
      const std::filesystem::path& path, std::shared_ptr<platform::Keychain> keychain,
      std::stop_token stop = {});

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Re-points this handle at the database at `path` (an account switch). When the new file
  // cannot be opened the current connection stays in use; once swapped in, the new connection is
  // upgraded before anyone else can use it, and an upgrade failure is returned with the new
  // connection in place. No quarantine here.
  [[nodiscard]] DbResult<void> reopen(const std::filesystem::path& path);

  // Creates missing tables, indexes and columns. Idempotent.
  [[nodiscard]] DbResult<void> init_schema();

  // ---- transcript reads; listings are newest first (timestamp, then id, descending)
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> get_transcript(int64_t id);
  // The row of `identity.id` while it is that dictation's (of the same recording session); none
  // when the history holds no such row, whatever row has that id.
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> find_transcript(
      const models::TranscriptIdentity& identity);
  // find_transcript on a connection whose lock the caller already holds.
  static DbResult<std::optional<models::TranscriptRecord>> find_transcript_from_connection(
      sqlite3* connection, const models::TranscriptIdentity& identity);
  [[nodiscard]] DbResult<std::vector<models::TranscriptRecord>> get_transcript_history(
      int64_t limit, int64_t offset);
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> get_last_transcript();
  [[nodiscard]] DbResult<int64_t> count_transcripts();
  // Case-insensitive match anywhere in the final text, with %, _ and \ taken literally. A blank
  // query lists (and counts) the plain history.
  [[nodiscard]] DbResult<std::vector<models::TranscriptRecord>> search_transcripts(
      std::string_view query, int64_t limit, int64_t offset);
  [[nodiscard]] DbResult<int64_t> count_transcript_matches(std::string_view query);

  // The LIKE pattern for a search query (escape character \), none for a blank query.
  static std::optional<std::string> like_pattern(std::string_view query);
  // One transcript on a connection whose lock the caller already holds; no row is an error.
  static DbResult<models::TranscriptRecord> get_transcript_from_connection(sqlite3* connection,
                                                                           int64_t id);
  // Reads a row of the transcript column list.
  static sqlite::Result<models::TranscriptRecord> row_to_transcript(const sqlite::Statement& row);

  // ---- statistics read from the daily and monthly totals. Months are UTC months, days and
  // streaks local dates; `now` is the current instant. A bad month or date text is InvalidDate,
  // refused before the lock is taken.
  using TimePoint = std::chrono::system_clock::time_point;
  [[nodiscard]] DbResult<models::DashboardStats> get_dashboard_stats(TimePoint now);
  [[nodiscard]] DbResult<models::DashboardStats> get_stats_for_month(std::string_view month,
                                                                     TimePoint now);
  // Bounds are read as dates and the totals are taken between their normalised forms, so
  // "2025-3-1" and "2025-03-01" select the same days.
  [[nodiscard]] DbResult<models::DashboardStats> get_stats_for_range(std::string_view start,
                                                                     std::string_view end,
                                                                     TimePoint now);
  [[nodiscard]] DbResult<models::MonthlyStats> get_monthly_stats(TimePoint now);
  // Months with at least one dictation, newest first.
  [[nodiscard]] DbResult<std::vector<std::string>> get_stats_months();

  // One row of the daily totals.
  struct DayRow {
    std::string day;  // local date "%Y-%m-%d"
    int64_t words = 0;
    int64_t dictations = 0;
    double seconds = 0;
  };
  using DayMap = std::unordered_map<std::string, DayRow>;
  struct Streaks {
    int64_t current = 0;
    int64_t longest = 0;
  };
  // 36 (year: 366) days ending at `end`, oldest first; days without a row carry zeros.
  static std::vector<models::DayActivity> build_heatmap(const DayMap& days, calendar::Date end);
  static std::vector<models::DayActivity> build_year_heatmap(const DayMap& days,
                                                             calendar::Date end);
  // A day is active with at least one dictation. The current streak runs back from today, or
  // from yesterday while today is still inactive; `rows` are in ascending day order.
  static Streaks compute_streaks(const DayMap& days, std::span<const DayRow> rows,
                                 calendar::Date today);

  // A handle on an unencrypted file with the same functions and schema, to measure what the
  // encryption costs.
  [[nodiscard]] static DbResult<std::shared_ptr<Database>> open_unencrypted_for_testing(
      const std::filesystem::path& path);
  // Marks the lock poisoned as a fault inside an operation would.
  void poison_for_testing();

  // A history found damaged while the app ran, moved aside whole (nothing deleted) with a fresh,
  // empty history started under its name.
  struct SetAside {
    std::filesystem::path path;     // where the history was and the fresh one now is
    std::filesystem::path kept_at;  // the damaged file's new name
    DbError cause;                  // the failure that showed the damage
  };
  using SetAsideListener = std::function<void(const SetAside&)>;
  // From now on an operation that finds the file damaged sets it aside as start-up does (the same
  // naming), opens a fresh history in its place and calls `listener`, after those added before it
  // (outside the lock, on the operation's thread), for the user to be told and what the history
  // held to be taken up again; the operation itself still fails with the damage. Until a listener
  // is added, damage is only reported to the caller: nobody could tell the user. Thread-safe.
  void on_set_aside(SetAsideListener listener);
  // Decides, after an operation failed because the history is in use (DbError::is_in_use) for
  // the `tries`-th time in a row, whether to try it again: true once it has waited for that, false
  // to let the operation fail with `cause`. Called outside the lock, on the operation's thread.
  using InUseWait = std::function<bool(const DbError& cause, int tries)>;
  // Whether the calling thread may wait for the history at all.
  using MayWait = std::function<bool()>;
  // From now on an operation that finds the history in use is rolled back and tried again, whole,
  // for as long as `wait` says so; each try waits at most TRY_BUSY_TIMEOUT on the file, and lets go
  // of the connection between tries. On a thread where `may_wait` says no, an operation never
  // waits: it neither waits on the file nor queues behind an operation that does, and fails at once
  // with the in-use error. Replaces an earlier wait. Until one is set, each statement waits out
  // the engine's busy timeout and such a failure goes to the caller at once. Thread-safe.
  void wait_while_in_use(InUseWait wait, MayWait may_wait = {});
  // Runs `hook` once this handle is gone and its connection closed, on the thread that let go of
  // it last: the folder of a deleted account is removed then, with nothing left open in it.
  // Thread-safe.
  void on_closed(std::function<void()> hook);

  // How many times this handle has set its history aside so far. A caller that saw the count
  // change while it worked knows that its rows may have gone with the file set aside.
  uint64_t set_aside_count() const { return set_aside_count_.load(); }

  // Where the operations below read the current time (transcript timestamps, statistics days and
  // months, retention). The process's real clock until set. Thread-safe.
  void set_clock(std::shared_ptr<runtime::Clock> clock);

  // ---- streaming transcript lifecycle (db_lifecycle.cpp)
  // A streaming transcript is one row with its `session_id` set and one part row per recorded
  // segment. Operations run their statements in order without a transaction; the status
  // conditions in them make late or repeated calls harmless. Those that give a record read it
  // back at the end, so a missing transcript is the driver's no-rows error.

  [[nodiscard]] DbResult<models::TranscriptRecord> create_streaming_transcript(
      std::string_view session_id);
  // Stores a segment as a part, or replaces the file facts of an existing one (its status and
  // texts stay); the transcript's duration becomes the sum of its parts'.
  [[nodiscard]] DbResult<void> add_transcript_part(int64_t transcript_id, int32_t sequence,
                                                   std::string_view audio_path,
                                                   double duration_secs, std::string_view checksum,
                                                   std::string_view speech_status);
  [[nodiscard]] DbResult<void> mark_transcript_part_processing(int64_t transcript_id,
                                                               int32_t sequence);
  // Stores the part's text, resets the clean-up of its section and re-stitches the transcript
  // text.
  [[nodiscard]] DbResult<models::TranscriptRecord> complete_transcript_part(
      int64_t transcript_id, int32_t sequence, std::string_view raw_text,
      const std::optional<std::string>& language);
  [[nodiscard]] DbResult<models::TranscriptRecord> skip_silent_transcript_part(
      int64_t transcript_id, int32_t sequence);
  [[nodiscard]] DbResult<void> fail_transcript_part(int64_t transcript_id, int32_t sequence,
                                                    std::string_view error);
  [[nodiscard]] DbResult<void> mark_streaming_transcript_processing(int64_t transcript_id);
  [[nodiscard]] DbResult<void> mark_streaming_transcript_stopping(int64_t transcript_id);
  // Keeps the recording for later: the text so far (cleaned where a section was cleaned) becomes
  // the final text. No statistics.
  [[nodiscard]] DbResult<models::TranscriptRecord> stop_streaming_transcript(int64_t transcript_id);
  // Decides the outcome once recording and uploads ended: needs_attention, no_speech or cleaning.
  [[nodiscard]] DbResult<models::TranscriptRecord> finish_streaming_transcript(
      int64_t transcript_id);
  // Stores the final text, counts the statistics and runs both retention trims, all at most
  // once per transcript: a transcript already counted is returned unchanged.
  [[nodiscard]] DbResult<models::TranscriptRecord> finalize_streaming_transcript_text(
      int64_t transcript_id, std::string_view final_text, Translated translated,
      std::optional<uint32_t> retention_days,
      const std::optional<std::filesystem::path>& data_root);
  // At start-up, before resuming: recording, transcribing and cleaning transcripts need
  // attention and parts caught mid-upload failed.
  [[nodiscard]] DbResult<void> mark_streaming_transcripts_interrupted();
  // The streaming transcripts to resume, oldest first.
  [[nodiscard]] DbResult<std::vector<int64_t>> unfinished_streaming_transcript_ids();
  [[nodiscard]] DbResult<std::optional<std::string>> streaming_session_id(int64_t transcript_id);
  // Every recording session a row names, oldest row first.
  [[nodiscard]] DbResult<std::vector<models::NamedRecordingSession>> named_recording_sessions();
  [[nodiscard]] DbResult<bool> streaming_transcript_has_skipped_audio(int64_t transcript_id);
  [[nodiscard]] DbResult<void> set_streaming_transcript_audio(
      int64_t transcript_id, const std::optional<std::string>& audio_path);
  // A recording that cannot be finished as it is (audio that could not be recovered): it needs
  // attention, with `error` saying why. A complete transcript is left as it is.
  [[nodiscard]] DbResult<models::TranscriptRecord> hold_streaming_transcript(
      int64_t transcript_id, std::string_view error);
  // A cancelled dictation: its parts go, and its row unless its statistics were counted.
  [[nodiscard]] DbResult<void> delete_streaming_transcript(int64_t transcript_id);
  // Stitches the done parts up to the first one not done yet into the transcript's raw and final
  // text, in sequence order (a sequence without a part is a gap, not an end), and fills its
  // language once. On a connection whose lock the caller holds.
  static DbResult<void> reassemble_streaming_transcript(sqlite3* connection, int64_t transcript_id);

  // ---- clean-up pairs and sections (db_cleanup.cpp)
  // Parts 2k and 2k+1 form a pair whose clean-up state lives on row 2k+1; a part without its
  // partner in the text (the last one, or one beside a gap) keeps its own. A result is stored only
  // while its pair is claimed ("processing"), so a result that arrives after one of its parts was
  // transcribed again is dropped.

  // Claims the pair (s-1, s) when both parts are done and nobody cleaned or is cleaning it.
  // None for an even or non-positive s, without touching the database.
  [[nodiscard]] DbResult<std::optional<models::TranscriptCleanupSection>> claim_cleanup_pair(
      int64_t transcript_id, int32_t sequence);
  [[nodiscard]] DbResult<void> complete_cleanup_pair(int64_t transcript_id, int32_t sequence,
                                                     std::string_view cleaned_text,
                                                     const std::optional<std::string>& language);
  [[nodiscard]] DbResult<void> fail_cleanup_pair(int64_t transcript_id, int32_t sequence,
                                                 std::string_view error);
  // Claims the section ending at `sequence` for the final assembly, which runs after every
  // background clean-up ended: any state but "complete" is taken, a claim left by an interrupted
  // clean-up included, so the assembly's result is stored.
  [[nodiscard]] DbResult<void> claim_cleanup_section(int64_t transcript_id, int32_t sequence);
  // The sections of the parts in the transcript's text (as reassembled), in order.
  [[nodiscard]] DbResult<std::vector<models::TranscriptCleanupSection>> streaming_cleanup_sections(
      int64_t transcript_id);
  static DbResult<std::vector<models::TranscriptCleanupSection>>
  streaming_cleanup_sections_from_connection(sqlite3* connection, int64_t transcript_id);
  // Every part in sequence order, whatever its status, gaps included.
  [[nodiscard]] DbResult<std::vector<models::TranscriptPart>> list_transcript_parts(
      int64_t transcript_id);

  // ---- edits, stopped recordings and deletion (db_edits.cpp)

  // Replaces the final text and its word count, correcting the statistics of the transcript's
  // day and month when they were counted; all or nothing.
  [[nodiscard]] DbResult<models::TranscriptRecord> update_transcript_text(
      int64_t transcript_id, std::string_view final_text);
  // As update_transcript_text, on the row of `identity.id` only while it is that dictation's: an
  // edit meant for a row of an earlier history or another account never lands on the row that
  // has its id now. None, and nothing written, when the history holds no such row. The row is
  // read back with the edit, before another change can come in between.
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> update_identified_transcript_text(
      const models::TranscriptIdentity& identity, std::string_view final_text);
  [[nodiscard]] DbResult<void> update_transcript_error(int64_t transcript_id,
                                                       std::string_view error);
  // As above, on the row of `identity.id` only while it is that dictation's; nothing is written
  // on another row of that id.
  [[nodiscard]] DbResult<void> update_transcript_error(const models::TranscriptIdentity& identity,
                                                       std::string_view error);
  // Keeps an uncounted recording for later transcription.
  [[nodiscard]] DbResult<models::TranscriptRecord> save_stopped_recording(
      int64_t transcript_id, double duration_secs, std::string_view audio_path);
  [[nodiscard]] DbResult<models::TranscriptRecord> save_inactive_stopped_recording(
      int64_t transcript_id, double duration_secs, std::string_view audio_path);
  // The later clean-up of a stopped recording; never counted in the statistics. Only on the row
  // of `identity` (checked with the write): none, and nothing written, when the history holds no
  // such row. A row of that dictation that is no longer stopped comes back unchanged.
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> save_stopped_cleanup(
      const models::TranscriptIdentity& identity, std::string_view final_text);
  // A failed transcript transcribed again: completed and counted. No such failed transcript (of
  // `identity`, checked with the write) is the driver's no-rows error.
  [[nodiscard]] DbResult<models::TranscriptRecord> complete_failed_transcript(
      const models::TranscriptIdentity& identity, std::string_view raw_text,
      std::string_view final_text, const std::optional<std::string>& language,
      Translated translated);
  // A stored transcript and the deletion that went with it.
  struct DeletedTranscript {
    std::optional<std::string> audio_path;
    std::optional<std::string> session_id;
    // The folder of the history that held the row, which its audio path is relative to: that
    // history's account data root, whichever account is signed in by now.
    std::filesystem::path data_root;

    bool operator==(const DeletedTranscript&) const = default;
  };
  // What the history held under an id asked for with the row a page saw (TranscriptIdentity).
  enum class RowMatch {
    Same,     // that row
    Missing,  // no row of that id
    Another,  // another dictation's row (a history started since, or another account's)
  };
  struct Deletion {
    RowMatch match = RowMatch::Missing;
    DeletedTranscript deleted;  // what went, when `match` is Same
  };
  // Removes the row of `identity` and its parts, its recording session's folder (under the
  // history's own folder) marked as done with first (recordings::mark_discarded); the row is
  // looked up, marked and removed under one hold of the lock. Without such a row nothing is
  // touched, another row of that id included. Statistics stay.
  [[nodiscard]] DbResult<Deletion> delete_transcript(const models::TranscriptIdentity& identity);
  // A session whose copy the transcription service still has to delete.
  struct PendingDeletion {
    std::string session_id;
    std::optional<std::string> user_email;

    bool operator==(const PendingDeletion&) const = default;
  };
  [[nodiscard]] DbResult<void> queue_transcription_deletion(
      std::string_view session_id, const std::optional<std::string>& user_email);
  // Oldest first.
  [[nodiscard]] DbResult<std::vector<PendingDeletion>> pending_transcription_deletions();
  [[nodiscard]] DbResult<void> complete_transcription_deletion(std::string_view session_id);

  // ---- retention and audio files (db_retention.cpp)
  // Stored audio paths are relative to the data root. Without a data root, references are
  // cleared and no file is touched; a file that cannot be removed is logged and left.

  // Deletes transcripts older than `retention_days` (none or 0: no limit) with their recordings,
  // unless the clock reads implausibly far past the newest transcript. Gives the number deleted.
  [[nodiscard]] DbResult<uint64_t> trim_transcripts_older_than(
      std::optional<uint32_t> retention_days,
      const std::optional<std::filesystem::path>& data_root);
  static DbResult<uint64_t> trim_transcripts_by_age(
      sqlite3* connection, std::optional<uint32_t> retention_days, int64_t now,
      const std::optional<std::filesystem::path>& data_root);
  // Releases the recordings of complete transcripts outside the newest KEPT_RECORDINGS, except
  // those with audio skipped as silence. Every other status still needs its recording (a
  // dictation under way or waiting for a retry, a stopped, failed or silent one).
  static DbResult<void> trim_transcript_audio(
      sqlite3* connection, const std::optional<std::filesystem::path>& data_root);
  [[nodiscard]] DbResult<void> clear_transcript_audio(int64_t transcript_id);
  [[nodiscard]] DbResult<int64_t> count_saved_recordings();
  [[nodiscard]] DbResult<std::vector<std::string>> list_referenced_audio_paths();
  // Calls `visitor(total, record)` for every transcript, newest first, under one hold of the
  // lock; the visitor must not use this handle. Gives the number visited.
  using TranscriptVisitor =
      std::function<void(int64_t total, const models::TranscriptRecord& record)>;
  [[nodiscard]] DbResult<int64_t> for_each_transcript(const TranscriptVisitor& visitor);

  // ---- statistics aggregation (db_stats_aggregation.cpp)
  // Running totals per UTC month and per local day, added to once per finished dictation.

  // Adds one dictation to the current UTC month's row. On a connection whose lock the caller
  // holds.
  DbResult<void> update_monthly_stats(sqlite3* connection, int32_t words,
                                      const std::optional<std::string>& language,
                                      Translated translated, int64_t fixes, int64_t fillers,
                                      double duration_secs);

 private:
  Database(std::shared_ptr<platform::Keychain> keychain, std::stop_token stop)
      : keychain_(std::move(keychain)), stop_(std::move(stop)) {}

  // A keyed connection for `path` with `unicode_lower` registered, whose waits on a file locked
  // elsewhere are heard by the turns.
  DbResult<sqlite::Connection> open_connection(const std::filesystem::path& path) const;
  void hear_waits(sqlite::Connection& connection) const;
  // The steps of init_schema on a connection whose lock the caller holds.
  static DbResult<void> upgrade_schema(sqlite3* connection);

  // How an operation on the calling thread treats a history in use.
  struct Pace {
    bool may_wait = true;  // false: never queue behind a wait on the file
    int busy_timeout_ms = sqlite::BUSY_TIMEOUT_MS;
  };
  Pace pace() const;
  // Sets the busy timeout of the connection for one try and puts the default back after it. Keeps
  // the setting alive should the try replace the connection (a set-aside).
  class TryBusyTimeout {
   public:
    TryBusyTimeout(const sqlite::Connection& connection, int timeout_ms)
        : wait_(sqlite::busy_wait_of(connection)) {
      wait_->timeout_ms = timeout_ms;
    }
    TryBusyTimeout(const TryBusyTimeout&) = delete;
    TryBusyTimeout& operator=(const TryBusyTimeout&) = delete;
    ~TryBusyTimeout() { wait_->timeout_ms = sqlite::BUSY_TIMEOUT_MS; }

   private:
    std::shared_ptr<sqlite::BusyWait> wait_;
  };
  // The failure of an operation that would have had to wait for the history on a thread that may
  // not: as the engine reports a file locked elsewhere.
  static DbError held_elsewhere();
  // Runs `operation` as one transaction: what it wrote is stored only when it succeeds, so that a
  // failure, one that met the history in use above all, leaves nothing of it and the operation can
  // be tried again whole. A COMMIT the engine refuses (busy, as a rule) is rolled back and
  // reported as the operation's failure.
  template <typename Operation>
  static std::invoke_result_t<Operation, sqlite3*> in_transaction(sqlite3* connection,
                                                                  Operation& operation) {
    using Outcome = std::invoke_result_t<Operation, sqlite3*>;
    if (auto begun = sqlite::execute_batch(connection, "BEGIN"); !begun) {
      return std::unexpected(DbError(std::move(begun.error())));
    }
    Outcome result = operation(connection);
    if (result) {
      if (auto committed = sqlite::execute_batch(connection, "COMMIT"); !committed) {
        result = std::unexpected(DbError(std::move(committed.error())));
      }
    }
    // A COMMIT refused for a lock leaves the transaction open, as does any failure before it.
    if (sqlite::in_transaction(connection)) (void)sqlite::execute_batch(connection, "ROLLBACK");
    return result;
  }

  // Runs `operation(sqlite3*)` under the lock, as one transaction; Poisoned, without touching the
  // connection, when the lock is poisoned. A failure that shows the file damaged has the file set
  // aside (`on_set_aside`) before it is returned. One that finds the history in use is rolled back
  // and runs again, from the start, for as long as the wait set with `wait_while_in_use` says; the
  // lock is let go meanwhile, so other work is not held up by the wait.
  template <typename Operation>
  std::invoke_result_t<Operation, sqlite3*> with_connection(Operation&& operation) {
    using Outcome = std::invoke_result_t<Operation, sqlite3*>;
    const Pace pace_here = pace();
    for (int tries = 1;; ++tries) {
      std::optional<SetAside> set_aside;
      Outcome outcome = [&]() -> Outcome {
        auto turn =
            pace_here.may_wait ? std::optional(turns_.take()) : turns_.take_unless_held_elsewhere();
        if (!turn) return std::unexpected(held_elsewhere());
        auto guard = connection_.lock();
        if (!guard) return std::unexpected(DbError::poisoned());
        sqlite::Connection& connection = **guard;
        const TryBusyTimeout timeout(connection, pace_here.busy_timeout_ms);
        Outcome result = in_transaction(connection.get(), operation);
        if (!result && result.error().is_damage())
          set_aside = set_aside_damaged(connection, result.error());
        return result;
      }();
      if (set_aside) report_set_aside(*set_aside);
      if (outcome || !pace_here.may_wait || !outcome.error().is_in_use() ||
          !waited_while_in_use(outcome.error(), tries)) {
        return outcome;
      }
    }
  }
  // The set InUseWait's answer; false without one.
  bool waited_while_in_use(const DbError& cause, int tries) const;
  // Moves the damaged file of `connection` aside and puts a fresh history's connection in its
  // place; none when no listener is set or the file could not be replaced (it then stays in use).
  // REQUIRES: the connection's lock is held.
  std::optional<SetAside> set_aside_damaged(sqlite::Connection& connection, const DbError& cause);
  void report_set_aside(const SetAside& set_aside) const;

  // The current time, whole Unix seconds, from the set clock.
  int64_t now_unix_seconds() const;

  // The statistics of one finished dictation, counted now: its month and its local day.
  struct FinishedDictation {
    std::string_view raw_text;
    std::string_view final_text;
    int32_t word_count = 0;
    const std::optional<std::string>& language;
    double duration_secs = 0;
    Translated translated = Translated::No;
  };
  DbResult<void> apply_dictation_stats(sqlite3* connection, const FinishedDictation& dictation);
  // The edit of both update_transcript_text forms in one transaction, on a connection whose lock
  // the caller holds: made only when the row `identity.id` exists and, unless `any_session`, is
  // of `identity.session_id`. False when there is no such row: nothing was written.
  DbResult<bool> edit_final_text(sqlite3* connection, const models::TranscriptIdentity& identity,
                                 bool any_session, std::string_view final_text);
  // Moves the day and month of `timestamp` by the word, fix and filler changes of an edit.
  DbResult<void> correct_stats_after_edit(sqlite3* connection, std::string_view raw_text,
                                          std::string_view previous_text, std::string_view new_text,
                                          int64_t timestamp);

  // Runs its hooks when destroyed. Declared before the connection, so that it is destroyed after
  // the connection closed.
  struct ClosedHooks {
    ClosedHooks() = default;
    ClosedHooks(const ClosedHooks&) = delete;
    ClosedHooks& operator=(const ClosedHooks&) = delete;
    ~ClosedHooks();
    std::vector<std::function<void()>> hooks;  // Guarded by listener_mutex_ until destroyed
  };

  const std::shared_ptr<platform::Keychain> keychain_;
  ClosedHooks closed_hooks_;
  // Ends the waits of every connection this handle opens on a file locked elsewhere.
  const std::stop_token stop_;
  // Taken before the lock below, by every operation: it decides who waits for whom.
  mutable connection_turns::ConnectionTurns turns_;
  runtime::PoisoningMutex<sqlite::Connection> connection_;
  // The path the connection was opened with: a damaged file is replaced under the same path text,
  // which names its key. Guarded by connection_'s lock (set before the handle is shared).
  std::filesystem::path path_;
  mutable std::mutex listener_mutex_;
  std::vector<SetAsideListener> set_aside_listeners_;  // Guarded by listener_mutex_
  struct InUsePolicy {
    InUseWait wait;
    MayWait may_wait;
  };
  std::shared_ptr<const InUsePolicy> in_use_policy_;  // Guarded by listener_mutex_
  std::atomic<uint64_t> set_aside_count_{0};
  mutable std::mutex clock_mutex_;
  std::shared_ptr<runtime::Clock> clock_;  // Guarded by clock_mutex_; null: the system clock
};

}  // namespace tarnwick::storage::db
