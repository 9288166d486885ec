#include "support/untakeable_segments.h"

#include <fmt/format.h>

#include <fstream>
#include <string_view>

#include "audio/recorder/session_files.h"
#include "support/wav_files.h"

namespace tarnwick::testing {

namespace {

namespace fs = std::filesystem;

// A short WAV of speech-like samples at `path`, as the recorder writes segments.
void write_segment_wav(const fs::path& path) {
  write_pcm16_wav(path, std::vector<int16_t>(8000, 300), 1, 16000);
}

std::string finished_name(int32_t index) { return fmt::format("segment-{:06}.wav", index); }

// The data root of the session folder ".../History/RecordingSessions/<id>": no session's.
fs::path outside_the_sessions(const fs::path& folder) {
  return folder.parent_path().parent_path().parent_path();
}

}  // namespace

std::vector<UntakeableSegment> untakeable_segments() {
  using audio::recorder::A_LINK;
  using audio::recorder::LONGER_THAN_A_SEGMENT;
  using audio::recorder::MORE_THAN_ONE_NAME;
  using audio::recorder::NOT_A_WAV_FILE;
  using audio::recorder::PARTIAL_HEADER_ERROR;
  return {
      {"a link to a WAV file elsewhere",
       [](const fs::path& folder, int32_t index) {
         const auto elsewhere =
             outside_the_sessions(folder) / fmt::format("elsewhere-{}.wav", index);
         write_segment_wav(elsewhere);
         fs::create_symlink(elsewhere, folder / finished_name(index));
         return finished_name(index);
       },
       std::string(A_LINK)},
      {"a second name of a WAV file elsewhere",
       [](const fs::path& folder, int32_t index) {
         const auto elsewhere = outside_the_sessions(folder) / fmt::format("shared-{}.wav", index);
         write_segment_wav(elsewhere);
         fs::create_hard_link(elsewhere, folder / finished_name(index));
         return finished_name(index);
       },
       std::string(MORE_THAN_ONE_NAME)},
      {"longer than a segment can be",
       [](const fs::path& folder, int32_t index) {
         write_segment_wav(folder / finished_name(index));
         fs::resize_file(folder / finished_name(index), 300 * 1024 * 1024);
         return finished_name(index);
       },
       std::string(LONGER_THAN_A_SEGMENT)},
      {"no WAV",
       [](const fs::path& folder, int32_t index) {
         std::ofstream(folder / finished_name(index), std::ios::binary) << std::string(3000, 'x');
         return finished_name(index);
       },
       std::string(NOT_A_WAV_FILE)},
      {"a partial file whose header is no WAV's",
       [](const fs::path& folder, int32_t index) {
         const auto name = finished_name(index) + ".partial";
         std::ofstream(folder / name, std::ios::binary) << std::string(3000, 'x');
         return name;
       },
       std::string(PARTIAL_HEADER_ERROR)},
  };
}

}  // namespace tarnwick::testing
