#include "error.h"

namespace tarnwick::error {

const std::string& AppError::display() const {
  if (const auto* provider = std::get_if<providers::error::ProviderError>(&payload_)) {
    return provider->display();
  }
  return std::get<std::string>(payload_);
}

}  // namespace tarnwick::error
