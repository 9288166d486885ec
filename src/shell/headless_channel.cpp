/*
 * Runs the JSON-lines channel: on_ready writes the ready line and starts a thread that reads
 * input, splits it into lines and hands each to handle_line. Invoke and emit lines are posted to
 * the app's loop and answered from there through answer, while control lines are answered on the
 * calling thread. write serializes every outgoing line under write_mutex_. shutdown wakes the
 * reader through the self-pipe and joins it.
 */
#include "shell/headless_channel.h"

#include <poll.h>
#include <unistd.h>

#include <array>

namespace tarnwick::shell {

namespace {

std::string text_member(const nlohmann::json& message, const char* key, std::string fallback) {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

}  // namespace

HeadlessChannel::HeadlessChannel(int input_fd, LineWriter writer)
    : input_fd_(input_fd), writer_(std::move(writer)) {
  // Without a pipe both ends stay -1, so shutdown cannot wake the reader and read_loop polls the
  // input alone.
  if (::pipe(wake_pipe_) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
}

HeadlessChannel::~HeadlessChannel() {
  shutdown();
  for (int fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void HeadlessChannel::shutdown() {
  if (wake_pipe_[1] >= 0) {
    const char byte = 0;
    (void)!::write(wake_pipe_[1], &byte, 1);
  }
  // The join is skipped when shutdown runs on the reader's own thread, because std::thread refuses
  // a self-join.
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
  // The error handler replaces invalid UTF-8 instead of throwing. The text is built before the
  // lock, so only the writer call is serialized.
  const auto line = message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::lock_guard lock(write_mutex_);
  writer_(line);
}

void HeadlessChannel::deliver_event(const Event& event) {
  write({{"event", event.name},
         {"payload", event.payload},
         {"target", event.target ? nlohmann::json(*event.target) : nlohmann::json(nullptr)}});
}

void HeadlessChannel::deliver_dialog(const nlohmann::json& dialog) {
  write({{"dialog", dialog}});
}

void HeadlessChannel::on_ready(App& app) {
  write({{"ready", true}});
  reader_ = std::thread([this, &app] { read_loop(app); });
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
  // Lines holding only spaces, tabs or carriage returns are dropped without an answer.
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  auto message = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) {
    answer(nullptr, std::unexpected(std::string("input is not a JSON object")));
    return;
  }
  // A missing id is answered with id null, and a missing window defaults to main.
  const nlohmann::json id = message.value("id", nlohmann::json(nullptr));
  const std::string window = text_member(message, "window", "main");

  if (const auto command = message.find("invoke"); command != message.end() && command->is_string()) {
    Invocation invocation;
    invocation.command = command->get<std::string>();
    invocation.body = message.value("args", nlohmann::json::object());
    invocation.window = window;
    // The responder captures this, so the channel must outlive every pending invocation.
    invocation.responder = Responder([this, id](auto outcome) { answer(id, std::move(outcome)); });
    // Page calls reach the program on the main thread, one at a time.
    auto posted = app.loop().post([&app, invocation = std::move(invocation)]() mutable {
      app.invoke(std::move(invocation));
    });
    // When the loop refuses the post, the call is answered with that error at once.
    if (!posted) answer(id, std::unexpected(posted.error()));
    return;
  }
  if (const auto name = message.find("emit"); name != message.end() && name->is_string()) {
    auto payload = message.value("payload", nlohmann::json(nullptr));
    auto posted = app.loop().post([this, &app, id, window, name = name->get<std::string>(),
                                   payload = std::move(payload)]() mutable {
      auto sent = app.events().emit_from_page(window, name, std::move(payload));
      answer(id, sent ? std::expected<nlohmann::json, std::string>(nullptr)
                      : std::unexpected(sent.error()));
    });
    if (!posted) answer(id, std::unexpected(posted.error()));
    return;
  }
  if (const auto verb = message.find("control"); verb != message.end() && verb->is_string()) {
    // Control verbs run directly on the thread handling the line, not on the loop.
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
    // A wake byte ends the loop without request_exit, unlike the end of input.
    if (fds[1].revents) return;  // shutting down
    const ssize_t count = ::read(input_fd_, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(count));
    // Each complete line is handled and then erased, and a tail without a newline waits for the
    // next read. Reading "a\nb" handles a and keeps b.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      handle_line(app, pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  // At the end of input, or on a read or poll error, an unterminated last line is still handled
  // before the app is asked to quit.
  if (!pending.empty()) handle_line(app, pending);
  app.request_exit();
}

}  // namespace tarnwick::shell
