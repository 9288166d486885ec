#include "services/streaming_transcript/retry_line.h"

#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/account_state.h"
#include "auth/session.h"
#include "base/log.h"
#include "base/try.h"
#include "runtime/either_stop.h"
#include "runtime/job_queue.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/part_retry.h"
#include "shell/app.h"
#include "shell/service_line.h"
#include "storage/db.h"

namespace tarnwick::services::streaming_transcript {

namespace {

// The outcome of `work`; an exception it ends by is its error, so that nobody waits for good.
RetryOutcome run_caught(RetryWork& work, std::stop_token stop) {
  try {
    return work(std::move(stop));
  } catch (const std::exception& failure) {
    log::error(LOG_TARGET, "transcript retry ended by an exception: {}", failure.what());
    return retry_failure(failure.what());
  } catch (...) {
    log::error(LOG_TARGET, "transcript retry ended by an unknown exception");
    return retry_failure("unknown exception");
  }
}

void answer_all(std::vector<RetryAnswer>& answers, const RetryOutcome& outcome) {
  for (auto& answer : answers) answer(outcome);
}

}  // namespace

struct RetryLine::Shared : std::enable_shared_from_this<Shared> {
  // One retry asked for: its work until it runs, everyone waiting for its outcome, and what stops
  // it alone.
  struct Retry {
    RetryWork work;
    std::vector<RetryAnswer> answers;
    std::stop_source stop = {};
    // Why it was taken out of the line while it ran: the answer of whoever asks for it until then.
    std::optional<std::string> withdrawn = std::nullopt;
  };

  Shared(runtime::JobQueue& within, std::stop_token stop)
      : turns(within, RETRIES_AT_ONCE, std::move(stop)) {}

  void ask(RetryKey key, Asker asker, RetryWork work, RetryAnswer answer) {
    switch (enter(std::move(key), asker, std::move(work), answer)) {
      case Entered::Joined:
        return;
      case Entered::Refused:
        answer(retry_failure(std::string(TRANSCRIPTION_STOPPED)));
        return;
      case Entered::Queued:
        break;
    }
    // One turn for each retry queued; a turn runs whichever retry is first in line by then.
    if (!turns.push([self = shared_from_this()](std::stop_token stop) {
          self->take_turn(std::move(stop));
        })) {
      stop();
    }
  }

  enum class Entered { Queued, Joined, Refused };

  // Puts the ask in line, or with the retry of `key` that waits or runs; takes `answer` unless the
  // line has stopped.
  Entered enter(RetryKey key, Asker asker, RetryWork work, RetryAnswer& answer) {
    std::lock_guard lock(mutex);
    if (stopped) return Entered::Refused;
    if (auto asked = pending.find(key); asked != pending.end()) {
      asked->second.answers.push_back(std::move(answer));
      if (asker == Asker::User && std::erase(asked_by_app, key) > 0) {
        asked_by_user.push_back(std::move(key));
      }
      return Entered::Joined;
    }
    Retry retry{.work = std::move(work), .answers = {}};
    retry.answers.push_back(std::move(answer));
    pending.emplace(key, std::move(retry));
    (asker == Asker::User ? asked_by_user : asked_by_app).push_back(std::move(key));
    return Entered::Queued;
  }

  void take_turn(std::stop_token line_stop) {
    RetryKey key;
    RetryWork work;
    std::stop_token own_stop;
    {
      std::lock_guard lock(mutex);
      auto& line = asked_by_user.empty() ? asked_by_app : asked_by_user;
      if (line.empty()) return;  // answered when the line stopped, or taken out of it
      key = std::move(line.front());
      line.pop_front();
      auto& retry = pending.at(key);
      work = std::move(retry.work);
      own_stop = retry.stop.get_token();
    }
    RetryOutcome outcome = [&] {
      const runtime::EitherStop stop(std::move(line_stop), std::move(own_stop));
      return run_caught(work, stop.token());
    }();
    work = nullptr;  // what the retry holds goes before anyone hears of its end
    std::vector<RetryAnswer> answers;
    {
      std::lock_guard lock(mutex);
      auto retried = pending.extract(key);
      answers = std::move(retried.mapped().answers);
      if (retried.mapped().withdrawn) outcome = retry_failure(*retried.mapped().withdrawn);
    }
    answer_all(answers, outcome);
  }

  void withdraw(const RetryKey& key, std::string_view why) {
    std::vector<RetryAnswer> answers;
    std::stop_source running{std::nostopstate};
    decltype(pending)::node_type unrun;  // what its work holds goes outside the lock
    {
      std::lock_guard lock(mutex);
      auto asked = pending.find(key);
      if (asked == pending.end()) return;
      answers = std::exchange(asked->second.answers, {});
      if (std::erase(asked_by_user, key) + std::erase(asked_by_app, key) > 0) {
        unrun = pending.extract(asked);
      } else {
        asked->second.withdrawn = std::string(why);
        running = asked->second.stop;
      }
    }
    // Outside the lock: the retry's stop callbacks (its uploads' aborts) run here.
    running.request_stop();
    answer_all(answers, retry_failure(std::string(why)));
  }

  // What still waits is answered unrun; the running retries were stopped through their turns.
  void stop() {
    std::vector<Retry> dropped;
    {
      std::lock_guard lock(mutex);
      stopped = true;
      for (auto* line : {&asked_by_user, &asked_by_app}) {
        for (auto& key : *line) dropped.push_back(std::move(pending.extract(key).mapped()));
        line->clear();
      }
    }
    turns.stop();
    if (!dropped.empty()) {
      log::info(LOG_TARGET, "{} transcript retries left to the next start: the app is quitting",
                dropped.size());
    }
    for (auto& retry : dropped)
      answer_all(retry.answers, retry_failure(std::string(TRANSCRIPTION_STOPPED)));
  }

  runtime::JobQueue turns;
  mutable std::mutex mutex;
  // Guarded by mutex:
  bool stopped = false;
  std::map<RetryKey, Retry> pending;   // waiting or running
  std::deque<RetryKey> asked_by_user;  // waiting, in the order asked
  std::deque<RetryKey> asked_by_app;
};

RetryLine::RetryLine(runtime::JobQueue& within, std::stop_token stop)
    : shared_(std::make_shared<Shared>(within, stop)),
      on_stop_(std::move(stop), [shared = shared_] { shared->stop(); }) {}

RetryLine::~RetryLine() { shared_->stop(); }

void RetryLine::ask(RetryKey key, Asker asker, RetryWork work, RetryAnswer answer) {
  shared_->ask(std::move(key), asker, std::move(work), std::move(answer));
}

bool RetryLine::join(const RetryKey& key, RetryAnswer& answer) {
  std::lock_guard lock(shared_->mutex);
  auto asked = shared_->pending.find(key);
  if (asked == shared_->pending.end()) return false;
  asked->second.answers.push_back(std::move(answer));
  return true;
}

void RetryLine::withdraw(const RetryKey& key, std::string_view why) { shared_->withdraw(key, why); }

RetryOutcome retry_failure(std::string why) {
  return std::unexpected(error::AppError::other(std::move(why)));
}

RetryLine& retry_line(shell::App& app) {
  if (auto line = app.try_state<RetryLine>()) return *line;
  // Or a caller racing this one did.
  (void)app.manage(std::make_shared<RetryLine>(shell::service_line(app), app.shutdown_token()));
  return app.state<RetryLine>();
}

std::expected<RetryKey, std::string> retry_key(shell::App& app, int64_t transcript_id) {
  auto data_root = auth::session::active_data_root(app);
  auto db = TRY(history_db(app, data_root));
  auto session_id = db->streaming_session_id(transcript_id);
  if (!session_id) return std::unexpected(session_id.error().display());
  return RetryKey{.data_root = std::move(data_root),
                  .row = {.id = transcript_id, .session_id = std::move(*session_id)}};
}

bool still_names_it(shell::App& app, const RetryKey& key) {
  auto now = retry_key(app, key.row.id);
  return now && *now == key;
}

}  // namespace tarnwick::services::streaming_transcript
