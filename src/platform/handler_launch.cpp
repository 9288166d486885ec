#include "platform/handler_launch.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/child_process.h"

extern char** environ;

namespace tarnwick::platform {

namespace {

// The handler's end, as the reaper saw it.
struct Ending {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> status;  // guarded by mutex
};

// The program's name without its folder, as the person knows it.
std::string program_name(const std::string& file) {
  return std::filesystem::path(file).filename().string();
}

HandlerFailure failure_of(const std::string& program, int status) {
  if (WIFSIGNALED(status)) {
    return {fmt::format("{} was stopped by signal {}", program, WTERMSIG(status)), std::nullopt};
  }
  const int exit_status = WEXITSTATUS(status);
  return {fmt::format("{} failed with status {}", program, exit_status), exit_status};
}

}  // namespace

std::expected<void, HandlerFailure> launch_handler(const std::vector<std::string>& argv,
                                                   std::chrono::milliseconds answer_time) {
  std::vector<std::string> arguments(argv);
  std::vector<char*> pointers;
  for (auto& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  // The app's standard output may be the JSON-lines channel: the handler writes nothing there.
  SpawnFileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (const int failed =
          ::posix_spawnp(&pid, pointers[0], actions.get(), nullptr, pointers.data(), environ)) {
    return std::unexpected(HandlerFailure{
        fmt::format("could not start {}: {}", program_name(argv[0]), std::strerror(failed)),
        std::nullopt});
  }
  // The reaper outlives a handler that keeps running; its end is collected all the same.
  auto ending = std::make_shared<Ending>();
  std::thread([pid, ending] {
    const int status = wait_for_exit(pid);
    {
      std::lock_guard lock(ending->mutex);
      ending->status = status;
    }
    ending->ended.notify_all();
  }).detach();
  std::unique_lock lock(ending->mutex);
  if (!ending->ended.wait_for(lock, answer_time, [&] { return ending->status.has_value(); })) {
    return {};
  }
  const int status = *ending->status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return std::unexpected(failure_of(program_name(argv[0]), status));
}

}  // namespace tarnwick::platform
