#pragma once

#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>

namespace tarnwick::shell {

enum class MessageLevel { Info, Warning, Error };

// A message with one button.
struct MessageDialog {
  MessageLevel level = MessageLevel::Info;
  std::string title{};
  std::string message{};
  std::string button = "OK";
};

// A question answered by confirming or cancelling.
struct ConfirmDialog {
  std::string title{};
  std::string message{};
  std::string ok_label = "OK";
  std::string cancel_label = "Cancel";
};

// A choice of file to write.
struct SaveDialog {
  std::string title{};
  std::string default_name{};  // the file name offered
};

// The shell's native dialogs. Showing never waits: the dialog goes to whoever presents it (a
// native dialog in a windowed backend; in the headless one a {"dialog": ...} line that the
// control verb "dialog.answer" answers), and the answer, given later through `answer`, reaches
// the dialog's callback on the answering thread. Callbacks of dialogs still open when the
// facility is destroyed are dropped unrun. Thread-safe.
class Dialogs {
 public:
  // Receives {"kind": "message"|"confirm"|"save", "title", "message", ...} for each dialog shown.
  using Presenter = std::function<void(const nlohmann::json& dialog)>;

  explicit Dialogs(Presenter presenter) : presenter_(std::move(presenter)) {}
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  void show_message(MessageDialog dialog,
                    std::move_only_function<void(std::string button)> on_answer = nullptr);
  void show_confirm(ConfirmDialog dialog, std::move_only_function<void(bool confirmed)> on_answer);
  // The answer is the chosen path, or none when cancelled.
  void show_save(SaveDialog dialog,
                 std::move_only_function<void(std::optional<std::filesystem::path>)> on_answer);

  // Shows a save dialog and waits for its answer; none when cancelled, or when `stop` is
  // requested or the facility ends first. REQUIRES: not on the main loop's thread.
  std::optional<std::filesystem::path> blocking_save(SaveDialog dialog, std::stop_token stop);

  // Answers the oldest open dialog that fits: {"path": text|null} a save dialog (null cancels),
  // {"button": text} a message or confirmation. Gives null, or why nothing was answered.
  std::expected<nlohmann::json, std::string> answer(const nlohmann::json& answer);

 private:
  enum class AnsweredBy { Button, Path };
  struct Open {
    AnsweredBy answered_by;
    std::move_only_function<void(const nlohmann::json&)> on_answer;
  };

  void show(nlohmann::json description, AnsweredBy answered_by,
            std::move_only_function<void(const nlohmann::json&)> on_answer);

  Presenter presenter_;
  std::mutex mutex_;
  std::deque<Open> open_;  // guarded by mutex_, oldest first
};

}  // namespace tarnwick::shell
