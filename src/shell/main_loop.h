#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

#include "runtime/channel.h"
#include "shell/loop_driver.h"

namespace tarnwick::shell {

// The main-thread loop: windows, panels, the tray and the overlay are only touched from jobs it
// runs. Thread-safe: any thread may post. `run` must be called on the thread that becomes the
// main thread.
class MainLoop {
 public:
  using Job = std::move_only_function<void()>;

  MainLoop() = default;
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;
  ~MainLoop();

  // Runs jobs until `quit`; jobs still queued then are dropped unrun.
  void run();
  // Runs the jobs inside `driver`'s loop instead. REQUIRES: called before `run`.
  void set_driver(std::shared_ptr<LoopDriver> driver);
  void quit();
  bool is_current() const;
  bool is_running() const;

  // Queues a job; fails with the shell's text once the loop has ended.
  std::expected<void, std::string> post(Job job);

  // Runs `work` on the main thread and gives its result. On the main thread it runs inline. A job
  // dropped unrun gives "<operation> cancelled".
  template <typename F, typename R = std::invoke_result_t<F>>
  std::expected<R, std::string> post_and_wait(std::string_view operation, F work);

  // Drops every queued job unrun, as a stalled or closing loop would. For tests.
  void drop_queued_for_testing();
  std::size_t queued_count_for_testing() const;

 private:
  void run_queue();
  // Runs the jobs queued so far; on the loop thread, under a driver.
  void drain();

  std::shared_ptr<LoopDriver> driver_;
  mutable std::mutex mutex_;
  std::condition_variable work_available_;
  std::deque<Job> queue_;
  std::thread::id loop_thread_;
  bool running_ = false;
  bool finished_ = false;
};

template <typename F, typename R>
std::expected<R, std::string> MainLoop::post_and_wait(std::string_view operation, F work) {
  if (is_current()) {
    if constexpr (std::is_void_v<R>) {
      work();
      return {};
    } else {
      return work();
    }
  }
  using Slot = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
  auto [sender, receiver] = runtime::OneShot<Slot>::make();
  auto posted = post([work = std::move(work), sender = std::move(sender)]() mutable {
    if constexpr (std::is_void_v<R>) {
      work();
      sender.send(std::monostate{});
    } else {
      sender.send(work());
    }
  });
  if (!posted) return std::unexpected(posted.error());
  auto answer = receiver.recv();
  if (!answer) return std::unexpected(std::string(operation) + " cancelled");
  if constexpr (std::is_void_v<R>) {
    return {};
  } else {
    return std::move(*answer);
  }
}

}  // namespace tarnwick::shell
