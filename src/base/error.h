#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace tarnwick::error {

// What a lower layer's own error was, kept inside an AppError for the callers that must tell its
// kinds apart (a rejected session from a lost connection). Immutable.
class ErrorCause {
 public:
  virtual ~ErrorCause() = default;
};

// The error of the commands and of the dictation service. Every variant displays as its message
// alone; the pages receive exactly that text, which the dispatcher takes from display().
class AppError {
 public:
  // Argument: a page call whose arguments do not decode, or whose command's state is not
  // registered. Io: a file outside the history database could not be made, written or removed.
  // Paste: the clipboard or the synthetic paste failed (text::paste::to_app_error keeps its
  // error). Update: an update could not be checked, downloaded or installed.
  // Other: a failure known only by its text, such as a lower layer's plain-text error.
  enum class Kind { Invalid, Storage, Auth, Provider, Sync, Argument, Io, Paste, Update, Other };

  static AppError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }
  static AppError storage(std::string message) { return {Kind::Storage, std::move(message)}; }
  static AppError auth(std::string message) { return {Kind::Auth, std::move(message)}; }
  static AppError sync(std::string message) { return {Kind::Sync, std::move(message)}; }
  static AppError argument(std::string message) { return {Kind::Argument, std::move(message)}; }
  static AppError io(std::string message) { return {Kind::Io, std::move(message)}; }
  static AppError update(std::string message) { return {Kind::Update, std::move(message)}; }
  // Only for a lower layer's plain text that fits no other kind. Texts convert to no kind
  // implicitly, so each failure is sorted where it is made.
  static AppError other(std::string message) { return {Kind::Other, std::move(message)}; }
  // A failure of the hosted services; providers::error::to_app_error makes these.
  static AppError provider(std::string message, std::shared_ptr<const ErrorCause> cause) {
    return with_cause(Kind::Provider, std::move(message), std::move(cause));
  }
  static AppError paste(std::string message, std::shared_ptr<const ErrorCause> cause) {
    return with_cause(Kind::Paste, std::move(message), std::move(cause));
  }
  // Database errors keep only their display text.
  template <typename DbErrorLike>
  requires requires(const DbErrorLike& e) { e.display(); }
  static AppError from_db(const DbErrorLike& error) { return storage(error.display()); }

  Kind kind() const { return kind_; }
  const std::string& display() const { return message_; }
  // The lower layer's own error, when one was kept.
  const ErrorCause* cause() const { return cause_.get(); }

 private:
  AppError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  static AppError with_cause(Kind kind, std::string message,
                             std::shared_ptr<const ErrorCause> cause) {
    AppError error{kind, std::move(message)};
    error.cause_ = std::move(cause);
    return error;
  }

  Kind kind_;
  std::string message_;
  std::shared_ptr<const ErrorCause> cause_;
};

template <typename T>
using AppResult = std::expected<T, AppError>;

}  // namespace tarnwick::error
