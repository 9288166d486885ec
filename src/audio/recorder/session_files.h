#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/recorder/session_names.h"

namespace tarnwick::audio::recorder {

// The one answer to "which files of a recording-session folder hold audio of the recording, and
// what can become of each": the end of a live dictation, the start-up resume, a retry and the
// final step all go by it, so that a file one of them would wait for is one the others take up.

// The longest segment the recorder writes (120 s) and a margin for a header rounded up. A file
// holding more was not written as a segment: uploading it would send and count far more than any
// segment can hold.
inline constexpr double MAX_SEGMENT_SECS = 121.0;
// The same bound in bytes of the one format segments are written in (16 kHz mono 16-bit).
inline constexpr uint64_t MAX_SEGMENT_FILE_BYTES = 44 + 121 * 16000 * 2;

// Why a file is never taken; after "<file name>: " in the transcript's error.
inline constexpr std::string_view A_LINK = "A link to another file";
inline constexpr std::string_view NOT_A_PLAIN_FILE = "Not a plain file";
inline constexpr std::string_view MORE_THAN_ONE_NAME = "A file with more than one name";
inline constexpr std::string_view LONGER_THAN_A_SEGMENT = "Longer than a recording segment can be";
inline constexpr std::string_view PARTIAL_HEADER_ERROR =
    "Partial recording has an invalid WAV header";
inline constexpr std::string_view NOT_A_WAV_FILE = "Not a readable WAV file";
inline constexpr std::string_view NO_NUMBER_LEFT = "No segment number is left for it";
// Why a file in the folder is not yet in its transcript's text.
inline constexpr std::string_view NOT_TRANSCRIBED = "not transcribed";
// Why a segment the recording went past has no file and no part: its audio is gone.
inline constexpr std::string_view MISSING_SEGMENT = "missing";

enum class SessionFileState {
  Finished,    // a segment whose header is finished; `duration_secs` is known
  Unfinished,  // a ".wav.partial", or one set aside as ".wav.failed[-N]": repaired before use
  Refused,     // never taken, by no recovery: `reason` says why; it stays in the folder
  Unreadable,  // could not be examined this time (`reason`); a later recovery looks again
};

// One file of a recording-session folder under a segment's name.
struct SessionFile {
  std::filesystem::path path;
  std::string name;
  int32_t sequence = 0;  // the number in its name
  SessionFileState state = SessionFileState::Unreadable;
  double duration_secs = 0.0;  // Finished only
  std::string reason;          // Refused and Unreadable only

  // "<file name>: <why>", as a transcript's error names it.
  std::string named(std::string_view why) const;
};

// What the first 44 bytes of an unfinished segment tell.
enum class PartialHeader {
  Intact,   // "RIFF": only the sizes are missing
  Lost,     // all zero, as a power loss can leave the block: written anew in the segment format
  Invalid,  // anything else: not a segment the recorder wrote
};
PartialHeader partial_header(std::span<const unsigned char, 44> header);

// Examines one file under a segment's name (links are not followed). Blocks on the disk.
SessionFile inspect_session_file(const std::filesystem::path& path);

// Every file of the folder under a segment's name (names that are not UTF-8 are no segment's),
// examined, in name order. A folder that is not there, or is no plain folder, holds none; one that
// cannot be listed is the error. Blocks on the disk.
[[nodiscard]] std::expected<std::vector<SessionFile>, std::string> list_session_files(
    const std::filesystem::path& folder);

// The segments gone from a recording whose folder holds `files` (as `list_session_files` gives
// them) and whose transcript has parts of the sequences `stored`. The recorder numbers its
// segments from 0 without a gap, so a number below the highest one in use that no file and no part
// has is audio the recording had and lost. A file no recovery takes may carry any number: it fills
// its own and makes no higher one in use. Each is named as "<file name>: missing", a run of them
// as "<first file name> to <last file name>: missing", in number order.
std::vector<std::string> missing_segments(std::span<const SessionFile> files,
                                          const std::set<int32_t>& stored);

// The names of the folder's entries that are neither a segment's nor a mark's (as
// `segment_number` and `is_mark_name` read them): nothing the recording side wrote. Every reader
// leaves them alone. None when the folder cannot be listed. Blocks on the disk.
std::vector<std::string> foreign_entries(const std::filesystem::path& folder);

// The folder's audio that a transcript whose parts have the sequences `stored` does not hold in
// its text yet, each as "<file name>: <why>". A folder that cannot be listed is waited for (as
// "<folder name>: <why>"): it may hold anything. Blocks on the disk.
struct UntranscribedAudio {
  // Taken up by the next recovery (an unfinished segment, a finished one that is no part yet, a
  // file that could not be examined this time): the transcript waits for it.
  std::vector<std::string> waiting;
  // Never taken (`SessionFileState::Refused`): kept in the folder, named, and not waited for;
  // then the segments gone from the recording (`missing_segments`), named as well.
  std::vector<std::string> kept;
};
UntranscribedAudio untranscribed_audio(const std::filesystem::path& folder,
                                       const std::set<int32_t>& stored);

}  // namespace tarnwick::audio::recorder
