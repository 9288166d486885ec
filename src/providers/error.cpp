/*
 * Builds provider errors and wraps them into application errors, so the original can be recovered
 * later by a type check on the attached cause.
 */
#include "providers/error.h"

#include "auth/api/http_errors.h"

namespace tarnwick::providers::error {

ProviderError ProviderError::unauthorized() {
  return {Kind::Unauthorized, std::string(auth::api::SESSION_EXPIRED_MESSAGE)};
}

tarnwick::error::AppError to_app_error(ProviderError error) {
  // Copied out first because `error` is moved in the same call, and argument order is unspecified.
  auto message = error.message;
  return tarnwick::error::AppError::provider(
      std::move(message), std::make_shared<const ProviderErrorCause>(std::move(error)));
}

const ProviderError* provider_error_of(const tarnwick::error::AppError& error) {
  const auto* cause = dynamic_cast<const ProviderErrorCause*>(error.cause());
  return cause ? &cause->error : nullptr;
}

}  // namespace tarnwick::providers::error
