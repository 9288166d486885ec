#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/app.h"

namespace tarnwick::shell::headless {

// The pages of the headless backend: one JSON object per line. In: {"id","invoke","args","window",
// "key","origin"?} calls a command or a shell operation, {"id","emit","payload","window","key"}
// sends a page event, {"id","control",...} drives a stand-in. Out: {"ready":true,"key"} once set
// up (the key every page call must carry), {"id","ok"|"err"} answers, every event sent to pages
// (those sent while the app was still starting follow the ready line) and every native dialog
// shown. Input is read from the start, so that its end asks the app to quit at any time, while it
// still sets up (waiting for its history, say) as well; what comes before the ready line is
// handled once the app is ready, but for the answers to its dialogs, which are handled at once
// (and alone). What waits for the ready line is bounded: a line beyond MAX_HELD_BYTES is refused.
// Thread-safe.
class HeadlessChannel final : public Backend {
 public:
  using LineWriter = std::function<void(const std::string&)>;

  // The most input held for the ready line, in bytes.
  static constexpr std::size_t MAX_HELD_BYTES = 4 * 1024 * 1024;
  // The answer to a line that came before the ready line once that much waited already.
  static constexpr std::string_view HELD_INPUT_FULL =
      "TarnWick is still starting and already holds 4 MiB of input for when it is ready; this "
      "line was refused. Send it again after the ready line.";

  // Reads from `input_fd` (not owned); writes each line through `writer`.
  HeadlessChannel(int input_fd, LineWriter writer);
  ~HeadlessChannel() override;

  // Standard input and output.
  static std::shared_ptr<HeadlessChannel> on_stdio();

  void deliver_event(const Event& event) override;
  // Writes {"dialog": <dialog>}; "dialog.answer" answers it.
  void deliver_dialog(const nlohmann::json& dialog) override;
  // Starts reading the input.
  void attach(App& app) override;
  void on_ready(App& app) override;
  void shutdown() override;

  void write(const nlohmann::ordered_json& message);
  // Handles one input line as if it had been read. For tests.
  void handle_line(App& app, const std::string& line);

 private:
  void read_loop(App& app);
  // Handles `line` once the app is ready, after every line held before it; holds it until then.
  // On the reading thread only.
  void take_line(App& app, std::string line);
  // The lines held until the app was ready, handled in order once it is. On the reading thread.
  void handle_held_lines(App& app);
  // Whether the app is ready, the held lines still to be handled.
  bool ready_for_lines();
  // Waits until the app is ready or shuts down: true when ready.
  bool wait_until_ready();
  // Writes one line; the caller holds write_mutex_.
  void write_locked(const nlohmann::ordered_json& message);
  void answer(const nlohmann::json& id, std::expected<nlohmann::ordered_json, std::string> outcome);

  int input_fd_;
  LineWriter writer_;
  std::mutex write_mutex_;
  bool ready_ = false;                                       // guarded by write_mutex_
  std::vector<nlohmann::ordered_json> events_before_ready_;  // guarded by write_mutex_
  std::mutex lines_mutex_;
  bool taking_lines_ = false;            // guarded by lines_mutex_
  std::vector<std::string> held_lines_;  // guarded by lines_mutex_
  std::size_t held_bytes_ = 0;           // guarded by lines_mutex_
  // A byte READY_BYTE when the app becomes ready, any other when the channel shuts down.
  int wake_pipe_[2] = {-1, -1};
  std::thread reader_;
};

}  // namespace tarnwick::shell::headless
