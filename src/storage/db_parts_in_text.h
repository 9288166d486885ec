#pragma once

// Which parts of a streaming transcript are in its text. The reassembled text and the clean-up
// sections (and so the final text) go by this one rule, so that they never tell two stories.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnwick::storage::db::parts_in_text {

// Transcribed, or judged silent: nothing more will come of the part.
inline bool is_done(std::string_view part_status) {
  return part_status == "complete" || part_status == "skipped_silence";
}

// How many of `parts` (in ascending sequence, with a `status` word) are in the transcript's text:
// every part up to the first one that is not done yet, whose text must come before the ones after
// it. A sequence number that has no part (a segment file no recovery takes never becomes one)
// leaves a gap in the text, not an end: the parts after it are in the text, in their order.
template <typename Part>
std::size_t leading_done(std::span<const Part> parts) {
  const auto first_not_done =
      std::ranges::find_if(parts, [](const Part& part) { return !is_done(part.status); });
  return static_cast<std::size_t>(first_not_done - parts.begin());
}

// The row that holds the clean-up state of the pair a part belongs to (sequences 0 and 1, 2 and
// 3, ...). A part whose partner is not in the text is a section of its own, whose state is on
// its own row.
inline int32_t pair_row(int32_t sequence) { return sequence | 1; }

}  // namespace tarnwick::storage::db::parts_in_text
