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
// alone; the pages receive exactly that text.
class AppError {
 public:
  enum class Kind { Invalid, Storage, Auth, Provider, Sync };

  static AppError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }
  static AppError storage(std::string message) { return {Kind::Storage, std::move(message)}; }
  static AppError auth(std::string message) { return {Kind::Auth, std::move(message)}; }
  static AppError sync(std::string message) { return {Kind::Sync, std::move(message)}; }
  // A failure of the hosted services; providers::error::to_app_error makes these.
  static AppError provider(std::string message, std::shared_ptr<const ErrorCause> cause) {
    AppError error{Kind::Provider, std::move(message)};
    error.cause_ = std::move(cause);
    return error;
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

  Kind kind_;
  std::string message_;
  std::shared_ptr<const ErrorCause> cause_;
};

template <typename T>
using AppResult = std::expected<T, AppError>;

// A command's answer: the value, or the text the page receives.
template <typename T>
using CommandResult = std::expected<T, std::string>;

template <typename T>
CommandResult<T> into_command_result(AppResult<T> result) {
  if (result) return std::move(*result);
  return std::unexpected(result.error().display());
}

inline CommandResult<void> into_command_result(AppResult<void> result) {
  if (result) return {};
  return std::unexpected(result.error().display());
}

}  // namespace tarnwick::error
