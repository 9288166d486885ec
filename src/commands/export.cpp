/*
 * Writes the whole transcript history into a Markdown file chosen in a save dialog. The command
 * counts the transcripts first, then opens the dialog and returns at once. The dialog's answer
 * spawns a runtime task that creates the file, streams every record through DocumentWriter via
 * write_markdown, flushes, and answers the deferred responder with the path or an error. Times are
 * shown with the local offset in force at each instant, and floor division keeps dates before 1970
 * correct. Instants outside the calendar's year range are printed as raw timestamps.
 */
#include "commands/export.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "base/error.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "bindings/shutdown_refusal.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "storage/calendar.h"
#include "text/unicode.h"

namespace tarnwick::commands::export_ {

namespace {

using storage::models::TranscriptRecord;

constexpr std::string_view TITLE = "TarnWick transcripts";
constexpr std::string_view SEPARATOR = " \u00b7 ";
constexpr std::string_view NOTHING_TO_EXPORT = "There are no transcripts to export yet.";
constexpr int64_t SECONDS_PER_DAY = 86'400;

constexpr std::string_view MONTH_NAMES[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};

// Division rounding toward negative infinity. floor_div(-1, 86400) has quotient 0 and remainder -1
// with mixed signs, so it gives -1, the day before the epoch; floor_div(86399, 86400) gives 0.
int64_t floor_div(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Checks the instant's civil year against plus or minus MAX_YEAR before any local-time lookup is
// tried for it.
bool is_representable(int64_t unix_seconds) {
  const auto year = storage::calendar::to_civil({floor_div(unix_seconds, SECONDS_PER_DAY)}).year;
  return year >= -storage::calendar::MAX_YEAR && year <= storage::calendar::MAX_YEAR;
}

// Only exactly 1 takes the singular: "1 word", but "0 words" and "2 words".
std::string plural(int64_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

// Under a minute in whole seconds, otherwise in whole minutes; halves round away from zero.
std::string duration_text(double seconds) {
  // Example: 59.5 is under 60 but rounds to "60s". 90 gives 1.5 minutes, rounded to "2m", and 89
  // gives about 1.48, so "1m".
  if (seconds < 60) return fmt::format("{:.0f}s", std::round(seconds));
  return fmt::format("{:.0f}m", std::round(seconds / 60));
}

// Word count and duration always appear, joined by the middle-dot separator; the language is
// appended only when present, e.g. "12 words · 45s · en".
std::string details_line(const TranscriptRecord& record) {
  std::string details = plural(record.word_count, "word", "words");
  details += SEPARATOR;
  details += duration_text(record.duration_secs);
  if (record.language) {
    details += SEPARATOR;
    details += *record.language;
  }
  return details;
}

std::string transcript_moment(int64_t timestamp) {
  // An instant with no representable year, or one whose local offset cannot be found, is printed
  // as "Unknown time (timestamp N)" instead of a date.
  const auto moment = is_representable(timestamp) ? local_moment(timestamp) : std::nullopt;
  if (!moment) return fmt::format("Unknown time (timestamp {})", timestamp);
  return format_moment(*moment);
}

error::AppResult<std::shared_ptr<storage::db::Database>> database(const bindings::Call& call) {
  auto state = TRY(call.state<dictation::AppState>());
  return dictation::account_history(state.get());
}

error::AppError nothing_to_export() {
  return error::AppError::invalid(std::string(NOTHING_TO_EXPORT));
}

error::AppError could_not_write(const std::filesystem::path& path, std::string_view why) {
  return error::AppError::io(fmt::format("could not write {}: {}", path.string(), why));
}

// The export once the save dialog has been answered with `chosen` (none: cancelled).
bindings::CommandOutcome write_chosen(storage::db::Database& db, const LocalMoment& exported_at,
                                      const std::optional<std::filesystem::path>& chosen) {
  // A cancelled dialog answers null.
  if (!chosen) return nullptr;
  // The answer is only usable as a place to write when it names a file absolutely.
  if (chosen->empty() || !chosen->is_absolute()) {
    return std::unexpected(error::AppError::invalid(fmt::format(
        "that location cannot be written to: {:?} is not an absolute path", chosen->string())));
  }
  const std::filesystem::path& path = *chosen;

  // A failure to create the file, a history error and a write error are told apart: database
  // errors keep their own AppError kind, and write errors name the path.
  auto file = BufferedFile::create(path);
  if (!file) return std::unexpected(could_not_write(path, file.error().display()));
  const auto written = write_markdown(db, exported_at, *file);
  if (!written) {
    if (const auto* db_error = std::get_if<storage::db::DbError>(&written.error())) {
      return std::unexpected(error::AppError::from_db(*db_error));
    }
    return std::unexpected(could_not_write(path, std::get<WriteError>(written.error()).message));
  }
  // The buffered file is flushed before the count is checked, so errors that surface only at flush
  // are still reported.
  if (auto flushed = file->flush(); !flushed) {
    return std::unexpected(could_not_write(path, flushed.error().display()));
  }
  // A walk that visited nothing, for example because the history emptied after the earlier count,
  // answers the nothing-to-export error even though the file was already created.
  if (*written == 0) return std::unexpected(nothing_to_export());
  // The path is answered as text, with any bytes that are not valid UTF-8 replaced.
  return text::unicode::from_utf8_lossy(path.string());
}

bindings::CommandOutcome export_transcripts(bindings::Call& call) {
  auto& app = call.app();
  const auto db = TRY(database(call));
  const int64_t now = app.clock().unix_seconds();
  // When the local offset is unknown, the export time falls back to offset 0, so it is shown in
  // UTC.
  const LocalMoment exported_at = local_moment(now).value_or(LocalMoment{now, 0});

  const auto count = db->count_transcripts();
  if (!count) return std::unexpected(error::AppError::from_db(count.error()));
  // An empty history is refused here, before any dialog is shown.
  if (*count == 0) return std::unexpected(nothing_to_export());

  // The dialog may stay open for as long as the person likes: the command goes on from its answer
  // rather than holding a runtime worker, which a few dozen open dialogs would otherwise use up.
  // The answer arrives on the answering thread (the main loop's), so the file is written on the
  // runtime.
  auto responder = call.answer_later();
  app.dialogs().show_save(
      {.title = "Export transcripts",
       .default_name = default_file_name(exported_at),
       .filters = {{.name = "Markdown", .extensions = {"md"}}}},
      [&app, db, exported_at, responder](std::optional<std::filesystem::path> chosen) {
        // The database pointer and responder are copied into the task, so both outlive this
        // callback. If the runtime refuses the task, the responder still gets the shutting-down
        // error, so the command is answered in both branches.
        const bool spawned = app.runtime().spawn(
            [db, exported_at, responder, chosen = std::move(chosen)] {
              bindings::answer(responder, write_chosen(*db, exported_at, chosen));
            },
            bindings::command_task(bindings::command_names::EXPORT_TRANSCRIPTS, responder));
        if (!spawned) {
          bindings::answer(responder, std::unexpected(bindings::runtime_shutting_down()));
        }
      });
  return nullptr;
}

}  // namespace

std::optional<LocalMoment> local_moment(int64_t unix_seconds) {
  const auto offset = storage::calendar::local_utc_offset(unix_seconds);
  if (!offset) return std::nullopt;
  return LocalMoment{unix_seconds, *offset};
}

std::string format_moment(const LocalMoment& moment) {
  // Shifts to local wall-clock seconds and splits them with floor division, so the time of day is
  // never negative. With offset 0, wall -60 gives day -1 and second 86340, that is 31 December
  // 1969 at 23:59.
  const int64_t wall = moment.unix_seconds + moment.utc_offset_seconds;
  const int64_t second_of_day = wall - floor_div(wall, SECONDS_PER_DAY) * SECONDS_PER_DAY;
  const auto date = storage::calendar::to_civil({floor_div(wall, SECONDS_PER_DAY)});
  // `month` is 1-based, hence the -1 index into MONTH_NAMES.
  return fmt::format("{} {} {} at {:02}:{:02}", date.day, MONTH_NAMES[date.month - 1],
                     storage::calendar::format_year(date.year), second_of_day / 3600,
                     second_of_day % 3600 / 60);
}

std::string header(const LocalMoment& exported_at, int64_t total) {
  return fmt::format("# {}\n\nExported {}{}{}\n\n---\n\n", TITLE, format_moment(exported_at),
                     SEPARATOR, plural(total, "transcript", "transcripts"));
}

std::string section(const TranscriptRecord& record) {
  std::string text = fmt::format("## {}\n\n", transcript_moment(record.timestamp));
  // A failed transcript gets only an italic failure line, with "no reason recorded" when no error
  // was stored, and no details or text.
  if (record.status == "failed") {
    return text + fmt::format("*Transcription failed: {}*\n\n",
                              record.error.value_or("no reason recorded"));
  }
  return text + fmt::format("*{}*\n\n{}\n\n", details_line(record),
                            text::unicode::trim(record.final_text));
}

std::string default_file_name(const LocalMoment& exported_at) {
  // Uses the local date of the export, found with the same floor division as format_moment.
  const int64_t wall = exported_at.unix_seconds + exported_at.utc_offset_seconds;
  return fmt::format("tarnwick-transcripts-{}.md",
                     storage::calendar::format_day({floor_div(wall, SECONDS_PER_DAY)}));
}

void DocumentWriter::push(int64_t total, const TranscriptRecord& record) {
  if (error) return;
  // The header needs the total that the walk passes with each record, so it is written lazily with
  // the first one. An empty history therefore writes nothing at all.
  if (!header_written) {
    header_written = true;
    if (auto written = out.write(header(exported_at, total)); !written) {
      error = written.error().display();
      return;
    }
  }
  if (auto written = out.write(section(record)); !written) error = written.error().display();
}

std::expected<int64_t, ExportError> write_markdown(storage::db::Database& db,
                                                   const LocalMoment& exported_at,
                                                   TextWriter& out) {
  DocumentWriter writer{
      .out = out, .exported_at = exported_at, .error = std::nullopt, .header_written = false};
  // The walk's own failure is checked first, so a database error wins over a write error when both
  // occurred.
  const auto visited = db.for_each_transcript(
      [&](int64_t total, const TranscriptRecord& record) { writer.push(total, record); });
  if (!visited) return std::unexpected(visited.error());
  if (writer.error) return std::unexpected(WriteError{*writer.error});
  return *visited;
}

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::EXPORT_TRANSCRIPTS, bindings::Execution::Async,
            export_transcripts);
}

}  // namespace tarnwick::commands::export_
