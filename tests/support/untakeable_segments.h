#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A file under a segment's name that no recovery of a recording session takes, each kind as it
// turns up in a folder, and the reason a transcript's error gives for it.
struct UntakeableSegment {
  const char* kind;
  // Plants the file of segment `index` in the session folder `folder`; gives its name.
  std::function<std::string(const std::filesystem::path& folder, int32_t index)> plant;
  // After "<file name>: " in the error; a prefix where the WAV reader adds its own words.
  std::string reason;
};

// A link to a WAV file elsewhere, a second name of one, a file longer than a segment can be, a
// file that is no WAV, and a partial file whose header is no WAV's.
std::vector<UntakeableSegment> untakeable_segments();

}  // namespace tarnwick::testing
