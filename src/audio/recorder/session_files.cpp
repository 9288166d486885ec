/*
 * Sorts the files of a recording-session folder under segment names into Finished, Unfinished,
 * Refused or Unreadable, and reports which of them the transcript still lacks.
 * `list_session_files` keeps only names that `segment_number` reads, sorts them, and passes each
 * to `inspect_session_file`. That function checks the entry without following links, then opens it
 * with `open_examined`, which checks it again. From there it either reads the 44-byte header of an
 * unfinished segment or has libsndfile read a finished one. `missing_segments` and
 * `untranscribed_audio` turn the resulting states into the messages "<name>: <why>".
 */
#include "audio/recorder/session_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <system_error>

#include "base/unique_fd.h"

namespace tarnwick::audio::recorder {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t HEADER_BYTES = 44;

// Turns an errno value into its portable text, which becomes an Unreadable file's `reason`.
std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

SessionFile refused(SessionFile file, std::string_view why) {
  file.state = SessionFileState::Refused;
  file.reason = std::string(why);
  return file;
}

SessionFile unreadable(SessionFile file, int code) {
  file.state = SessionFileState::Unreadable;
  file.reason = os_error(code);
  return file;
}

// What the recorder writes: a plain file with one name, no longer than a segment. A link or a
// second name makes it a file of somewhere else as well, which must be neither rewritten nor
// uploaded.
std::optional<std::string_view> not_a_segment_file(const struct stat& metadata) {
  if (S_ISLNK(metadata.st_mode)) return A_LINK;
  if (!S_ISREG(metadata.st_mode)) return NOT_A_PLAIN_FILE;
  if (metadata.st_nlink != 1) return MORE_THAN_ONE_NAME;
  if (static_cast<uint64_t>(metadata.st_size) > MAX_SEGMENT_FILE_BYTES) {
    return LONGER_THAN_A_SEGMENT;
  }
  return std::nullopt;
}

// Opens the file itself, never what a link planted meanwhile leads to, and checks it again.
std::expected<UniqueFd, SessionFile> open_examined(SessionFile file) {
  // O_NOFOLLOW makes a final link fail with ELOOP instead of being opened. O_NONBLOCK keeps a FIFO
  // put under the name from blocking the open.
  UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    return std::unexpected(errno == ELOOP ? refused(std::move(file), A_LINK)
                                          : unreadable(std::move(file), errno));
  }
  struct stat metadata {};
  // Checks the opened descriptor itself, because the entry seen by lstat may have been replaced
  // before the open.
  if (::fstat(fd.get(), &metadata) != 0) return std::unexpected(unreadable(std::move(file), errno));
  if (const auto why = not_a_segment_file(metadata)) {
    return std::unexpected(refused(std::move(file), *why));
  }
  return fd;
}

SessionFile inspect_unfinished(SessionFile file, off_t length) {
  file.state = SessionFileState::Unfinished;
  // Shorter than a header: nothing to transcribe; the repair removes it.
  if (static_cast<std::size_t>(length) < HEADER_BYTES) return file;
  auto fd = open_examined(file);
  if (!fd) return std::move(fd).error();
  std::array<unsigned char, HEADER_BYTES> header{};
  std::size_t done = 0;
  // Reads until all 44 bytes are in and retries after EINTR. Reaching end of file first (got == 0)
  // means the file shrank since lstat, so the file counts as Unreadable with EIO.
  while (done < header.size()) {
    const ssize_t got =
        ::pread(fd->get(), header.data() + done, header.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return unreadable(std::move(file), got < 0 ? errno : EIO);
    done += static_cast<std::size_t>(got);
  }
  // Both Intact and Lost headers pass as Unfinished; only the repair tells them apart.
  if (partial_header(header) == PartialHeader::Invalid) {
    return refused(std::move(file), PARTIAL_HEADER_ERROR);
  }
  return file;
}

SessionFile inspect_finished(SessionFile file) {
  auto fd = open_examined(file);
  if (!fd) return std::move(fd).error();
  SF_INFO info{};
  SNDFILE* sound = sf_open_fd(fd->release(), SFM_READ, &info, SF_TRUE);  // closes the fd
  if (sound == nullptr) {
    return refused(std::move(file), fmt::format("{}: {}", NOT_A_WAV_FILE, sf_strerror(nullptr)));
  }
  sf_close(sound);
  // libsndfile counts frames: samples per channel.
  const double duration =
      info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
  // Written as a negation so that a NaN would be refused too. For example, 1,920,000 frames at
  // 16,000 Hz is 120 s and passes, while 121.5 s is refused.
  if (!(duration <= MAX_SEGMENT_SECS)) return refused(std::move(file), LONGER_THAN_A_SEGMENT);
  file.state = SessionFileState::Finished;
  file.duration_secs = duration;
  return file;
}

}  // namespace

std::string SessionFile::named(std::string_view why) const {
  return fmt::format("{}: {}", name, why);
}

PartialHeader partial_header(std::span<const unsigned char, 44> header) {
  // An all-zero block is tested first, so it counts as Lost and not as a header without "RIFF".
  if (std::ranges::all_of(header, [](unsigned char byte) { return byte == 0; })) {
    return PartialHeader::Lost;
  }
  const std::array<unsigned char, 4> riff = {'R', 'I', 'F', 'F'};
  return std::ranges::equal(header.first<4>(), riff) ? PartialHeader::Intact
                                                     : PartialHeader::Invalid;
}

SessionFile inspect_session_file(const fs::path& path) {
  SessionFile file;
  file.path = path;
  file.name = path.filename().string();
  // Only callers that pass a name `segment_number` cannot read end up with sequence 0;
  // `list_session_files` never does.
  file.sequence = segment_number(file.name).value_or(0);
  struct stat metadata {};
  // lstat reports a link as a link, so `not_a_segment_file` refuses it before anything is opened.
  if (::lstat(path.c_str(), &metadata) != 0) return unreadable(std::move(file), errno);
  if (const auto why = not_a_segment_file(metadata)) return refused(std::move(file), *why);
  if (is_unfinished_segment_name(file.name))
    return inspect_unfinished(std::move(file), metadata.st_size);
  return inspect_finished(std::move(file));
}

std::expected<std::vector<SessionFile>, std::string> list_session_files(const fs::path& folder) {
  std::error_code error;
  // A folder that is gone holds nothing; one that is a link is not the recorder's.
  if (const auto status = fs::symlink_status(folder, error); error || !fs::is_directory(status)) {
    return std::vector<SessionFile>{};
  }
  std::vector<fs::path> paths;
  fs::directory_iterator entries(folder, error);
  if (error) return std::unexpected(error.message());
  // An error while advancing ends the loop and is returned below, so the caller never gets a list
  // that is only partly read.
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (segment_number(entries->path().filename().string())) paths.push_back(entries->path());
  }
  if (error) return std::unexpected(error.message());
  // Sorting the full paths gives name order, because every path shares the same folder.
  std::ranges::sort(paths);
  std::vector<SessionFile> files;
  files.reserve(paths.size());
  for (const auto& path : paths) files.push_back(inspect_session_file(path));
  return files;
}

std::vector<std::string> missing_segments(std::span<const SessionFile> files,
                                          const std::set<int32_t>& stored) {
  // Numbers that already have a transcript part count as present even when their file is gone.
  std::set<int32_t> present = stored;
  int64_t highest = stored.empty() ? -1 : *stored.rbegin();
  for (const auto& file : files) {
    present.insert(file.sequence);
    // A refused file fills its own number but never raises `highest`, so a stray high number
    // cannot create missing runs.
    if (file.state != SessionFileState::Refused) {
      highest = std::max<int64_t>(highest, file.sequence);
    }
  }
  // A run, not each number: a stray high number must not make the row's error endless.
  std::vector<std::string> missing;
  // For example, with stored {0,1}, a finished file 1, a finished file 4 and a refused file 7,
  // `present` is {0,1,4,7} and `highest` is 4. Number 4 reports "segment-000002.wav to
  // segment-000003.wav: missing", and 7 ends the loop.
  int64_t next = 0;  // the lowest number not yet accounted for
  for (const int32_t number : present) {
    if (number > highest) break;
    if (number > next) {
      const auto first = segment_file_name(static_cast<int32_t>(next));
      missing.push_back(
          number - 1 == next
              ? fmt::format("{}: {}", first, MISSING_SEGMENT)
              : fmt::format("{} to {}: {}", first, segment_file_name(number - 1), MISSING_SEGMENT));
    }
    // Kept in 64 bits so that number + 1 cannot overflow.
    next = int64_t{number} + 1;
  }
  return missing;
}

std::vector<std::string> foreign_entries(const fs::path& folder) {
  std::vector<std::string> foreign;
  std::error_code error;
  if (const auto status = fs::symlink_status(folder, error); error || !fs::is_directory(status)) {
    return foreign;
  }
  // The loop stops at the first listing error and returns the names gathered up to that point.
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    auto name = entries->path().filename().string();
    if (!segment_number(name) && !is_mark_name(name)) foreign.push_back(std::move(name));
  }
  std::ranges::sort(foreign);
  return foreign;
}

UntranscribedAudio untranscribed_audio(const fs::path& folder, const std::set<int32_t>& stored) {
  UntranscribedAudio audio;
  const auto files = list_session_files(folder);
  // A listing failure goes under the folder's name into `waiting`, because the folder may still
  // hold audio.
  if (!files) {
    audio.waiting.push_back(fmt::format("{}: {}", folder.filename().string(), files.error()));
    return audio;
  }
  for (const auto& file : *files) {
    switch (file.state) {
      case SessionFileState::Finished:
        // A finished file waits only when its number has no stored part yet. An unfinished one
        // always waits, since it must be repaired first.
        if (!stored.contains(file.sequence)) audio.waiting.push_back(file.named(NOT_TRANSCRIBED));
        break;
      case SessionFileState::Unfinished:
        audio.waiting.push_back(file.named(NOT_TRANSCRIBED));
        break;
      case SessionFileState::Unreadable:
        audio.waiting.push_back(file.named(file.reason));
        break;
      case SessionFileState::Refused:
        audio.kept.push_back(file.named(file.reason));
        break;
    }
  }
  // Missing runs come after the refused files in `kept`.
  std::ranges::move(missing_segments(*files, stored), std::back_inserter(audio.kept));
  return audio;
}

}  // namespace tarnwick::audio::recorder
