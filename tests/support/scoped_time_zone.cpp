#include "support/scoped_time_zone.h"

#include <cstdlib>
#include <ctime>

namespace tarnwick::testing {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  if (const char* current = std::getenv("TZ")) saved_ = current;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace tarnwick::testing
