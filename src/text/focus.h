#pragma once

#include <optional>
#include <string>

namespace tarnwick::text::focus {

// Where a dictation's text goes, captured when the dictation starts: the focused application and,
// when known, its bundle identifier. The focus capture fills it in.
struct DictationSink {
  std::optional<int> pid;
  std::optional<std::string> bundle_id;
  bool own_window_focused = false;
};

}  // namespace tarnwick::text::focus
