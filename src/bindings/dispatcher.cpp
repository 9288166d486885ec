/*
 * Routes a page's invocation to a native command by name and makes sure each command it finds gets
 * an answer. The dispatcher sorts its entries once and finds a name by binary search. Sync entries
 * run at once inside dispatch. The others take over the invocation and run later as a job, either
 * in the app's service line or spawned on the runtime. Account-bound service-line jobs check the
 * account counter again before they run, and a guard answers any job that is dropped without
 * running. A Call gives a command its arguments, reading members from the JSON body and naming the
 * command in each argument error.
 */
#include "bindings/dispatcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <utility>

#include "auth/account_state.h"
#include "bindings/shutdown_refusal.h"
#include "shell/app.h"
#include "shell/call_job.h"
#include "shell/service_line.h"

namespace tarnwick::bindings {

// Every argument error names both the key and the command, e.g. "invalid args `id` for command
// `delete_transcript`: ...".
error::AppError Call::invalid(std::string_view key, std::string_view reason) const {
  return error::AppError::argument(
      fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

error::AppResult<const nlohmann::json*> Call::member(std::string_view key) const {
  const auto* json = std::get_if<nlohmann::json>(&body_);
  // A bytes body has no members, so any key lookup on it fails.
  if (!json) {
    return std::unexpected(invalid(
        key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command_, key)));
  }
  // A JSON body that is not an object, such as null or an array, makes every key read as absent
  // instead of causing an error.
  if (!json->is_object()) return nullptr;
  const auto it = json->find(key);
  // The pointer points into the call's body and is valid only as long as that body lives.
  return it == json->end() ? nullptr : &*it;
}

json_tokens::Tokens Call::member_tokens(std::string_view key, const nlohmann::json& member) const {
  // Prefers tokens cut from the original text. If there is no text, or either step fails, the
  // tokens are built from the parsed member instead.
  if (body_text_) {
    // The tree was parsed from this text, so the text parses again and holds the member.
    if (auto tokens = json_tokens::tokens_from_text(*body_text_)) {
      if (auto found = json_tokens::member_tokens(std::move(*tokens), key))
        return std::move(*found);
    }
  }
  return json_tokens::tokens_from_value(member);
}

error::AppError Call::state_missing() const {
  return error::AppError::argument(fmt::format(
      "state not managed for field `state` on command `{}`. You must call `.manage()` before "
      "using this command",
      command_));
}

// Appends the entry without checking for a duplicate name.
void CommandTable::add(std::string_view name, Execution execution, CommandFn run) {
  entries_.push_back(CommandEntry{std::string(name), execution, std::move(run)});
}

Dispatcher::Dispatcher(std::vector<CommandEntry> entries, DescribeCommands describe)
    : entries_(std::move(entries)), describe_(std::move(describe)) {
  // Sorted once here; find relies on this order.
  std::sort(entries_.begin(), entries_.end(),
            [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; });
}

void answer(const shell::Responder& responder, CommandOutcome outcome) {
  if (outcome) {
    responder.resolve(std::move(*outcome));
  } else {
    // The one place a command's error becomes the text the page receives.
    responder.reject(outcome.error().display());
  }
}

// Marks the call so that run_and_answer does not answer it; the command must then answer through
// the returned responder. The responder is an empty Responder when the call has none.
shell::Responder Call::answer_later() {
  answers_later_ = true;
  return responder_ ? *responder_ : shell::Responder();
}

const CommandEntry* Dispatcher::find(std::string_view name) const {
  // Exact, case-sensitive and allocation-free: a binary search over the sorted names.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const CommandEntry& entry, std::string_view wanted) {
                                     return std::string_view(entry.name) < wanted;
                                   });
  // lower_bound lands on the first name not less than the one wanted, e.g. "c" when looking for
  // "b" among "a" and "c". The equality check turns that near miss into null.
  if (it == entries_.end() || it->name != name) return nullptr;
  return &*it;
}

std::vector<std::string_view> Dispatcher::names() const {
  std::vector<std::string_view> names;
  // The names come out in sorted order. The views point into entries_ and stay valid as long as
  // the dispatcher.
  for (const auto& entry : entries_) names.push_back(entry.name);
  return names;
}

std::optional<Execution> Dispatcher::execution(std::string_view name) const {
  const auto* entry = find(name);
  return entry ? std::optional(entry->execution) : std::nullopt;
}

namespace {

void run_and_answer(const CommandEntry& entry, shell::App& app,
                    const shell::Invocation& invocation) {
  // body_text is passed as null when the invocation has none, so member_tokens then builds tokens
  // from the parsed tree.
  Call call(app, entry.name, invocation.body,
            invocation.body_text ? &*invocation.body_text : nullptr, &invocation.responder);
  auto outcome = entry.run(call);
  // A command that called answer_later answers for itself, so the outcome returned here is
  // dropped.
  if (!call.answers_later()) answer(invocation.responder, std::move(outcome));
}

// Answers a call whose job was dropped unrun (a quit stopped the line it waited in) as a call the
// runtime refused: its page must not wait for good.
class AnswerIfUnrun {
 public:
  explicit AnswerIfUnrun(shell::Responder responder) : responder_(std::move(responder)) {}
  // Moving clears the source's due flag, so only the last owner can answer.
  AnswerIfUnrun(AnswerIfUnrun&& other) noexcept
      : responder_(std::move(other.responder_)), due_(std::exchange(other.due_, false)) {}
  AnswerIfUnrun(const AnswerIfUnrun&) = delete;
  AnswerIfUnrun& operator=(const AnswerIfUnrun&) = delete;
  AnswerIfUnrun& operator=(AnswerIfUnrun&&) = delete;
  ~AnswerIfUnrun() {
    // Rejects with the runtime's shutting-down error if ran was never called.
    if (due_) answer(responder_, std::unexpected(runtime_shutting_down()));
  }

  void ran() { due_ = false; }

 private:
  shell::Responder responder_;
  bool due_ = true;
};

}  // namespace

runtime::JobInfo command_task(std::string_view command, shell::Responder responder) {
  // Labels the job "command <name>" and ties it to the responder.
  return shell::call_job(fmt::format("command {}", command), std::move(responder));
}

bool Dispatcher::dispatch(shell::App& app, shell::Invocation& invocation) const {
  const CommandEntry* entry = find(invocation.command);
  // Returning false tells the caller that no command has this name; nothing is answered here.
  if (!entry) return false;
  if (entry->execution == Execution::Sync) {
    run_and_answer(*entry, app, invocation);
    return true;
  }
  // The task owns the call; its arguments are decoded there, after the dispatcher returned.
  const shell::Responder responder = invocation.responder;
  if (entry->execution == Execution::ServiceLine ||
      entry->execution == Execution::AccountServiceLine) {
    // The account the call was made under; none for work of no account's.
    std::optional<uint64_t> account;
    if (entry->execution == Execution::AccountServiceLine) {
      // A snapshot of the account counter at dispatch time.
      account = app.state<auth::AccountState>().account_changes.load();
    }
    // Refused or dropped unrun, the job answers as it goes.
    (void)shell::service_line(app).push(
        [entry, &app, invocation = std::move(invocation), account,
         unrun = AnswerIfUnrun(responder)](std::stop_token) mutable {
          // Called first, so that once the job has begun the guard's destructor no longer answers.
          unrun.ran();
          // If the counter changed between dispatch and this turn, e.g. it read 4 at dispatch and
          // 5 now, the call is rejected with an auth error instead of running under another
          // account.
          if (account && *account != app.state<auth::AccountState>().account_changes.load()) {
            answer(
                invocation.responder,
                std::unexpected(error::AppError::auth(std::string(ACCOUNT_CHANGED_BEFORE_TURN))));
            return;
          }
          // The job holds entry as a pointer into entries_ and app by reference, so the dispatcher
          // and the app must outlive every queued job.
          run_and_answer(*entry, app, invocation);
        },
        command_task(entry->name, responder));
    return true;
  }
  const bool spawned = app.runtime().spawn(
      [entry, &app, invocation = std::move(invocation)] {
        run_and_answer(*entry, app, invocation);
      },
      command_task(entry->name, responder));
  // A refused spawn runs nothing, so the call is answered here with the shutting-down error.
  if (!spawned) answer(responder, std::unexpected(runtime_shutting_down()));
  return true;
}

}  // namespace tarnwick::bindings
