#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/recorder/recording_segment.h"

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
inline constexpr std::string_view PARTIAL_HEADER_ERROR =
    "Partial recording has an invalid WAV header";
inline constexpr std::string_view NOT_A_PLAIN_FILE = "Not a plain file";
// After the finished name a repaired file would take, when a file already has it.
inline constexpr std::string_view NAME_TAKEN = "is already taken";

// The sequence number in a segment file's name: the stem is "segment-" and a signed 32-bit
// decimal (optional sign, digits only), taken as unsigned. None for any other name.
std::optional<uint32_t> segment_sequence(const std::filesystem::path& path);

// Finishes the header of a segment whose writer was stopped before it could ("...wav.partial",
// or "...wav.failed" when the recorder set it aside): the RIFF and data sizes are set from the
// file's length, rounded down to whole sample frames (a trailing half frame is cut off), and the
// file takes its finished name ("...wav"), never over a file that has it already. A header lost
// whole (all 44 bytes zero, as a power loss can leave it) is written anew for the one format
// segments are written in, 16 kHz mono 16-bit. Gives the finished name, or none when the file holds
// no samples at all: such a file is removed. Only a plain file with one name is touched (a symbolic
// or hard link is refused).
// Blocks on the disk.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, WavRecoveryError>
repair_partial_wav(const std::filesystem::path& partial);

// What a recording-session folder held.
struct RecoveredSession {
  std::vector<audio::recorder::RecordingSegment> segments;
  // Each segment file that may hold audio yet could not be repaired or read, as
  // "<file name>: <reason>", in the order met. Such files stay in the folder.
  std::vector<std::string> unrecoverable;
};

// The segments of a recording-session folder, in path order, after repairing its partial files
// and those the recorder set aside as failed:
// each with the duration its header gives, the sequence from its name and an uncertain verdict.
// A folder that is not there gives none. Only plain files inside the folder are handled: a link
// (symbolic, or a file with more than one name), a folder or any other kind of entry under a
// segment's name, or a session folder that is itself a link, is left alone with a warning. A file
// that cannot be read or repaired is left out with a warning, stays in the folder and is listed as
// unrecoverable; a folder that cannot be listed fails the recovery (files repaired before stay
// repaired). Blocks on the disk: for the blocking pool.
[[nodiscard]] std::expected<RecoveredSession, std::string> recover_wav_files(
    const std::filesystem::path& folder);

}  // namespace tarnwick::services::streaming_transcript
