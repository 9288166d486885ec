#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json_args.h"
#include "base/json_tokens.h"
#include "bindings/descriptions/type_collection.h"
#include "runtime/thread_pool.h"
#include "shell/app.h"
#include "shell/invocation.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::bindings {

// An argument type whose reader works on the tokens of its value as the page wrote them, so that
// it sees a member given twice and reports problems in the order of the text.
template <typename T>
concept TokenArgument = requires(json_tokens::Tokens tokens) {
  decode_token_argument(std::move(tokens), std::type_identity<T>{});
};

// One page call while its command decodes its arguments and runs.
class Call {
 public:
  Call(shell::App& app, std::string_view command,
       const std::variant<nlohmann::json, shell::RawBytes>& body,
       const std::string* body_text = nullptr, const shell::Responder* responder = nullptr)
      : app_(app), command_(command), body_(body), body_text_(body_text), responder_(responder) {}

  shell::App& app() const { return app_; }
  std::string_view command() const { return command_; }

  // The argument under `key`, decoded strictly; failures (kind Argument) carry the whole text the
  // page sees.
  template <typename T>
  error::AppResult<T> arg(std::string_view key) const;

  // The registered application state; its absence is an error of kind Argument.
  template <typename State>
  error::AppResult<std::reference_wrapper<State>> state() const {
    auto state = app_.try_state<State>();
    if (!state) return std::unexpected(state_missing());
    return std::ref(*state);
  }

  // For a command that goes on when a person answers (a dialog): it hands its answer to the
  // returned responder later instead of waiting, so that no runtime worker is held while nobody
  // answers. What the command then returns is not sent. Without a page call to answer, the
  // responder answers nobody.
  shell::Responder answer_later();
  bool answers_later() const { return answers_later_; }

 private:
  error::AppResult<const nlohmann::json*> member(std::string_view key) const;
  // The tokens of the present member `key`, from the text the page sent when there is one.
  json_tokens::Tokens member_tokens(std::string_view key, const nlohmann::json& member) const;
  error::AppError invalid(std::string_view key, std::string_view reason) const;
  error::AppError state_missing() const;

  shell::App& app_;
  std::string_view command_;
  const std::variant<nlohmann::json, shell::RawBytes>& body_;
  const std::string* body_text_;  // the text `body_` was parsed from, when known
  const shell::Responder* responder_;
  bool answers_later_ = false;
};

// A command's answer; ordered so that a record's keys reach the page in their declared order. The
// error reaches the page as its display text.
using CommandOutcome = std::expected<nlohmann::ordered_json, error::AppError>;
using CommandFn = std::function<CommandOutcome(Call&)>;

// Sends a command's answer to the page.
void answer(const shell::Responder& responder, CommandOutcome outcome);

// How the runtime names a task of `command` in the log, and the answer its page gets, should the
// task end by an exception (shell::CALL_FAILED_UNEXPECTEDLY and the exception's text): the page
// would otherwise wait for good.
runtime::JobInfo command_task(std::string_view command, shell::Responder responder);

enum class Execution {
  Sync,   // runs on the thread that delivered the call: the main thread
  Async,  // runs as a task on the runtime
  // Runs as a task in the app's line of work that waits on a server (shell::service_line): any
  // number of calls keep a bounded number of threads and requests, and a quit answers those
  // still waiting at once.
  ServiceLine,
  // As ServiceLine, for work on the account signed in when the call came: a call whose turn comes
  // after another account was signed in (or after a sign-out) is answered
  // ACCOUNT_CHANGED_BEFORE_TURN instead of running under the account now signed in.
  AccountServiceLine,
};

// The answer of an AccountServiceLine call whose account was left before its turn.
inline constexpr std::string_view ACCOUNT_CHANGED_BEFORE_TURN =
    "You signed out before this could start, so it was not sent. Sign in to that account again "
    "to try it.";

struct CommandEntry {
  std::string name;
  Execution execution;
  CommandFn run;
};

// The table of the program's commands. Modules add theirs through register_commands functions.
class CommandTable {
 public:
  void add(std::string_view name, Execution execution, CommandFn run);
  std::vector<CommandEntry> take() { return std::move(entries_); }

 private:
  std::vector<CommandEntry> entries_;
};

// Describes the commands and the records they reach for the pages' typed wrappers. Development
// tools call it; the running app never does.
using DescribeCommands =
    std::function<std::vector<descriptions::CommandDescription>(descriptions::TypeCollection&)>;

// Routes a page call to its command, decodes the arguments and answers exactly once.
// Immutable after construction; thread-safe.
class Dispatcher {
 public:
  explicit Dispatcher(std::vector<CommandEntry> entries, DescribeCommands describe = {});

  // False when `invocation.command` is none of ours; the call is then left unanswered.
  bool dispatch(shell::App& app, shell::Invocation& invocation) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  std::vector<std::string_view> names() const;
  std::optional<Execution> execution(std::string_view name) const;
  const DescribeCommands& describe() const { return describe_; }

 private:
  const CommandEntry* find(std::string_view name) const;

  std::vector<CommandEntry> entries_;  // sorted by name
  DescribeCommands describe_;
};

template <typename T>
error::AppResult<T> Call::arg(std::string_view key) const {
  auto found = member(key);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) {
    if constexpr (json_args::IsOptionalArgument<T>::value) {
      return T{};
    } else {
      return std::unexpected(invalid(
          key, "command " + std::string(command_) + " missing required key " + std::string(key)));
    }
  }
  auto decoded = [&] {
    if constexpr (TokenArgument<T>) {
      return decode_token_argument(member_tokens(key, **found), std::type_identity<T>{});
    } else {
      using json_args::decode_json_argument;
      return decode_json_argument(**found, std::type_identity<T>{});
    }
  }();
  if (!decoded) return std::unexpected(invalid(key, decoded.error()));
  return std::move(*decoded);
}

}  // namespace tarnwick::bindings
