#pragma once

#include <string>

namespace tarnwick::providers::error {

// A failure of the hosted transcription and text services. Displayed as the message alone; the
// kind lets callers tell a lost connection from a rejected session.
struct ProviderError {
  enum class Kind {
    Request,       // no answer arrived
    Response,      // the service answered with an error, or an answer we cannot read
    Unauthorized,  // the session was rejected
  };
  Kind kind;
  std::string message;

  const std::string& display() const { return message; }
};

}  // namespace tarnwick::providers::error
