#include "providers/error.h"

#include "auth/api/http_errors.h"

namespace tarnwick::providers::error {

ProviderError ProviderError::unauthorized() {
  return {Kind::Unauthorized, std::string(auth::api::SESSION_EXPIRED_MESSAGE)};
}

}  // namespace tarnwick::providers::error
