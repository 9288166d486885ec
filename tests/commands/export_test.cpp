/*
 * Tests Markdown export of the transcript history in three layers. First are the layout helpers
 * that turn a record, the export moment and a count into headings, detail lines and a file name,
 * all under a pinned time zone. Next is write_markdown, fed by a writer that fails on cue, and
 * last the export_transcripts command run end to end. The command blocks on a save dialog until
 * the test answers it through the app's control channel from another thread. The final test opens
 * more exports than the runtime has workers and checks that other commands still get answers.
 */
#include "commands/export.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "storage/db.h"
#include "support/db_files.h"
#include "support/scoped_time_zone.h"
#include "support/test_app.h"

namespace tarnwick::commands::export_ {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storage::models::TranscriptRecord;

// 5 March 2026 09:07:30 UTC.
constexpr int64_t EXPORT_TIME = 1'772'701'650;

// Reads the file in binary mode, so exact newlines and the UTF-8 middle dots are compared
// unchanged.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Builds a complete record stamped at EXPORT_TIME; the optional language is left out of the
// details line when absent.
TranscriptRecord record(std::string final_text, int32_t words, double seconds,
                        std::optional<std::string> language = std::nullopt) {
  TranscriptRecord made;
  made.final_text = std::move(final_text);
  made.timestamp = EXPORT_TIME;
  made.duration_secs = seconds;
  made.language = std::move(language);
  made.word_count = words;
  made.status = "complete";
  return made;
}

// Appends every write to a string until its budget of successful writes runs out, then fails each
// later write without appending. The default of -1 never fails, since decrementing goes -2, -3 and
// never reaches 0. With fail_after(2), writes one and two succeed (2, then 1, then 0) and the
// third fails.
class StringWriter final : public TextWriter {
 public:
  error::AppResult<void> write(std::string_view text) override {
    if (fail_after_ == 0) return std::unexpected(error::AppError::io("No space left on device"));
    --fail_after_;
    content_ += text;
    return {};
  }
  void fail_after(int writes) { fail_after_ = writes; }
  const std::string& content() const { return content_; }

 private:
  std::string content_;
  int fail_after_ = -1;
};

TEST(ExportLayout, DetailsLineShowsWordsDurationAndLanguage) {
  testing::ScopedTimeZone zone("UTC");
  struct Case {
    int32_t words;
    double seconds;
    std::optional<std::string> language;
    std::string details;
  };
  // Under a minute the duration shows rounded seconds (59.4 gives 59s, 59.5 gives 60s). From 60 s
  // on it shows rounded minutes (89 gives 1m, 90 gives 2m, 150 gives 3m). Only a count of exactly
  // 1 is "word".
  const Case cases[] = {
      {1, 12, std::nullopt, "1 word · 12s"},    {200, 75, "en", "200 words · 1m · en"},
      {0, 59.4, std::nullopt, "0 words · 59s"}, {2, 59.5, std::nullopt, "2 words · 60s"},
      {2, 60, std::nullopt, "2 words · 1m"},    {2, 89, std::nullopt, "2 words · 1m"},
      {2, 90, std::nullopt, "2 words · 2m"},    {2, 149, std::nullopt, "2 words · 2m"},
      {2, 150, std::nullopt, "2 words · 3m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details);
    // A section is a level-two heading with the local moment, an italic details line, then the
    // text, each followed by a blank line.
    EXPECT_EQ(section(record("text", c.words, c.seconds, c.language)),
              "## 5 March 2026 at 09:07\n\n*" + c.details + "*\n\ntext\n\n");
  }
}

TEST(ExportLayout, FailedTranscriptsShowTheirReasonInsteadOfText) {
  testing::ScopedTimeZone zone("UTC");
  auto failed = record("never shown", 3, 10);
  failed.status = "failed";
  // A failed record shows its reason in place of the details and text. Without a stored error it
  // says "no reason recorded".
  EXPECT_EQ(section(failed),
            "## 5 March 2026 at 09:07\n\n*Transcription failed: no reason recorded*\n\n");
  failed.error = "upload timed out";
  EXPECT_EQ(section(failed),
            "## 5 March 2026 at 09:07\n\n*Transcription failed: upload timed out*\n\n");
}

TEST(ExportLayout, TextIsTrimmedAndOtherwiseUnchanged) {
  testing::ScopedTimeZone zone("UTC");
  // Only the surrounding whitespace of the whole text is trimmed. Markdown inside it, even a line
  // that starts with "# ", is copied as is.
  EXPECT_EQ(section(record("\n\n  # not a heading\n*kept*  \n\n", 4, 5)),
            "## 5 March 2026 at 09:07\n\n*4 words · 5s*\n\n# not a heading\n*kept*\n\n");
}

TEST(ExportLayout, MomentsUseTheOffsetOfTheirOwnInstant) {
  testing::ScopedTimeZone zone("Europe/Berlin");
  auto summer = record("s", 1, 1);
  summer.timestamp = 1'751'360'400;  // 2025-07-01 09:00 UTC: 11:00 summer time
  auto winter = record("w", 1, 1);
  winter.timestamp = 1'735'722'000;  // 2025-01-01 09:00 UTC: 10:00 winter time
  EXPECT_TRUE(section(summer).starts_with("## 1 July 2025 at 11:00\n\n"));
  EXPECT_TRUE(section(winter).starts_with("## 1 January 2025 at 10:00\n\n"));

  auto far_away = record("f", 1, 1);
  // A timestamp too large to turn into a local date falls back to "Unknown time" with the raw
  // number, rather than failing the export.
  far_away.timestamp = 9'000'000'000'000'000'000;
  EXPECT_TRUE(section(far_away).starts_with("## Unknown time (timestamp 9000000000000000000)\n\n"));
}

TEST(ExportLayout, HeaderAndFileNameUseTheExportMoment) {
  testing::ScopedTimeZone zone("UTC");
  const auto moment = local_moment(EXPORT_TIME).value();
  EXPECT_EQ(format_moment(moment), "5 March 2026 at 09:07");
  // The header counts the transcripts and uses the singular only for 1.
  EXPECT_EQ(header(moment, 1),
            "# TarnWick transcripts\n\nExported 5 March 2026 at 09:07 · 1 transcript\n\n---\n\n");
  EXPECT_EQ(header(moment, 2),
            "# TarnWick transcripts\n\nExported 5 March 2026 at 09:07 · 2 transcripts\n\n---\n\n");
  // The suggested file name carries the export's local date in year-month-day form.
  EXPECT_EQ(default_file_name(moment), "tarnwick-transcripts-2026-03-05.md");
}

TEST(ExportLayout, WritingStopsAtTheFirstWriteError) {
  testing::ScopedTimeZone zone("UTC");
  testing::DbFiles files;
  auto db = files.open();
  files.insert_transcript("one", 100);
  files.insert_transcript("two", 200);
  StringWriter out;
  out.fail_after(2);  // the header and the first section
  // Two transcripts make three writes: the header first, then one section each.
  const auto written = write_markdown(*db, *local_moment(EXPORT_TIME), out);
  ASSERT_FALSE(written.has_value());
  // The writer's own message travels out inside the WriteError alternative of the result.
  EXPECT_EQ(std::get<WriteError>(written.error()).message, "No space left on device");
  // Sections run newest first, so "two" (timestamp 200) got written and "one" never did.
  EXPECT_NE(out.content().find("two"), std::string::npos);
  EXPECT_EQ(out.content().find("one"), std::string::npos);
}

class ExportCommand : public ::testing::Test {
 protected:
  // All members are initialised before this body runs, so database_ is already open here.
  ExportCommand() { test_.use_history(database_); }

  // Runs the command on its own thread and answers its save dialog with `answer`.
  std::expected<json, std::string> export_answering(json answer) {
    // The command blocks until its dialog is answered, so it runs on its own thread. This thread
    // polls every millisecond until the dialog is shown, then answers it.
    auto result =
        std::async(std::launch::async, [&] { return test_.invoke("export_transcripts"); });
    while (test_.pages().dialogs().empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(test_.app().control("dialog.answer", answer).has_value());
    return result.get();
  }

  testing::ScopedTimeZone zone_{"UTC"};
  // The clock is pinned at EXPORT_TIME, so the dialog's suggested name uses 2026-03-05.
  std::shared_ptr<runtime::ManualClock> clock_ = std::make_shared<runtime::ManualClock>(
      std::chrono::system_clock::time_point(std::chrono::seconds(EXPORT_TIME)));
  testing::TestApp test_{{.clock = clock_}};
  testing::DbFiles files_;
  std::shared_ptr<storage::db::Database> database_ = files_.open();
  testing::TempDir out_;
};

TEST_F(ExportCommand, AnEmptyHistoryIsToldSoWithoutADialog) {
  // The empty history is refused before any dialog opens, so a user never picks a file for
  // nothing.
  EXPECT_EQ(test_.invoke("export_transcripts").error(), "There are no transcripts to export yet.");
  EXPECT_TRUE(test_.pages().dialogs().empty());
}

TEST_F(ExportCommand, WritesTheWholeHistoryWhereTheDialogSays) {
  files_.insert_transcript("older", 1'772'600'000);
  files_.insert_transcript("newer", 1'772'700'000);
  const auto path = out_ / "history.md";
  // The pre-existing content shows that export replaces the file rather than appending to it.
  std::ofstream(path) << "previous content that must go";

  // On success the command answers with the path it wrote.
  EXPECT_EQ(export_answering({{"path", path.string()}}).value(), path.string());
  const auto dialog = test_.pages().dialogs().front();
  EXPECT_EQ(dialog["kind"], "save");
  EXPECT_EQ(dialog["title"], "Export transcripts");
  EXPECT_EQ(dialog["defaultName"], "tarnwick-transcripts-2026-03-05.md");
  EXPECT_EQ(dialog["filters"], json::parse(R"([{"name":"Markdown","extensions":["md"]}])"));

  const std::string content = read_file(path);
  EXPECT_TRUE(content.starts_with(
      "# TarnWick transcripts\n\nExported 5 March 2026 at 09:07 · 2 transcripts\n\n---\n\n## "));
  // The transcript with the later timestamp comes first in the file.
  EXPECT_LT(content.find("newer"), content.find("older"));
  EXPECT_EQ(content.find("previous content"), std::string::npos);
}

TEST_F(ExportCommand, ACancelledDialogAnswersNullAndWritesNothing) {
  files_.insert_transcript("kept", 100);
  // A null path means the dialog was cancelled: the answer is null and nothing is created.
  EXPECT_EQ(export_answering({{"path", nullptr}}).value(), nullptr);
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(ExportCommand, PlacesThatCannotBeWrittenAreReported) {
  files_.insert_transcript("kept", 100);
  // A relative path is refused as a location that cannot be written to. A missing parent folder is
  // reported with the system's own message.
  EXPECT_EQ(export_answering({{"path", "relative.md"}}).error(),
            R"(that location cannot be written to: "relative.md" is not an absolute path)");
  // Clearing the recorded dialogs lets export_answering wait for the second export's dialog
  // instead of seeing the first one.
  test_.pages().clear();
  const auto missing = out_ / "no-such-folder" / "out.md";
  EXPECT_EQ(export_answering({{"path", missing.string()}}).error(),
            fmt::format("could not write {}: No such file or directory", missing.string()));
}

TEST_F(ExportCommand, OpenSaveDialogsLeaveTheRuntimeFreeForOtherCommands) {
  files_.insert_transcript("kept", 100);
  using Answer = std::expected<nlohmann::ordered_json, std::string>;
  // Calls `command` as a page would; shared, so that an answer after a failed test lands safely.
  const auto call = [&](std::string command) {
    auto answer = std::make_shared<std::promise<Answer>>();
    shell::Invocation invocation;
    invocation.command = std::move(command);
    invocation.key = test_.app().page_key();
    invocation.responder =
        shell::Responder([answer](Answer outcome) { answer->set_value(std::move(outcome)); });
    // The invocation is sent from the main thread, as a page's call would be.
    test_.on_main([&] { test_.app().invoke(std::move(invocation)); });
    return answer->get_future();
  };
  const auto answered = [](std::future<Answer>& future) {
    // The ten-second limit turns a starved runtime into a failure instead of a hung test.
    return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  // More exports than the runtime has workers, none answered yet.
  constexpr std::size_t EXPORTS = 65;
  std::vector<std::future<Answer>> exports;
  for (std::size_t i = 0; i < EXPORTS; ++i) exports.push_back(call("export_transcripts"));
  // Wait until all 65 dialogs are open, so every export is parked at once.
  ASSERT_TRUE(test_.pages().wait_for_dialogs(EXPORTS));

  // Later tasks still get their answer, the dictation's start among them (refused here: nobody
  // is signed in).
  for (const char* command : {"start_dictation", "list_input_devices"}) {
    SCOPED_TRACE(command);
    auto later = call(command);
    // These commands must answer while every export still waits on its dialog.
    ASSERT_TRUE(answered(later));
  }

  std::set<std::string> chosen;
  for (std::size_t i = 0; i < EXPORTS; ++i) {
    const auto path = out_ / fmt::format("export-{}.md", i);
    chosen.insert(path.string());
    // Each answer goes to some open dialog. The test compares sets, so it does not rely on which
    // export receives which path.
    ASSERT_TRUE(test_.app().control("dialog.answer", {{"path", path.string()}}).has_value());
  }
  std::set<std::string> written;
  for (auto& exported : exports) {
    ASSERT_TRUE(answered(exported));
    written.insert(exported.get().value().get<std::string>());
  }
  EXPECT_EQ(written, chosen);
  // Every chosen file must hold the full history.
  for (const auto& path : chosen) EXPECT_NE(read_file(path).find("kept"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::commands::export_
