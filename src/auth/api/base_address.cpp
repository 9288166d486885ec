/*
 * Holds one process-wide override of the service origin behind a mutex and joins a base with an
 * endpoint path.
 */
#include "auth/api/base_address.h"

#include <mutex>

namespace tarnwick::auth::api {

namespace {

struct Override {
  std::mutex mutex;
  std::optional<std::string> base;  // guarded by mutex
};

// A function-local static is built on first use with thread-safe initialisation, so every caller
// shares one slot.
Override& override_slot() {
  static Override slot;
  return slot;
}

}  // namespace

std::string resolve_api_base() {
  auto& slot = override_slot();
  std::lock_guard lock(slot.mutex);
  // A copy is made under the lock, so callers never see the slot change under them.
  return slot.base.value_or(std::string(DEFAULT_API_BASE));
}

void set_api_base_override(std::optional<std::string> base) {
  auto& slot = override_slot();
  std::lock_guard lock(slot.mutex);
  slot.base = std::move(base);
}

std::string endpoint_url(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

}  // namespace tarnwick::auth::api
