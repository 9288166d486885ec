/*
 * Turns a keychain error into user-facing text, appending the service's detail only for
 * Unavailable and Platform.
 */
#include "platform/keychain.h"

namespace tarnwick::platform {

std::string KeychainError::message() const {
  switch (kind) {
    case Kind::NotFound: return "No matching entry found in secure storage";
    case Kind::Unavailable: return "Couldn't access platform secure storage: " + detail;
    case Kind::Platform: return "Platform secure storage failure: " + detail;
    case Kind::NotUtf8: return "Data is not UTF-8 encoded";
  }
  // Reached only for a value outside the enumerators.
  return "Platform secure storage failure: " + detail;
}

}  // namespace tarnwick::platform
