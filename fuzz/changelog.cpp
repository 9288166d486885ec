// The release notes' changelog in Markdown, and the selection of releases to show from it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "services/whats_new/release_notes.h"
#include "support/scratch_folder.h"

namespace whats_new = tarnwick::services::whats_new;

// Runs the parser, then the JSON dump, then selection on whatever the input yields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto releases = whats_new::parse_changelog(tarnwick::fuzz::as_text(data, size));
  // The bounds below need at least one release.
  if (releases.empty()) return 0;
  (void)whats_new::to_json(releases).dump(-1, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace);
  // The first and last parsed entries become the two bounds passed to select_releases.
  const std::string& newest = releases.front().version;
  const std::optional<std::string> oldest = releases.back().version;
  (void)whats_new::select_releases(releases, oldest, newest);
  return 0;
}
