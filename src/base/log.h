#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace tarnwick::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// Records go to the one installed sink (the log file, or a test's capture); before a sink is
// installed, and in self-test mode, they are dropped. Targets are module paths such as
// "tarnwick_lib::tray". Thread-safe.
void write(Level level, std::string_view target, std::string_view message);
bool enabled(Level level);

// Installs the process's sink, replacing any earlier one; nullptr uninstalls.
void install_sink(std::shared_ptr<spdlog::sinks::sink> sink);

template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Info))
    write(Level::Info, target, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Warn))
    write(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Error))
    write(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(Level::Debug))
    write(Level::Debug, target, fmt::format(format, std::forward<Args>(args)...));
}

// The root module's target.
inline constexpr std::string_view LIB = "tarnwick_lib";

}  // namespace tarnwick::log
