#include "shell/headless/headless_channel.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_input.h"
#include "base/json_member_text.h"

namespace tarnwick::shell::headless {

namespace {

constexpr char READY_BYTE = 1;
constexpr char SHUTDOWN_BYTE = 0;

// The id of a line that is not a JSON object as a whole, when its outline still shows one (a
// string elsewhere in it that is not valid UTF-8, say), so that the caller learns which call
// failed.
nlohmann::json readable_id(std::string_view line) {
  return json_input::member_value(line, "id").value_or(nullptr);
}

// Takes the member `key` out of `message`; `fallback` when it is absent.
nlohmann::json take_member(nlohmann::json& message, const char* key, nlohmann::json fallback) {
  const auto it = message.find(key);
  return it == message.end() ? std::move(fallback) : std::move(*it);
}

std::string text_member(const nlohmann::json& message, const char* key, std::string fallback) {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

// An answer to a dialog, which the app may show, and wait on, while it sets up.
bool answers_a_dialog(std::string_view line) {
  const auto message = json_input::parse(line);
  return message && message->is_object() && text_member(*message, "control", "") == "dialog.answer";
}

}  // namespace

HeadlessChannel::HeadlessChannel(int input_fd, LineWriter writer)
    : input_fd_(input_fd), writer_(std::move(writer)) {
  if (::pipe(wake_pipe_) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
}

HeadlessChannel::~HeadlessChannel() {
  shutdown();
  for (int fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void HeadlessChannel::shutdown() {
  if (wake_pipe_[1] >= 0) (void)!::write(wake_pipe_[1], &SHUTDOWN_BYTE, 1);
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

std::shared_ptr<HeadlessChannel> HeadlessChannel::on_stdio() {
  return std::make_shared<HeadlessChannel>(STDIN_FILENO, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

void HeadlessChannel::write(const nlohmann::ordered_json& message) {
  std::lock_guard lock(write_mutex_);
  write_locked(message);
}

void HeadlessChannel::write_locked(const nlohmann::ordered_json& message) {
  writer_(message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void HeadlessChannel::deliver_event(const Event& event) {
  nlohmann::ordered_json message{
      {"event", event.name},
      {"payload", event.payload},
      {"target", event.target ? nlohmann::json(*event.target) : nlohmann::json(nullptr)}};
  {
    // Work the app starts while it sets up (a resumed transcript, say) can send events before the
    // ready line: they wait for it, so the line that hands over the key is always the first.
    std::lock_guard lock(write_mutex_);
    if (!ready_) {
      events_before_ready_.push_back(std::move(message));
      return;
    }
  }
  write(message);
}

void HeadlessChannel::deliver_dialog(const nlohmann::json& dialog) { write({{"dialog", dialog}}); }

void HeadlessChannel::on_ready(App& app) {
  {
    // Whoever holds the other end of the channel plays the pages, so it is handed their key.
    std::lock_guard lock(write_mutex_);
    write_locked({{"ready", true}, {"key", app.page_key()}});
    for (const auto& event : events_before_ready_) write_locked(event);
    events_before_ready_.clear();
    ready_ = true;
  }
  {
    std::lock_guard lock(lines_mutex_);
    taking_lines_ = true;
  }
  // The reader handles what it held from here on, in the order it came.
  if (wake_pipe_[1] >= 0) (void)!::write(wake_pipe_[1], &READY_BYTE, 1);
}

void HeadlessChannel::attach(App& app) {
  reader_ = std::thread([this, &app] { read_loop(app); });
}

bool HeadlessChannel::ready_for_lines() {
  std::lock_guard lock(lines_mutex_);
  return taking_lines_;
}

void HeadlessChannel::take_line(App& app, std::string line) {
  {
    std::lock_guard lock(lines_mutex_);
    if (!taking_lines_) {
      // A dialog the app shows while it sets up waits for its answer; everything else waits for
      // the ready line, the lines held before this one included.
      if (!answers_a_dialog(line)) {
        if (held_bytes_ + line.size() > MAX_HELD_BYTES) {
          answer(readable_id(line), std::unexpected(std::string(HELD_INPUT_FULL)));
          return;
        }
        held_bytes_ += line.size();
        held_lines_.push_back(std::move(line));
        return;
      }
    }
  }
  if (ready_for_lines()) handle_held_lines(app);
  handle_line(app, line);
}

void HeadlessChannel::handle_held_lines(App& app) {
  std::vector<std::string> held;
  {
    std::lock_guard lock(lines_mutex_);
    held.swap(held_lines_);
    held_bytes_ = 0;
  }
  for (const auto& line : held) handle_line(app, line);
}

bool HeadlessChannel::wait_until_ready() {
  for (;;) {
    if (ready_for_lines()) return true;
    pollfd wake{wake_pipe_[0], POLLIN, 0};
    if (wake_pipe_[0] < 0) return false;
    if (::poll(&wake, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    char byte = SHUTDOWN_BYTE;
    if (::read(wake_pipe_[0], &byte, 1) != 1 || byte != READY_BYTE) return false;
  }
}

void HeadlessChannel::answer(const nlohmann::json& id,
                             std::expected<nlohmann::ordered_json, std::string> outcome) {
  if (outcome) {
    write({{"id", id}, {"ok", std::move(*outcome)}});
  } else {
    write({{"id", id}, {"err", std::move(outcome.error())}});
  }
}

void HeadlessChannel::handle_line(App& app, const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  // Bounded, so that no copy or answer of a deeply nested value can overflow the stack.
  auto parsed = json_input::parse(line);
  if (!parsed) {
    const bool too_deep = parsed.error().kind == json_input::ParseError::Kind::TooDeep;
    answer(readable_id(line),
           std::unexpected(too_deep ? std::string(json_input::TOO_DEEP)
                                    : "input is not valid JSON: " + parsed.error().message));
    return;
  }
  if (!parsed->is_object()) {
    answer(nullptr, std::unexpected(std::string("input is not a JSON object")));
    return;
  }
  auto& message = *parsed;
  const nlohmann::json id = message.value("id", nlohmann::json(nullptr));
  const std::string window = text_member(message, "window", "main");

  // Both reach the program as a page's call would: with the key the pages got at launch, from the
  // page's origin ("origin": the address of a page served from elsewhere).
  const auto call = [&]() -> std::optional<Invocation> {
    if (const auto command = message.find("invoke");
        command != message.end() && command->is_string()) {
      Invocation invocation;
      invocation.command = command->get<std::string>();
      invocation.body = take_member(message, "args", nlohmann::json::object());
      if (const auto args = json_input::member_text(line, "args")) invocation.body_text = *args;
      return invocation;
    }
    if (const auto name = message.find("emit"); name != message.end() && name->is_string()) {
      Invocation invocation;
      invocation.command = "event:emit";
      invocation.body = nlohmann::json{{"event", name->get<std::string>()},
                                       {"payload", take_member(message, "payload", nullptr)}};
      return invocation;
    }
    return std::nullopt;
  }();
  if (call) {
    Invocation invocation = std::move(*call);
    invocation.window = window;
    invocation.key = text_member(message, "key", "");
    if (const auto origin = message.find("origin"); origin != message.end() && origin->is_string())
      invocation.origin = PageOrigin::remote(origin->get<std::string>());
    invocation.responder = Responder([this, id](auto outcome) { answer(id, std::move(outcome)); });
    // Page calls reach the program on the main thread, one at a time.
    auto posted = app.loop().post([&app, invocation = std::move(invocation)]() mutable {
      app.invoke(std::move(invocation));
    });
    if (!posted) answer(id, std::unexpected(posted.error()));
    return;
  }
  if (const auto verb = message.find("control"); verb != message.end() && verb->is_string()) {
    answer(id, app.control(verb->get<std::string>(), message));
    return;
  }
  answer(id, std::unexpected(std::string("expected one of invoke, emit or control")));
}

void HeadlessChannel::read_loop(App& app) {
  std::string pending;
  std::array<char, 4096> buffer{};
  for (;;) {
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, wake_pipe_[0] >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) {
      char byte = SHUTDOWN_BYTE;
      if (::read(wake_pipe_[0], &byte, 1) != 1 || byte != READY_BYTE) return;  // shutting down
      handle_held_lines(app);
      continue;
    }
    const ssize_t count = ::read(input_fd_, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    // Each byte is looked at once: a line of many megabytes arrives in thousands of reads, and
    // searching it from its start after each one would take quadratic time.
    const std::size_t scanned = pending.size();
    pending.append(buffer.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end = pending.find('\n', scanned); end != std::string::npos;
         end = pending.find('\n', start)) {
      take_line(app, pending.substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) take_line(app, std::move(pending));
  // Lines written before the app was ready and the input ended (a script piped in) are still
  // answered once it is; without any, the end of input is a quit at once, even while it sets up.
  bool held = false;
  {
    std::lock_guard lock(lines_mutex_);
    held = !taking_lines_ && !held_lines_.empty();
  }
  if (held) {
    if (!wait_until_ready()) return;
    handle_held_lines(app);
  }
  app.request_exit();
}

}  // namespace tarnwick::shell::headless
