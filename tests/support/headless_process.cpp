/*
 * Runs the program as a forked child with three pipes and speaks its line protocol. JSON is
 * written to its standard input, one JSON value per line is read back from its standard output,
 * and standard error is collected in a buffer. Every read line passes through next, which records
 * it in seen and picks up the page key from the ready line, so later lookups can scan what earlier
 * waits read. Waits are bounded by deadlines, and a child that wait_exit has not reaped is killed
 * in the destructor.
 */
#include "support/headless_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ranges>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarnwick::testing {

namespace {

// Reads until the descriptor gives nothing more; it returns at once on an empty pipe because the
// constructor makes standard error non-blocking.
void drain(int fd, std::string& into) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count <= 0) return;
    into.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

}  // namespace

HeadlessProcess::HeadlessProcess(Options options) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child: the pipe ends become its standard streams and all six originals are closed, so
  // the child keeps no extra copies of them.
  if (pid_ == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // Applied in the child only, before execve passes environ on, so the test process's
    // environment stays as it was.
    for (const auto& [name, value] : options.env) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::vector<char*> argv;
    std::string binary = options.binary.value_or(TARNWICK_BINARY);
    argv.push_back(binary.data());
    for (auto& arg : options.args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execve(binary.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  ::fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);
}

HeadlessProcess::~HeadlessProcess() {
  // Only a child not yet reaped by wait_exit is killed and reaped here.
  if (!exit_code_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {stdin_fd_, stdout_fd_, stderr_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void HeadlessProcess::signal(int signal_number) {
  if (pid_ > 0 && !exit_code_) ::kill(pid_, signal_number);
}

std::string HeadlessProcess::build_program() { return TARNWICK_BINARY; }

HeadlessProcess::Options HeadlessProcess::on_home(const ScopedHome& home,
                                                  std::vector<std::string> args) {
  return on_home(home.home(), std::move(args));
}

HeadlessProcess::Options HeadlessProcess::on_home(const std::filesystem::path& home,
                                                  std::vector<std::string> args) {
  Options options;
  options.args = std::move(args);
  options.env = {{"HOME", home.string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"XDG_STATE_HOME", (home / "state").string()},
                 {"TARNWICK_SELF_TEST", std::nullopt}};
  return options;
}

void HeadlessProcess::send(const nlohmann::json& message) {
  // Calls play the pages, which carry the launch's key unless a test leaves it out on purpose.
  const bool page_call = message.contains("invoke") || message.contains("emit");
  // A message goes as it is when it is no page call, already names a key, or the ready line has
  // not been read yet.
  if (!page_call || message.contains("key") || !page_key_) return send_line(message.dump());
  auto keyed = message;
  keyed["key"] = *page_key_;
  send_line(keyed.dump());
}

void HeadlessProcess::send_line(std::string_view line) {
  // A long line goes through the pipe in many pieces, as fast as the program reads them.
  for (std::string_view rest : {line, std::string_view("\n")}) {
    while (!rest.empty()) {
      const ssize_t count = ::write(stdin_fd_, rest.data(), rest.size());
      // A write interrupted by a signal is retried; any other failure, or a zero count, drops the
      // rest of the line.
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(count));
    }
  }
}

void HeadlessProcess::close_input() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
}

std::optional<std::string> HeadlessProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A complete buffered line is returned before polling, so lines that arrived together are
    // handed out one per call.
    if (const auto end = stdout_buffer_.find('\n'); end != std::string::npos) {
      std::string line = stdout_buffer_.substr(0, end);
      stdout_buffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{stdout_fd_, POLLIN, 0};
    // A timeout or an interrupted poll loops back to the deadline check.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    std::array<char, 4096> buffer{};
    const ssize_t count = ::read(stdout_fd_, buffer.data(), buffer.size());
    // End of file or a read error; a partial line without its line break stays in the buffer.
    if (count <= 0) return std::nullopt;
    stdout_buffer_.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

std::optional<nlohmann::json> HeadlessProcess::next(std::chrono::milliseconds timeout) {
  auto line = read_line(timeout);
  if (!line) return std::nullopt;
  auto value = nlohmann::json::parse(*line, nullptr, false);
  // Output that is not JSON is kept as {"unparsed": line} so it still shows in seen and in failure
  // messages.
  if (value.is_discarded()) value = nlohmann::json{{"unparsed", *line}};
  if (value.is_object() && value.contains("ready") &&
      value.value("key", nlohmann::json()).is_string())
    page_key_ = value["key"].get<std::string>();
  // Every line is recorded, matched or not, which seen_or_wait_for and the answer lookups rely on.
  seen_.push_back(value);
  return value;
}

std::optional<nlohmann::json> HeadlessProcess::wait_for(
    const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto line = next(left);
    if (!line) return std::nullopt;
    if (match(*line)) return line;
  }
}

bool HeadlessProcess::seen_or_wait_for(const std::function<bool(const nlohmann::json&)>& match,
                                       std::size_t from) {
  // A from beyond the number of seen lines drops everything and leaves only the wait.
  return std::ranges::any_of(seen_ | std::views::drop(from), match) || wait_for(match).has_value();
}

nlohmann::json HeadlessProcess::call(const nlohmann::json& message) {
  send(message);
  // at throws when the message has no "id".
  const auto id = message.at("id");
  auto answer = wait_for([&](const nlohmann::json& line) {
    return line.is_object() && line.contains("id") && line["id"] == id && !line.contains("event");
  });
  // No answer within the patience gives an object without "ok".
  return answer.value_or(nlohmann::json{{"timeout", true}});
}

int HeadlessProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (exit_code_) return *exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    // Polled rather than blocking, so standard error is drained every 10 ms while waiting.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    // Keep the pipes flowing so a chatty child cannot block on a full pipe.
    drain(stderr_fd_, stderr_buffer_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child killed by SIGKILL (signal 9) reports 128 + 9 = 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return *exit_code_;
}

std::string HeadlessProcess::stderr_text() {
  drain(stderr_fd_, stderr_buffer_);
  return stderr_buffer_;
}

}  // namespace tarnwick::testing
