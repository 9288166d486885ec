/*
 * Keeps a queue of open dialogs, each waiting for a button or a path, and matches answers to them.
 * Each show method turns a dialog into a JSON description for the presenter. It queues a callback
 * that converts the raw answer into the caller's type. `answer` hands a raw value to the oldest
 * open dialog of the fitting kind. `blocking_save` turns the save callback into a wait on a
 * one-shot channel.
 */
#include "shell/dialogs.h"

#include <algorithm>

#include "runtime/channel.h"

namespace tarnwick::shell {

namespace {

std::string_view level_name(MessageLevel level) {
  switch (level) {
    case MessageLevel::Info:
      return "info";
    case MessageLevel::Warning:
      return "warning";
    case MessageLevel::Error:
      return "error";
  }
  // Reached only for a value outside the three enumerators, which the switch has no case for.
  return "info";
}

}  // namespace

void Dialogs::show(nlohmann::json description, AnsweredBy answered_by,
                   std::move_only_function<void(const nlohmann::json&)> on_answer) {
  {
    std::lock_guard lock(mutex_);
    // The entry is queued before the presenter runs, so an answer given during that call finds it;
    // without a presenter the dialog stays queued until answered.
    open_.push_back({answered_by, std::move(on_answer)});
  }
  // Presented outside the lock: a presenter may answer at once.
  if (presenter_) presenter_(description);
}

void Dialogs::show_message(MessageDialog dialog,
                           std::move_only_function<void(std::string)> on_answer) {
  nlohmann::json description = {{"kind", "message"},
                                {"level", level_name(dialog.level)},
                                {"title", dialog.title},
                                {"message", dialog.message},
                                {"buttons", {dialog.button}}};
  show(std::move(description), AnsweredBy::Button,
       [on_answer = std::move(on_answer)](const nlohmann::json& button) mutable {
         // Any button text the answering side sends is passed on unchanged.
         if (on_answer) on_answer(button.get<std::string>());
       });
}

void Dialogs::show_confirm(ConfirmDialog dialog, std::move_only_function<void(bool)> on_answer) {
  nlohmann::json description = {{"kind", "confirm"},
                                {"title", dialog.title},
                                {"message", dialog.message},
                                {"buttons", {dialog.ok_label, dialog.cancel_label}}};
  show(std::move(description), AnsweredBy::Button,
       [ok = std::move(dialog.ok_label),
        on_answer = std::move(on_answer)](const nlohmann::json& button) mutable {
         // True only when the text equals the OK label exactly: with "Delete" as OK label, an
         // answer of "delete" or the cancel label gives false.
         if (on_answer) on_answer(button.get<std::string>() == ok);
       });
}

void Dialogs::show_save(
    SaveDialog dialog,
    std::move_only_function<void(std::optional<std::filesystem::path>)> on_answer) {
  nlohmann::json description = {{"kind", "save"},
                                {"title", dialog.title},
                                {"message", ""},
                                {"defaultName", dialog.default_name}};
  show(std::move(description), AnsweredBy::Path,
       [on_answer = std::move(on_answer)](const nlohmann::json& path) mutable {
         if (!on_answer) return;
         // A null path is a cancel and reaches the caller as none.
         if (path.is_null()) {
           on_answer(std::nullopt);
         } else {
           on_answer(std::filesystem::path(path.get<std::string>()));
         }
       });
}

std::optional<std::filesystem::path> Dialogs::blocking_save(SaveDialog dialog,
                                                            std::stop_token stop) {
  auto [sender, receiver] = runtime::OneShot<std::optional<std::filesystem::path>>::make();
  show_save(std::move(dialog),
            [sender = std::move(sender)](std::optional<std::filesystem::path> path) mutable {
              sender.send(std::move(path));
            });
  // An empty result from `recv`, as when `stop` is requested, becomes none, the same as a cancel.
  return receiver.recv(stop).value_or(std::nullopt);
}

std::expected<nlohmann::json, std::string> Dialogs::answer(const nlohmann::json& answer) {
  AnsweredBy answered_by;
  nlohmann::json value;
  // "path" is tried first, so an answer carrying a valid "path" and a "button" answers a save
  // dialog; a non-text, non-null "path" falls through to the button check.
  if (const auto path = answer.find("path");
      path != answer.end() && (path->is_string() || path->is_null())) {
    answered_by = AnsweredBy::Path;
    value = *path;
  } else if (const auto button = answer.find("button");
             button != answer.end() && button->is_string()) {
    answered_by = AnsweredBy::Button;
    value = *button;
  } else {
    return std::unexpected(
        std::string("dialog.answer needs \"path\" (text or null) or \"button\" (text)"));
  }

  std::move_only_function<void(const nlohmann::json&)> on_answer;
  {
    std::lock_guard lock(mutex_);
    // Only the oldest dialog of the kind is answered: a button answer reaches whichever message or
    // confirm dialog was shown first.
    const auto it = std::ranges::find(open_, answered_by, &Open::answered_by);
    if (it == open_.end()) {
      return std::unexpected(std::string(answered_by == AnsweredBy::Path
                                             ? "no save dialog is open"
                                             : "no message dialog is open"));
    }
    // The callback is taken out and run after the lock is released, so it may show or answer
    // another dialog without waiting on `mutex_`.
    on_answer = std::move(it->on_answer);
    open_.erase(it);
  }
  on_answer(value);
  return nullptr;
}

}  // namespace tarnwick::shell
