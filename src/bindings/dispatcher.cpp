#include "bindings/dispatcher.h"

#include <fmt/format.h>

#include <algorithm>

#include "shell/app.h"
#include "state.h"

namespace tarnwick::bindings {

std::string Call::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::expected<const nlohmann::json*, std::string> Call::member(std::string_view key) const {
  const auto* json = std::get_if<nlohmann::json>(&body_);
  if (!json) {
    return std::unexpected(invalid(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                         command_, key)));
  }
  if (!json->is_object()) return nullptr;
  const auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

std::expected<std::reference_wrapper<state::AppState>, std::string> Call::state() const {
  auto state = app_.try_state<state::AppState>();
  if (!state) {
    return std::unexpected(fmt::format(
        "state not managed for field `state` on command `{}`. You must call `.manage()` before "
        "using this command",
        command_));
  }
  return std::ref(*state);
}

void CommandTable::add(std::string name, Execution execution, CommandFn run) {
  specs_.push_back(CommandSpec{std::move(name), execution, std::move(run)});
}

Dispatcher::Dispatcher(std::vector<CommandSpec> specs) : specs_(std::move(specs)) {
  std::sort(specs_.begin(), specs_.end(),
            [](const CommandSpec& a, const CommandSpec& b) { return a.name < b.name; });
}

const CommandSpec* Dispatcher::find(std::string_view name) const {
  // Exact, case-sensitive and allocation-free: a binary search over the sorted names.
  const auto it = std::lower_bound(specs_.begin(), specs_.end(), name,
                                   [](const CommandSpec& spec, std::string_view wanted) {
                                     return std::string_view(spec.name) < wanted;
                                   });
  if (it == specs_.end() || it->name != name) return nullptr;
  return &*it;
}

std::vector<std::string_view> Dispatcher::names() const {
  std::vector<std::string_view> names;
  for (const auto& spec : specs_) names.push_back(spec.name);
  return names;
}

namespace {

void run_and_answer(const CommandSpec& spec, shell::App& app, const shell::Invocation& invocation) {
  Call call(app, spec.name, invocation.body);
  auto outcome = spec.run(call);
  if (outcome) {
    invocation.responder.resolve(std::move(*outcome));
  } else {
    invocation.responder.reject(std::move(outcome.error()));
  }
}

}  // namespace

bool Dispatcher::dispatch(shell::App& app, shell::Invocation& invocation) const {
  const CommandSpec* spec = find(invocation.command);
  if (!spec) return false;
  if (spec->execution == Execution::Sync) {
    run_and_answer(*spec, app, invocation);
    return true;
  }
  // The task owns the call; its arguments are decoded there, after the dispatcher returned.
  const shell::Responder responder = invocation.responder;
  const bool spawned = app.runtime().spawn([spec, &app, invocation = std::move(invocation)] {
    run_and_answer(*spec, app, invocation);
  });
  if (!spawned) responder.reject("the runtime is shutting down");
  return true;
}

}  // namespace tarnwick::bindings
