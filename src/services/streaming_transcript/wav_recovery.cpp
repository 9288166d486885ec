#include "services/streaming_transcript/wav_recovery.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "audio/recorder/wav_segment_writer.h"
#include "base/log.h"
#include "base/unique_fd.h"
#include "services/streaming_transcript.h"

namespace tarnwick::services::streaming_transcript {

namespace {

namespace fs = std::filesystem;

using audio::recorder::SessionFile;
using audio::recorder::SessionFileState;

constexpr off_t HEADER_BYTES = 44;
constexpr off_t RIFF_SIZE_OFFSET = 4;
constexpr off_t BLOCK_ALIGN_OFFSET = 32;
constexpr off_t DATA_SIZE_OFFSET = 40;
// Every segment is 16-bit mono.
constexpr uint64_t SEGMENT_BYTES_PER_FRAME = 2;
// The header's sizes are 32-bit: a longer file cannot be described by it.
constexpr uint64_t MAX_PARTIAL_BYTES = uint64_t{1} << 32;

WavRecoveryError name_taken(const fs::path& finished) {
  return WavRecoveryError::unrecoverable(
      fmt::format("{} {}", finished.filename().string(), NAME_TAKEN));
}

WavRecoveryError os_error(int code) {
  return WavRecoveryError::io(std::error_code(code, std::generic_category()).message());
}

// Closes now, reporting what close reports: a write-back failure may only show up here.
std::expected<void, WavRecoveryError> close_reporting(UniqueFd& file) {
  if (::close(file.release()) != 0) return std::unexpected(os_error(errno));
  return {};
}

std::expected<void, WavRecoveryError> read_exact(int fd, std::span<unsigned char> bytes,
                                                 off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(os_error(errno));
    if (got == 0) return std::unexpected(os_error(EIO));
    done += static_cast<std::size_t>(got);
  }
  return {};
}

std::expected<void, WavRecoveryError> write_at(int fd, std::span<const unsigned char> bytes,
                                               off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return std::unexpected(os_error(errno));
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

std::expected<void, WavRecoveryError> write_u32_le(int fd, uint32_t value, off_t offset) {
  const std::array<unsigned char, 4> bytes = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return write_at(fd, bytes, offset);
}

// A file that holds nothing to transcribe: removing it loses nothing, and keeps it from failing
// every later recovery.
std::expected<std::optional<fs::path>, WavRecoveryError> remove_empty_partial(
    const fs::path& partial, uint64_t length) {
  log::warn(LOG_TARGET, "removing partial recording without samples ({} bytes): {}", length,
            partial.string());
  std::error_code error;
  fs::remove(partial, error);
  if (error) return std::unexpected(WavRecoveryError::io(error.message()));
  return std::nullopt;
}

// A file the recorder wrote: a plain file with one name. A second name (a hard link) makes it a
// file of somewhere else as well, which the recovery must neither rewrite nor upload.
bool is_own_plain_file(const struct stat& metadata) {
  return S_ISREG(metadata.st_mode) && metadata.st_nlink == 1;
}

// The segment numbers a repaired file must not take: the transcript's parts' and those of the
// folder's segments. A file no recovery takes holds no number: the leftover of that number takes
// it, so that the recording's order has no gap.
struct Numbers {
  std::set<int32_t> claimed;
  std::optional<int32_t> next_free;  // after every number in use; none when none is left

  Numbers(std::span<const SessionFile> files, const std::set<int32_t>& stored) : claimed(stored) {
    int64_t highest = stored.empty() ? -1 : *stored.rbegin();
    for (const auto& file : files) {
      highest = std::max<int64_t>(highest, file.sequence);
      if (file.state == SessionFileState::Finished || file.state == SessionFileState::Unreadable) {
        claimed.insert(file.sequence);
      }
    }
    if (highest < audio::recorder::MAX_SEGMENT_INDEX) next_free = static_cast<int32_t>(highest + 1);
  }

  // `wanted` when it is free, else the next free number; none when no number is left.
  std::optional<int32_t> claim(int32_t wanted) {
    if (claimed.contains(wanted)) {
      if (!next_free) return std::nullopt;
      wanted = *next_free;
      next_free =
          wanted < audio::recorder::MAX_SEGMENT_INDEX ? std::optional(wanted + 1) : std::nullopt;
    }
    claimed.insert(wanted);
    return wanted;
  }
};

// A name for the segment `number` that no file has: the recorder's, or, when a file that is no
// segment holds that, the same number written without its leading zeros.
std::optional<fs::path> free_name(const fs::path& folder, int32_t number) {
  for (const auto& name : {audio::recorder::segment_file_name(number),
                           audio::recorder::plain_segment_file_name(number)}) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder / name, error))) return folder / name;
  }
  return std::nullopt;
}

SessionFile not_taken(SessionFile file, SessionFileState state, std::string reason) {
  file.state = state;
  file.reason = std::move(reason);
  return file;
}

// Repairs an unfinished file under its own number, or under the next free one when that number
// is taken (a finished segment or a part has it, or an earlier leftover took it), and examines
// what it became; none when it held no samples and is gone.
std::optional<SessionFile> repair_unfinished(SessionFile file, Numbers& numbers) {
  const auto folder = file.path.parent_path();
  auto number = numbers.claim(file.sequence);
  std::optional<fs::path> finished;
  // A number whose names are all in use is claimed, so the next claim gives a new one.
  while (number && !(finished = free_name(folder, *number))) number = numbers.claim(*number);
  if (!number) {
    return not_taken(std::move(file), SessionFileState::Refused,
                     std::string(audio::recorder::NO_NUMBER_LEFT));
  }
  if (*number != file.sequence) {
    log::warn(LOG_TARGET, "{} is transcribed as segment {}: its own number is taken", file.name,
              *number);
  }
  auto repaired = repair_partial_wav(file.path, finished);
  if (!repaired) {
    const auto state = repaired.error().kind == WavRecoveryError::Kind::Io
                           ? SessionFileState::Unreadable
                           : SessionFileState::Refused;
    return not_taken(std::move(file), state, std::move(repaired.error().message));
  }
  if (!*repaired) return std::nullopt;
  return audio::recorder::inspect_session_file(**repaired);
}

}  // namespace

std::expected<std::optional<fs::path>, WavRecoveryError> repair_partial_wav(
    const fs::path& partial, std::optional<fs::path> finished_name) {
  // "segment-000005.wav.partial", "segment-000005.wav.failed" and "...failed-2" all finish as
  // "segment-000005.wav".
  fs::path finished = finished_name.value_or(fs::path(partial).replace_extension());
  std::error_code taken_error;
  if (fs::exists(fs::symlink_status(finished, taken_error))) {
    return std::unexpected(name_taken(finished));
  }
  // Only the session's own plain files are repaired: a link could make the repair rewrite any
  // file the user can write.
  UniqueFd file(::open(partial.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) return std::unexpected(os_error(errno));
  struct stat metadata {};
  if (::fstat(file.get(), &metadata) != 0) return std::unexpected(os_error(errno));
  if (!is_own_plain_file(metadata)) {
    return std::unexpected(WavRecoveryError::unrecoverable(std::string(NOT_A_PLAIN_FILE)));
  }
  const auto length = static_cast<uint64_t>(metadata.st_size);
  if (length >= MAX_PARTIAL_BYTES) {
    return std::unexpected(WavRecoveryError::unrecoverable(std::string(PARTIAL_SIZE_ERROR)));
  }
  if (length <= static_cast<uint64_t>(HEADER_BYTES)) return remove_empty_partial(partial, length);

  std::array<unsigned char, HEADER_BYTES> header{};
  if (auto read = read_exact(file.get(), header, 0); !read) return std::unexpected(read.error());
  // A power loss can leave the file's first block zeroed while the samples behind it reached the
  // disk. Every segment is written in one known format, so the header can be written anew.
  const auto header_state = audio::recorder::partial_header(header);
  if (header_state == audio::recorder::PartialHeader::Invalid) {
    return std::unexpected(WavRecoveryError::unrecoverable(std::string(PARTIAL_HEADER_ERROR)));
  }
  const bool header_lost = header_state == audio::recorder::PartialHeader::Lost;
  // A crash can cut the last sample frame in half; only whole frames are audio.
  const uint64_t block_align =
      header_lost ? SEGMENT_BYTES_PER_FRAME
                  : std::max<uint64_t>(
                        1, header[BLOCK_ALIGN_OFFSET] | (header[BLOCK_ALIGN_OFFSET + 1] << 8));
  const uint64_t data_bytes = (length - HEADER_BYTES) / block_align * block_align;
  if (data_bytes == 0) return remove_empty_partial(partial, length);

  const uint64_t kept_length = HEADER_BYTES + data_bytes;
  if (kept_length < length && ::ftruncate(file.get(), static_cast<off_t>(kept_length)) != 0) {
    return std::unexpected(os_error(errno));
  }
  if (header_lost) {
    log::warn(LOG_TARGET, "writing the lost header of partial recording {} anew", partial.string());
    const auto rebuilt =
        audio::recorder::WavSegmentWriter::finished_header(static_cast<uint32_t>(data_bytes));
    if (auto wrote = write_at(file.get(), rebuilt, 0); !wrote)
      return std::unexpected(wrote.error());
  } else {
    if (auto wrote =
            write_u32_le(file.get(), static_cast<uint32_t>(kept_length - 8), RIFF_SIZE_OFFSET);
        !wrote) {
      return std::unexpected(wrote.error());
    }
    if (auto wrote = write_u32_le(file.get(), static_cast<uint32_t>(data_bytes), DATA_SIZE_OFFSET);
        !wrote) {
      return std::unexpected(wrote.error());
    }
  }
  // The header must be on disk before the finished name claims the file is complete.
  if (::fsync(file.get()) != 0) return std::unexpected(os_error(errno));
  if (auto closed = close_reporting(file); !closed) return std::unexpected(closed.error());

  // Never over another file: a finished segment of the same index stays as it is.
  if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, finished.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return std::unexpected(name_taken(finished));
    return std::unexpected(os_error(errno));
  }
  return finished;
}

std::expected<RecoveredSession, std::string> recover_wav_files(const fs::path& folder,
                                                               const std::set<int32_t>& stored) {
  // A transcript whose folder is gone is resumed with the parts the database already knows.
  std::error_code error;
  const auto folder_status = fs::symlink_status(folder, error);
  if (error || !fs::exists(folder_status)) return RecoveredSession{};
  if (!fs::is_directory(folder_status)) {
    log::warn(LOG_TARGET, "leaving {} alone: the recording session is not a plain folder",
              folder.string());
    return RecoveredSession{};
  }
  auto files = audio::recorder::list_session_files(folder);
  if (!files) return std::unexpected(std::move(files).error());
  // Escaped: a name may hold anything, a line break or a character that turns the text around.
  for (const auto& name : audio::recorder::foreign_entries(folder)) {
    log::warn(LOG_TARGET, "leaving {:?} in recording session {:?} alone: not a name it is given",
              name, folder.filename().string());
  }
  Numbers numbers(*files, stored);
  // Before any repair moves a file: what the recording went past and no file has.
  auto missing = audio::recorder::missing_segments(*files, stored);

  RecoveredSession recovered;
  for (auto& listed : *files) {
    // One file that cannot be taken must not hold back the audio of all the others; it stays
    // where it is, so its recording is kept.
    auto file = listed.state == SessionFileState::Unfinished
                    ? repair_unfinished(std::move(listed), numbers)
                    : std::optional<SessionFile>(std::move(listed));
    if (!file) continue;
    switch (file->state) {
      case SessionFileState::Finished:
        recovered.segments.push_back(audio::recorder::RecordingSegment{
            .path = file->path,
            .duration_secs = file->duration_secs,
            .index = file->sequence,
            .verdict = audio::recorder::SpeechVerdict::Uncertain,
        });
        break;
      case SessionFileState::Refused:
        log::warn(LOG_TARGET, "leaving {} alone: {}", file->path.string(), file->reason);
        recovered.kept.push_back(file->named(file->reason));
        break;
      case SessionFileState::Unreadable:
      case SessionFileState::Unfinished:  // a repair gives a finished file or none
        log::warn(LOG_TARGET, "skipping unreadable recording segment {}: {}", file->path.string(),
                  file->reason);
        recovered.unrecoverable.push_back(file->named(file->reason));
        break;
    }
  }
  std::ranges::move(missing, std::back_inserter(recovered.kept));
  std::ranges::sort(recovered.segments, {}, &audio::recorder::RecordingSegment::index);
  return recovered;
}

}  // namespace tarnwick::services::streaming_transcript
