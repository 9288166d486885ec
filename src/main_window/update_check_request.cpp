#include "main_window/update_check_request.h"

#include <atomic>
#include <memory>

#include "base/event_names.h"
#include "base/log.h"
#include "main_window/main_window.h"
#include "shell/app.h"
#include "shell/events.h"

namespace tarnwick::main_window {

namespace {

// True from an accepted request until its event is about to be emitted. One per app.
struct PendingUpdateCheck {
  std::atomic<bool> pending = false;
};

PendingUpdateCheck& pending_of(shell::App& app) {
  if (auto existing = app.try_state<PendingUpdateCheck>()) return *existing;
  // Two first callers may race here; the registry keeps whichever came first.
  (void)app.manage(std::make_shared<PendingUpdateCheck>());
  return app.state<PendingUpdateCheck>();
}

}  // namespace

void request_update_check(shell::App& app) {
  auto& flag = pending_of(app).pending;
  // The swap makes test and set one step: concurrent requests schedule at most one event.
  if (flag.exchange(true, std::memory_order_acq_rel)) return;
  const bool scheduled = app.runtime().spawn([&app, &flag] {
    const bool waited = app.clock().sleep_for(UPDATE_CHECK_DELAY, app.shutdown_token());
    // Cleared before emitting, so a request arriving meanwhile schedules an event of its own.
    flag.store(false, std::memory_order_release);
    if (!waited) return;  // the app is shutting down: no page is left to check
    if (auto sent = events::emit_required(app, event_names::APP_UPDATE_CHECK_REQUESTED); !sent) {
      log::error(LOG_TARGET, "failed to request update check: {}", sent.error());
    }
  });
  if (!scheduled) {
    // Left set, the flag would turn every later request away.
    flag.store(false, std::memory_order_release);
    log::warn(LOG_TARGET, "update check not scheduled: the runtime is shutting down");
  }
}

bool update_check_pending_for_testing(shell::App& app) {
  return pending_of(app).pending.load(std::memory_order_acquire);
}

}  // namespace tarnwick::main_window
