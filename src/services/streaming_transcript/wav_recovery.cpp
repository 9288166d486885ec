#include "services/streaming_transcript/wav_recovery.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sndfile.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "audio/recorder/wav_segment_writer.h"
#include "base/log.h"
#include "base/unique_fd.h"
#include "platform/utf8.h"
#include "services/streaming_transcript.h"

namespace tarnwick::services::streaming_transcript {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view SEGMENT_PREFIX = "segment-";
constexpr std::string_view PARTIAL_SUFFIX = ".wav.partial";
constexpr std::string_view WAV_SUFFIX = ".wav";
// A segment whose finalisation failed twice, kept by the recorder as ".wav.failed" (or
// ".wav.failed-2", ... by older versions, which gave its index to the next segment).
constexpr std::string_view SET_ASIDE_MARK = ".wav.failed";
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

// Whether `name` is a segment file whose header the writer never finished: a partial, or one the
// recorder set aside.
bool is_unfinished_name(std::string_view name) {
  if (name.ends_with(PARTIAL_SUFFIX)) return true;
  const auto mark = name.rfind(SET_ASIDE_MARK);
  if (mark == std::string_view::npos) return false;
  const auto rest = name.substr(mark + SET_ASIDE_MARK.size());
  return rest.empty() ||
         (rest.size() > 1 && rest.front() == '-' &&
          std::ranges::all_of(rest.substr(1), [](char c) { return c >= '0' && c <= '9'; }));
}

// The name of a file in a session folder as text; none when it is not valid UTF-8.
std::optional<std::string> utf8_file_name(const fs::path& path) {
  std::string name = path.filename().string();
  if (!platform::is_valid_utf8(name)) return std::nullopt;
  return name;
}

// The segment a finished file describes; an error when the WAV reader cannot read it.
std::expected<audio::recorder::RecordingSegment, std::string> read_segment(const fs::path& path,
                                                                           uint32_t sequence) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(os_error(errno).message);
  struct stat metadata {};
  if (::fstat(fd, &metadata) != 0 || !is_own_plain_file(metadata)) {
    ::close(fd);
    return std::unexpected(std::string(NOT_A_PLAIN_FILE));
  }
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // closes fd
  if (file == nullptr) return std::unexpected(std::string(sf_strerror(nullptr)));
  sf_close(file);
  // libsndfile counts frames: samples per channel.
  const double duration =
      info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
  return audio::recorder::RecordingSegment{
      .path = path,
      .duration_secs = duration,
      .index = static_cast<int32_t>(sequence),
      .verdict = audio::recorder::SpeechVerdict::Uncertain,
  };
}

}  // namespace

std::optional<uint32_t> segment_sequence(const fs::path& path) {
  const std::string stem = path.stem().string();
  if (!platform::is_valid_utf8(stem) || !stem.starts_with(SEGMENT_PREFIX)) return std::nullopt;
  std::string_view number = std::string_view(stem).substr(SEGMENT_PREFIX.size());
  // from_chars takes a minus sign but no plus sign; a plus must be followed by a digit.
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    if (number.empty() || number.front() < '0' || number.front() > '9') return std::nullopt;
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::expected<std::optional<fs::path>, WavRecoveryError> repair_partial_wav(
    const fs::path& partial) {
  // "segment-000005.wav.partial", "segment-000005.wav.failed" and "...failed-2" all finish as
  // "segment-000005.wav".
  fs::path finished = partial;
  finished.replace_extension();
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
  const bool header_lost =
      std::ranges::all_of(header, [](unsigned char byte) { return byte == 0; });
  if (!header_lost && std::string_view(reinterpret_cast<const char*>(header.data()), 4) != "RIFF") {
    return std::unexpected(WavRecoveryError::unrecoverable(std::string(PARTIAL_HEADER_ERROR)));
  }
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

std::expected<RecoveredSession, std::string> recover_wav_files(const fs::path& folder) {
  // A transcript whose folder is gone is resumed with the parts the database already knows.
  std::error_code error;
  const auto folder_status = fs::symlink_status(folder, error);
  if (error || !fs::exists(folder_status)) return RecoveredSession{};
  if (!fs::is_directory(folder_status)) {
    log::warn(LOG_TARGET, "leaving {} alone: the recording session is not a plain folder",
              folder.string());
    return RecoveredSession{};
  }

  RecoveredSession recovered;
  // The reason a file that may hold the user's audio was not taken, as the row shows it.
  auto not_recovered = [&recovered](const fs::path& path, const std::string& reason) {
    recovered.unrecoverable.push_back(fmt::format("{}: {}", path.filename().string(), reason));
  };
  std::vector<fs::path> taken;
  fs::directory_iterator entries(folder, error);
  if (error) return std::unexpected(error.message());
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    const auto name = utf8_file_name(entries->path());
    if (!name || !(is_unfinished_name(*name) || name->ends_with(WAV_SUFFIX))) continue;
    // Links (symbolic or hard) and anything else that is not a plain file of this folder alone
    // were not written by the recorder: what they lead to is none of the recovery's business.
    std::error_code type_error;
    if (!fs::is_regular_file(entries->symlink_status(type_error)) ||
        entries->hard_link_count(type_error) != 1) {
      log::warn(LOG_TARGET, "leaving {} alone: not a plain file", entries->path().string());
      continue;
    }
    if (is_unfinished_name(*name)) {
      // One file that cannot be repaired must not hold back the audio of all the others; it
      // stays where it is, so its recording is kept.
      auto repaired = repair_partial_wav(entries->path());
      if (!repaired) {
        log::warn(LOG_TARGET, "skipping unreadable partial recording {}: {}",
                  entries->path().string(), repaired.error().message);
        not_recovered(entries->path(), repaired.error().message);
        continue;
      }
      if (*repaired) taken.push_back(std::move(**repaired));
    } else {
      taken.push_back(entries->path());
    }
  }
  if (error) return std::unexpected(error.message());
  std::ranges::sort(taken);

  for (const auto& path : taken) {
    const auto sequence = segment_sequence(path);
    if (!sequence) continue;
    auto segment = read_segment(path, *sequence);
    if (!segment) {
      log::warn(LOG_TARGET, "skipping unreadable recording segment {}: {}", path.string(),
                segment.error());
      not_recovered(path, segment.error());
      continue;
    }
    recovered.segments.push_back(std::move(*segment));
  }
  return recovered;
}

}  // namespace tarnwick::services::streaming_transcript
