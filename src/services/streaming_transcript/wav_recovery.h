#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/recorder/recording_segment.h"
#include "audio/recorder/session_files.h"

namespace tarnwick::services::streaming_transcript {

// Why a file of a recording session could not be recovered.
struct WavRecoveryError {
  enum class Kind {
    Io,             // the file could not be opened, read or written
    Unrecoverable,  // the file is not a segment we can repair
  };
  Kind kind;
  std::string message;

  static WavRecoveryError io(std::string message) { return {Kind::Io, std::move(message)}; }
  static WavRecoveryError unrecoverable(std::string message) {
    return {Kind::Unrecoverable, std::move(message)};
  }
};

inline constexpr std::string_view PARTIAL_SIZE_ERROR =
    "Partial recording is too small or too large to recover";
using audio::recorder::NOT_A_PLAIN_FILE;
using audio::recorder::PARTIAL_HEADER_ERROR;
// After the finished name a repaired file would take, when a file already has it.
inline constexpr std::string_view NAME_TAKEN = "is already taken";

// Finishes the header of a segment whose writer was stopped before it could ("...wav.partial",
// or "...wav.failed" when the recorder set it aside): the RIFF and data sizes are set from the
// file's length, rounded down to whole sample frames (a trailing half frame is cut off), and the
// file takes its finished name (`finished`, by default the same name without its last
// extension), never over a file that has it already. A header lost whole (all 44 bytes zero, as a
// power loss can leave it) is written anew for the one format segments are written in, 16 kHz mono
// 16-bit. Gives the finished name, or none when the file holds no samples at all: such a file is
// removed. Only a plain file with one name is touched (a symbolic or hard link is refused).
// Blocks on the disk.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, WavRecoveryError>
repair_partial_wav(const std::filesystem::path& partial,
                   std::optional<std::filesystem::path> finished = std::nullopt);

// What a recording-session folder held, each file that is no segment named as
// "<file name>: <reason>" in the order met. Such files stay in the folder.
struct RecoveredSession {
  std::vector<audio::recorder::RecordingSegment> segments;
  // Could not be read or repaired this time (the disk refused): the transcript waits for them.
  std::vector<std::string> unrecoverable;
  // Never taken by any recovery (`audio::recorder::SessionFileState::Refused`: a link, a file
  // with more than one name, longer than a segment can be, no WAV): not waited for. Then the
  // segments gone from the recording (`audio::recorder::missing_segments`), named as well.
  std::vector<std::string> kept;
};

// The segments of a recording-session folder, in sequence order, after repairing its partial
// files and those the recorder set aside as failed: each with the duration its header gives, the
// sequence from its name and an uncertain verdict. What a file is goes by
// `audio::recorder::inspect_session_file`. An unfinished file whose finished name is taken, or
// whose number is one of the transcript's parts (`stored`), takes the number after every one in
// use, so that its audio is transcribed as well and replaces nothing. A folder that is not there
// gives none; a session folder that is itself a link is left alone with a warning. A folder that
// cannot be listed fails the recovery (files repaired before stay repaired). Blocks on the disk:
// for the blocking pool.
[[nodiscard]] std::expected<RecoveredSession, std::string> recover_wav_files(
    const std::filesystem::path& folder, const std::set<int32_t>& stored = {});

}  // namespace tarnwick::services::streaming_transcript
