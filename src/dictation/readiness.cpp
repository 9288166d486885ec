#include "dictation/readiness.h"

#include <chrono>

#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "dictation/app_state.h"
#include "panels/panels.h"
#include "shell/app.h"
#include "storage/db.h"

namespace tarnwick::dictation::readiness {

namespace {

using tarnwick::dictation::AppState;

// The bar's page may still be loading at the first broadcast; the second reaches it.
constexpr std::chrono::milliseconds REBROADCAST_DELAY{400};

// Nobody depends on a readiness broadcast arriving, so a failed one is not even logged.
void broadcast(shell::App& app, const DictationReadiness& readiness) {
  (void)app.events().emit(event_names::DICTATION_READINESS, to_json(readiness));
}

std::optional<DictationReadiness> as_cached(const DictationReadiness& readiness) {
  if (readiness.kind == DictationReadiness::Kind::Ready) return std::nullopt;
  return readiness;
}

std::optional<DictationReadiness> cached_notice(shell::App& app) {
  auto cache = app.state<AppState>().readiness.lock();
  if (!cache) return std::nullopt;
  return **cache;
}

}  // namespace

nlohmann::json to_json(const DictationReadiness& readiness) {
  if (readiness.kind == DictationReadiness::Kind::Ready) return {{"kind", "ready"}};
  return {{"kind", "attention"}, {"message", readiness.message}};
}

DictationReadiness check_dictation_readiness(shell::App& app) {
  if (!auth::session::has_valid_session(app)) {
    return DictationReadiness::attention(SIGN_IN_TO_DICTATE);
  }
  // Without the signed-in account's history open a dictation would have nowhere to be filed.
  if (!auth::session::account_scope_ready(app)) {
    if (app.state<AppState>().account_history_waiting.load()) {
      return DictationReadiness::attention(std::string(storage::db::IN_USE_ERROR));
    }
    return DictationReadiness::attention(HISTORY_UNAVAILABLE);
  }
  return DictationReadiness::ready();
}

void store_attention_readiness(shell::App& app, std::optional<DictationReadiness> readiness) {
  if (auto cache = app.state<AppState>().readiness.lock()) **cache = std::move(readiness);
}

void emit_readiness(shell::App& app, const DictationReadiness& readiness) {
  store_attention_readiness(app, as_cached(readiness));
  broadcast(app, readiness);
}

void show_attention_bubble(shell::App& app, const DictationReadiness& readiness) {
  if (readiness.kind == DictationReadiness::Kind::Ready || readiness.message.empty()) {
    emit_readiness(app, readiness);
    return;
  }
  store_attention_readiness(app, readiness);
  if (auto shown = panels::show_and_wait(app, panels::PanelWindow::CompanionBar); !shown) {
    log::warn(LOG_TARGET, "failed to show attention bubble: {}", shown.error());
    return;
  }
  emit_readiness(app, readiness);
  // The app outlives its runtime's tasks, so the task may hold it by reference.
  (void)app.runtime().spawn([&app, readiness] {
    if (!app.clock().sleep_for(REBROADCAST_DELAY, app.shutdown_token())) return;
    emit_readiness(app, readiness);
  });
}

DictationReadiness current_readiness(shell::App& app) {
  const auto cached = cached_notice(app);
  return cached ? *cached : check_dictation_readiness(app);
}

}  // namespace tarnwick::dictation::readiness
