#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.h"
#include "storage/models.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::runtime {
class JobQueue;
}

namespace tarnwick::services::streaming_transcript {

// How many retries of stored transcripts run at once, the user's and the app's together; each
// sends at most two uploads at a time, so this bounds the uploads and the threads they take, and
// leaves the rest of the app's service line to its other work.
inline constexpr std::size_t RETRIES_AT_ONCE = 2;

// A stored transcript as a retry was asked for it: by its turn an account change or a set-aside
// may have made its id the id of another history's row. The recording session names the
// dictation in any history (none for a single file), and the data root tells whose recordings the
// retry would read.
struct RetryKey {
  std::filesystem::path data_root;
  storage::models::TranscriptIdentity row;

  auto operator<=>(const RetryKey&) const = default;
  bool operator==(const RetryKey&) const = default;
};

// The answer of a retry whose transcript is no longer the one asked for by its turn.
inline constexpr std::string_view TRANSCRIPT_CHANGED =
    "The transcript changed before its retry could start.";
// The answer of a retry asked for by a user who signed out before its turn: the transcript stays in
// that account's history.
inline constexpr std::string_view SIGNED_OUT_BEFORE_RETRY =
    "You signed out before this transcript's retry could start. Sign in to that account again to "
    "retry it.";

// The key of transcript `transcript_id` in the history open now; the database's error text when
// it cannot be read.
[[nodiscard]] std::expected<RetryKey, std::string> retry_key(shell::App& app,
                                                             int64_t transcript_id);
// Whether `key` still names the transcript it named when it was made.
bool still_names_it(shell::App& app, const RetryKey& key);

// Who asked for a retry: what the user asked for goes before what the app takes up by itself.
enum class Asker { User, App };

// What a retry gives: the transcript as the retry left it, or why it gave none.
using RetryOutcome = error::AppResult<storage::models::TranscriptRecord>;
// A retry's outcome that is known only by its text.
RetryOutcome retry_failure(std::string why);

// The retry itself; it must stop where it stands once its stop token is requested.
using RetryWork = std::move_only_function<RetryOutcome(std::stop_token)>;
// Hears the outcome of the retry it asked for, on the thread that ran it.
using RetryAnswer = std::move_only_function<void(const RetryOutcome&)>;

// The one line that every retry of a stored transcript waits in, asked for by the user (a retry
// click) or by the app (a resume at start, a take-up after a set-aside): RETRIES_AT_ONCE of them
// take their turns at a time in the app's service line (`within`), in the order they were asked
// for, the user's first, and the others wait here without holding a thread. A transcript is
// retried once at a time: whoever asks for it while its retry waits or runs gets that retry's
// outcome. Once `stop` is requested (the app quits, which stops the service line as well) the
// running retries find their stop token requested, and what still waits, or is asked for later,
// is answered TRANSCRIPTION_STOPPED unrun: the next start takes it up. Thread-safe.
class RetryLine {
 public:
  RetryLine(runtime::JobQueue& within, std::stop_token stop);
  RetryLine(const RetryLine&) = delete;
  RetryLine& operator=(const RetryLine&) = delete;
  ~RetryLine();

  // Queues `work` for `key` and gives its outcome to `answer` once it ran; when a retry of `key`
  // waits or runs already, `work` is dropped and `answer` gets that retry's outcome, and a user's
  // ask moves a waiting retry ahead of the app's.
  void ask(RetryKey key, Asker asker, RetryWork work, RetryAnswer answer);
  // Takes `answer` for the outcome of the retry of `key` when one waits or runs; false, with
  // `answer` left as it was, when none does.
  bool join(const RetryKey& key, RetryAnswer& answer);
  // Takes the retry of `key` out of the line, for a transcript that is gone: one that waits is
  // answered `why` at once, unrun; one that runs is stopped where it stands and answered `why`,
  // and its place goes to the next as soon as it stopped. Nothing happens when none waits or runs.
  void withdraw(const RetryKey& key, std::string_view why);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::stop_callback<std::function<void()>> on_stop_;
};

// The app's one line, made on first use.
RetryLine& retry_line(shell::App& app);

}  // namespace tarnwick::services::streaming_transcript
