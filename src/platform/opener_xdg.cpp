/*
 * Runs the configured program on the target through launch_handler, waiting up to answer_time, and
 * turns a failed launch into a message: xdg-open's documented exit statuses become readable
 * reasons, and any other failure keeps the launcher's own message.
 */
#include "platform/opener_xdg.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>

namespace tarnwick::platform {

namespace {

// What xdg-open's documented exit statuses mean.
std::optional<std::string_view> meaning_of(int exit_status) {
  switch (exit_status) {
    case 1:
      return "the request was malformed";
    case 2:
      return "the file does not exist";
    case 3:
      return "no program to open it with is installed";
    case 4:
      return "the program that opens it failed";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::expected<void, std::string> XdgOpener::open(std::string_view target) {
  auto launched = launch_handler({program_, std::string(target)}, answer_time_);
  if (launched) return {};
  auto& failure = launched.error();
  // A failure with no exit status, or with a status outside 1 to 4 such as 5, falls through to the
  // launcher's message unchanged.
  if (const auto meaning = failure.exit_status ? meaning_of(*failure.exit_status) : std::nullopt) {
    return std::unexpected(fmt::format("xdg-open failed: {}", *meaning));
  }
  return std::unexpected(std::move(failure.message));
}

}  // namespace tarnwick::platform
