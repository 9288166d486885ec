#include "base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace tarnwick::file_write {

namespace {

namespace fs = std::filesystem;

std::string os_error_text(int code) { return std::generic_category().message(code); }
std::string last_os_error() { return os_error_text(errno); }

// One mutex per file for every writer in the process. An entry lives while a writer holds it, so
// the table only ever holds the files being written right now.
class FileTurns {
 public:
  std::shared_ptr<std::mutex> for_file(const fs::path& path) {
    std::error_code error;
    auto key = fs::absolute(path, error).lexically_normal();
    if (error) key = path.lexically_normal();
    std::lock_guard lock(mutex_);
    std::erase_if(turns_, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = turns_[key];
    auto turn = slot.lock();
    if (!turn) {
      turn = std::make_shared<std::mutex>();
      slot = turn;
    }
    return turn;
  }

 private:
  std::mutex mutex_;
  std::map<fs::path, std::weak_ptr<std::mutex>> turns_;  // guarded by mutex_
};

FileTurns& file_turns() {
  static FileTurns TURNS;
  return TURNS;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen.
  std::expected<void, std::string> close() {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return std::unexpected(last_os_error());
    return {};
  }

 private:
  int fd_;
};

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr std::size_t TEMPORARY_UNIQUE_CHARS = 6;

// The file a temporary of `write_and_rename` was to replace; none for any other name.
std::optional<fs::path> replaced_by_temporary(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.size() <= TEMPORARY_MARK.size() + TEMPORARY_UNIQUE_CHARS) return std::nullopt;
  const std::size_t mark = name.size() - TEMPORARY_UNIQUE_CHARS - TEMPORARY_MARK.size();
  if (name.compare(mark, TEMPORARY_MARK.size(), TEMPORARY_MARK) != 0) return std::nullopt;
  // mkstemp fills its six places with letters and digits only.
  const bool unique_part = std::ranges::all_of(name.substr(name.size() - TEMPORARY_UNIQUE_CHARS),
                                               [](unsigned char c) { return std::isalnum(c); });
  if (!unique_part) return std::nullopt;
  return path.parent_path() / name.substr(0, mark);
}

// Writes `contents` to a new file beside `path` and renames it over `path`.
std::expected<void, std::string> write_and_rename(const fs::path& path, std::string_view contents) {
  // mkstemp gives every save a name of its own, created afresh with mode 0600.
  std::string temporary = path.string() + std::string(TEMPORARY_MARK) + "XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(last_os_error());
  auto failed = [&temporary](std::string reason) -> std::expected<void, std::string> {
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(reason));
  };
  if (auto written = write_all(file.get(), contents); !written) return failed(written.error());
  // fsync before rename: after a crash the name must never point at a file whose bytes never
  // reached the disk.
  if (::fsync(file.get()) != 0) return failed(last_os_error());
  if (auto closed = file.close(); !closed) return failed(closed.error());
  if (::rename(temporary.c_str(), path.c_str()) != 0) return failed(last_os_error());
  // The rename itself lasts once the folder is on disk; a failure here loses nothing written.
  if (Descriptor folder(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      folder.get() >= 0) {
    ::fsync(folder.get());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> create_private_folders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (auto at = folder; !at.empty(); at = at.parent_path()) {
    std::error_code error;
    const auto status = fs::status(at, error);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) return std::unexpected(os_error_text(ENOTDIR));
      break;
    }
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (::mkdir(at->c_str(), 0700) == 0) continue;
    // Another writer may have made it meanwhile; anything else in its place is an error.
    const int code = errno;
    std::error_code error;
    if (code != EEXIST || !fs::is_directory(*at, error))
      return std::unexpected(os_error_text(code));
  }
  return {};
}

std::expected<void, std::string> replace_file(const fs::path& path, std::string_view contents) {
  return replace_file_with(path, [contents] { return std::string(contents); });
}

std::expected<void, std::string> replace_file_with(const fs::path& path,
                                                   const std::function<std::string()>& contents) {
  if (auto created = create_private_folders(path.parent_path()); !created) return created;
  const auto turn = file_turns().for_file(path);
  std::lock_guard lock(*turn);
  return write_and_rename(path, contents());
}

std::vector<fs::path> sweep_temporaries(const fs::path& folder) {
  std::vector<fs::path> removed;
  std::error_code error;
  for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    const auto& path = entries->path();
    const auto replaced = replaced_by_temporary(path);
    if (!replaced) continue;
    // A save of the same file holds its turn from the temporary's creation to its rename.
    const auto turn = file_turns().for_file(*replaced);
    std::lock_guard lock(*turn);
    std::error_code status_error;
    if (!fs::is_regular_file(fs::symlink_status(path, status_error))) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

std::expected<void, std::error_code> create_new_file(const fs::path& path,
                                                     std::string_view contents) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.get() < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  auto written = write_all(file.get(), contents);
  if (written) written = file.close();
  if (!written) {
    const std::error_code failure(errno, std::generic_category());
    ::unlink(path.c_str());
    return std::unexpected(failure);
  }
  return {};
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(last_os_error());
  std::stringstream contents;
  contents << in.rdbuf();
  if (in.bad()) return std::unexpected(last_os_error());
  return contents.str();
}

}  // namespace tarnwick::file_write
