/*
 * Sends log records to one process-wide spdlog sink kept behind a mutex. enabled and write each
 * copy the shared pointer under the lock and then use it unlocked, so a sink swapped out by
 * install_sink stays alive until the calls already holding it return. With no sink installed,
 * enabled is false and write does nothing.
 */
#include "base/log.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/sink.h>

#include <mutex>

namespace tarnwick::log {

namespace {

// The one process-wide logger, as every logging facade has; installed once at start-up.
struct Installed {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::sink> sink;
};

Installed& installed() {
  static Installed instance;
  return instance;
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace:
      return spdlog::level::trace;
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warn:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
  }
  // Reached only by a value outside the five enumerators, such as one cast from an integer, which
  // is then logged at error level.
  return spdlog::level::err;
}

std::shared_ptr<spdlog::sinks::sink> current_sink() {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  return state.sink;
}

}  // namespace

bool enabled(Level level) {
  auto sink = current_sink();
  return sink && sink->should_log(to_spdlog(level));
}

void write(Level level, std::string_view target, std::string_view message) {
  auto sink = current_sink();
  if (!sink) return;
  spdlog::details::log_msg record(spdlog::string_view_t(target.data(), target.size()),
                                  to_spdlog(level),
                                  spdlog::string_view_t(message.data(), message.size()));
  // The level is checked again here, so a call to write that skipped enabled still obeys the
  // sink's level.
  if (sink->should_log(record.level)) sink->log(record);
}

void install_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  state.sink = std::move(sink);
}

}  // namespace tarnwick::log
