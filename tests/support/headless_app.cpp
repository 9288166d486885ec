/*
 * Drives the headless program through one HeadlessProcess. Ordinary numbered calls go to
 * HeadlessCalls, and calls sent without waiting use a second, high id range. Every wait goes
 * through the process's reads, which record each line in its seen list. So the lookups here
 * (states, events, late answers) first scan what earlier waits already read, and only then read
 * on. Quitting closes standard input and waits for the exit, killing the program when it overruns.
 */
#include "support/headless_app.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace tarnwick::testing {

using nlohmann::json;

namespace {

// A quit that takes longer than this is broken: it only keeps a failing run from hanging. A quit
// of the sanitized program takes a second or two.
constexpr std::chrono::seconds QUIT_PATIENCE{30};

// Time left to the deadline, clamped at zero, so a passed deadline becomes a poll that does not
// wait rather than a negative timeout.
std::chrono::milliseconds until(std::chrono::steady_clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now()));
}

// An answer carries the call's id and is no event; an event line that happens to hold an "id"
// field is not taken as the answer.
bool answers(const json& line, int id) {
  return line.is_object() && line.contains("id") && line["id"] == id && !line.contains("event");
}

}  // namespace

// Only TARNWICK_SELF_TEST is unset; the rest of the environment, HOME included, is inherited from
// the test process.
HeadlessApp::HeadlessApp(const AccountServiceStub& stub)
    : process_({.args = {"--headless", "--api-base", stub.base_url()},
                .env = {{"TARNWICK_SELF_TEST", std::nullopt}}}) {}

bool HeadlessApp::ready() {
  return process_.wait_for([](const json& line) { return line.contains("ready"); }).has_value();
}

json HeadlessApp::invoke(std::string_view command, json args) {
  return calls_.invoke(command, std::move(args));
}

json HeadlessApp::control(std::string_view verb, json fields) {
  return calls_.control(verb, std::move(fields));
}

bool HeadlessApp::reached_state(std::string_view state) {
  return keep_reading_until([&] {
    return std::ranges::any_of(process_.seen(),
                               [&](const json& line) { return is_state(line, state); });
  });
}

bool HeadlessApp::keep_reading_until(const std::function<bool()>& done,
                                     std::chrono::milliseconds interval,
                                     std::chrono::milliseconds patience) {
  // done is asked before the deadline is checked, so a condition that holds at the last look still
  // counts. With the defaults of 200 ms and 120 s that is about six hundred looks.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) return false;
    const auto next_look = now + interval;
    while (std::chrono::steady_clock::now() < next_look) (void)process_.next(until(next_look));
  }
  return true;
}

int HeadlessApp::send_invoke(std::string_view command, json args) {
  // Ids start after 1'000'000 (the first is 1'000'001), while HeadlessCalls numbers from 1, so the
  // two kinds of call do not share an id. send adds the page key, as for any invoke.
  process_.send({{"invoke", command}, {"args", std::move(args)}, {"id", ++unanswered_}});
  return unanswered_;
}

std::optional<json> HeadlessApp::answer_to(int id) {
  const auto& seen = process_.seen();
  // A later call's wait may already have read this answer into seen, where reading on would never
  // meet it again.
  if (const auto found =
          std::ranges::find_if(seen, [&](const json& line) { return answers(line, id); });
      found != seen.end()) {
    return *found;
  }
  return process_.wait_for([&](const json& line) { return answers(line, id); });
}

std::size_t HeadlessApp::count_events(std::string_view name) const {
  return std::ranges::count_if(process_.seen(),
                               [&](const json& line) { return is_event(line, name); });
}

int HeadlessApp::quit() {
  process_.close_input();
  return process_.wait_exit(QUIT_PATIENCE);
}

int HeadlessApp::quit_within(std::chrono::milliseconds patience) {
  process_.close_input();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Reading standard output here keeps that pipe from filling, since wait_exit drains only
  // standard error.
  while (process_.next(until(deadline))) {  // until the end of its output, or of the patience
  }
  // Once the patience is used up, the remaining time is zero, so wait_exit looks once and kills
  // the program if it still runs.
  return process_.wait_exit(until(deadline));
}

std::size_t HeadlessApp::threads() const {
  const auto tasks = std::filesystem::path("/proc") / std::to_string(process_.pid()) / "task";
  // A missing task folder sets the error, which ends the loop with a count of 0.
  std::error_code unreadable;  // gone: no threads
  std::size_t count = 0;
  for (std::filesystem::directory_iterator task(tasks, unreadable), end; !unreadable && task != end;
       task.increment(unreadable)) {
    ++count;
  }
  return count;
}

}  // namespace tarnwick::testing
