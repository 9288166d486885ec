#pragma once

#include <expected>
#include <string>

#include "base/error.h"

namespace tarnwick::providers::error {

// A failure of the hosted transcription and text services. Displayed as the message alone, which
// is complete and shown to the user unchanged; the kind lets callers tell a lost connection from
// a rejected session (after `Unauthorized` the segment upload renews the session and resends).
struct ProviderError {
  enum class Kind {
    Request,       // the request could not be prepared or sent, or no answer arrived
    Response,      // the service answered with an error, or an answer we cannot read
    Unauthorized,  // no usable saved session, or the service rejected it
  };
  Kind kind;
  std::string message;

  static ProviderError request(std::string message) { return {Kind::Request, std::move(message)}; }
  static ProviderError response(std::string message) {
    return {Kind::Response, std::move(message)};
  }
  // Kind `Unauthorized` with the message callers recognise the expired session by.
  static ProviderError unauthorized();

  const std::string& display() const { return message; }
  bool operator==(const ProviderError&) const = default;
};

using ProviderErrorKind = ProviderError::Kind;

// Keeps a ProviderError inside the AppError made from it.
struct ProviderErrorCause final : tarnwick::error::ErrorCause {
  explicit ProviderErrorCause(ProviderError error) : error(std::move(error)) {}
  ProviderError error;
};

// The AppError of kind Provider that displays as `error` and keeps it.
tarnwick::error::AppError to_app_error(ProviderError error);
// The ProviderError an AppError was made from; none for any other AppError.
const ProviderError* provider_error_of(const tarnwick::error::AppError& error);

template <typename T>
using ProviderResult = std::expected<T, ProviderError>;

}  // namespace tarnwick::providers::error
