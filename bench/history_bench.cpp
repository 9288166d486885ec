// Search and the statistics on a history of 100,000 transcripts (three years of daily and monthly
// totals), once on the encrypted database and once on the same schema in plain SQLite; prints how
// many times slower each operation is with the encryption.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "crypto/digest.h"
#include "platform/keychain_in_memory.h"
#include "storage/db.h"
#include "storage/db_encryption.h"
#include "storage/db_key.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::storage::db::Database;
namespace sqlite = tarnwick::storage::sqlite;

// Only printed by main. The 100000 in POPULATE's recursive CTE sets how many rows are inserted, so
// the two must be kept equal by hand.
constexpr int TRANSCRIPTS = 100'000;

// Newest transcript at 2025-06-30, one every 15 minutes back from there; one day row per day and
// one month row per month over the same span.
constexpr std::string_view POPULATE = R"sql(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, language, word_count)
SELECT 'um so ' || i,
       'Dictation ' || i || CASE i % 4 WHEN 0 THEN ' about the Quarterly Report'
                                       WHEN 1 THEN ' – Grüße aus München'
                                       WHEN 2 THEN ' with a 50% discount'
                                       ELSE ' for the weekly standup' END,
       1751241600 - i * 900, (i % 300) + 0.5, 'en', 8
FROM n;
INSERT INTO daily_stats (day, words, dictations, seconds, fixes, fillers)
SELECT date(timestamp, 'unixepoch'), SUM(word_count), COUNT(*), SUM(duration_secs), COUNT(*), 0
FROM transcripts GROUP BY 1;
INSERT INTO monthly_stats (month, words_dictated, minutes_recorded, dictation_count,
                           language_counts)
SELECT strftime('%Y-%m', timestamp, 'unixepoch'), SUM(word_count), SUM(duration_secs) / 60.0,
       COUNT(*), '{"en":' || COUNT(*) || '}'
FROM transcripts GROUP BY 1;
COMMIT;
)sql";

// The temporary folder and the two databases in it. Both are built once and shared by every
// benchmark that runs.
struct Histories {
  fs::path dir;
  std::shared_ptr<Database> encrypted;
  std::shared_ptr<Database> plain;
};

// Fills the file at `path` through its own raw SQLite connection. With a non-empty key, the key is
// set before the batch runs, so the batch reads and writes the encrypted file. An empty key leaves
// the file plain. Any failure aborts the process rather than timing a half-filled history.
void populate(const fs::path& path, std::string_view key) {
  auto connection = sqlite::open(path).value();
  if (!key.empty()) {
    if (!tarnwick::storage::db_encryption::set_key(connection.get(), key)) std::abort();
  }
  if (!sqlite::execute_batch(connection.get(), POPULATE)) std::abort();
}

// A function-local static, so the first call builds and fills both histories. main's final call to
// it removes the folder, and if no benchmark ran, that call builds the histories first.
Histories& histories() {
  static Histories made = [] {
    Histories h;
    // A random folder name keeps concurrent runs apart.
    h.dir = fs::temp_directory_path() / ("tarnwick-bench-" + tarnwick::crypto::random_uuid_v4());
    fs::create_directories(h.dir);
    auto keychain = std::make_shared<tarnwick::platform::InMemoryKeychain>();
    h.encrypted = Database::open(h.dir / "encrypted.db", keychain).value();
    h.plain = Database::open_unencrypted_for_testing(h.dir / "plain.db").value();
    // load_or_create_key gets the same keychain and path as Database::open above. Its hex form is
    // the key handed to the raw connection.
    populate(h.dir / "encrypted.db",
             tarnwick::storage::db_key::load_or_create_key(*keychain, h.dir / "encrypted.db")
                 .value()
                 .hex);
    populate(h.dir / "plain.db", "");
    return h;
  }();
  return made;
}

// Arg 1 selects the encrypted history; any other value selects the plain one.
Database& pick(const benchmark::State& state) {
  return state.range(0) == 1 ? *histories().encrypted : *histories().plain;
}

const Database::TimePoint NOW(std::chrono::seconds(1'751'284'800));  // 2025-06-30 12:00 UTC

// Each iteration times a page of 50 results from offset 0 plus the total match count. In POPULATE,
// every i with i % 4 == 0 carries "Quarterly Report", so 25,000 rows contain the term in a case
// other than the query's.
void search_page(benchmark::State& state) {
  auto& db = pick(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.search_transcripts("quarterly report", 50, 0).value());
    benchmark::DoNotOptimize(db.count_transcript_matches("quarterly report").value());
  }
}

// The fixed NOW keeps the figures independent of the clock at run time.
void dashboard(benchmark::State& state) {
  auto& db = pick(state);
  for (auto _ : state) benchmark::DoNotOptimize(db.get_dashboard_stats(NOW).value());
}

void year_range(benchmark::State& state) {
  auto& db = pick(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.get_stats_for_range("2024-07-01", "2025-06-30", NOW).value());
  }
}

// range(0): 1 on SQLCipher, 0 on plain SQLite.
BENCHMARK(search_page)->ArgName("encrypted")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(dashboard)->ArgName("encrypted")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(year_range)->ArgName("encrypted")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The console report, plus each operation's time on SQLCipher over its time on plain SQLite.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  // Prints as the console reporter does, then files each run's adjusted real time under its
  // function name, in either the encrypted or the plain map.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Skips aggregate rows and runs that reported an error.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      // For an args string such as "encrypted:1", the run is filed as encrypted; "encrypted:0" is
      // filed as plain.
      const bool encrypted = run.run_name.args.ends_with("1");
      (encrypted ? encrypted_ : plain_)[name] = run.GetAdjustedRealTime();
    }
  }

  // Prints one ratio per function found in both maps, in name order. For example, 3.0 ms encrypted
  // over 1.5 ms plain prints 2.00.
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, encrypted_time] : encrypted_) {
      const auto plain = plain_.find(name);
      // A zero or missing plain time would leave nothing to divide by, so that function is
      // skipped.
      if (plain == plain_.end() || plain->second <= 0) continue;
      GetOutputStream() << fmt::format("{}: SQLCipher / plain SQLite = {:.2f}\n", name,
                                       encrypted_time / plain->second);
    }
  }

 private:
  // Keyed by function name, so a later run with the same name replaces an earlier one.
  std::map<std::string, double> encrypted_;
  std::map<std::string, double> plain_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fmt::print("{} transcripts per history\n", TRANSCRIPTS);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(histories().dir);
  return 0;
}
