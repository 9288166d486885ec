#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "commands/buffered_file.h"
#include "storage/db.h"
#include "storage/models.h"

namespace tarnwick::bindings {
class CommandTable;
}

// The Markdown export of the whole history. (`export` itself is a keyword.)
namespace tarnwick::commands::export_ {

// An instant with the local time zone's offset from UTC in force at it.
struct LocalMoment {
  int64_t unix_seconds = 0;
  int64_t utc_offset_seconds = 0;  // east of UTC
};

// The instant with the local offset at it; none when the system cannot place it.
std::optional<LocalMoment> local_moment(int64_t unix_seconds);

// "5 March 2026 at 09:07": unpadded day, English month name, year, 24-hour time.
std::string format_moment(const LocalMoment& moment);
// "# TarnWick transcripts\n\nExported <moment> · <n> transcripts\n\n---\n\n"
std::string header(const LocalMoment& exported_at, int64_t total);
// A transcript's "## <moment>" section, with its details line and trimmed text, or its failure.
std::string section(const storage::models::TranscriptRecord& record);
// "tarnwick-transcripts-YYYY-MM-DD.md" with the local date of the export.
std::string default_file_name(const LocalMoment& exported_at);

// Writes the document as the history walk hands it the transcripts: the header before the first
// section, then one section each. Keeps the first write error and writes nothing after it.
struct DocumentWriter {
  TextWriter& out;
  LocalMoment exported_at;
  std::optional<std::string> error;
  bool header_written = false;

  void push(int64_t total, const storage::models::TranscriptRecord& record);
};

// A write failure, with the system's text.
struct WriteError {
  std::string message;
};
using ExportError = std::variant<storage::db::DbError, WriteError>;

// Walks the history newest first into `out`; gives the number of transcripts written.
[[nodiscard]] std::expected<int64_t, ExportError> write_markdown(storage::db::Database& db,
                                                                 const LocalMoment& exported_at,
                                                                 TextWriter& out);

// `export_transcripts`: asks where to save, writes the whole history there as Markdown, answers
// the path, or null when the dialog was cancelled. Runs as a task: it waits for the dialog.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::export_
