#pragma once

#include <expected>
#include <string>
#include <utility>
#include <variant>

#include "providers/error.h"

namespace tarnwick::error {

// The error of the commands and of the dictation service. Every variant displays as its message
// alone; the pages receive exactly that text.
class AppError {
 public:
  enum class Kind { Invalid, Storage, Auth, Provider, Sync };

  static AppError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }
  static AppError storage(std::string message) { return {Kind::Storage, std::move(message)}; }
  static AppError auth(std::string message) { return {Kind::Auth, std::move(message)}; }
  static AppError sync(std::string message) { return {Kind::Sync, std::move(message)}; }
  static AppError provider(providers::error::ProviderError error) { return AppError(std::move(error)); }
  // Database errors keep only their display text.
  template <typename DbErrorLike>
    requires requires(const DbErrorLike& e) { e.display(); }
  static AppError from_db(const DbErrorLike& error) {
    return storage(error.display());
  }

  Kind kind() const { return kind_; }
  const std::string& display() const;
  // REQUIRES: kind() == Kind::Provider.
  const providers::error::ProviderError& provider_error() const {
    return std::get<providers::error::ProviderError>(payload_);
  }

 private:
  AppError(Kind kind, std::string message) : kind_(kind), payload_(std::move(message)) {}
  explicit AppError(providers::error::ProviderError error)
      : kind_(Kind::Provider), payload_(std::move(error)) {}

  Kind kind_;
  std::variant<std::string, providers::error::ProviderError> payload_;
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
