/*
 * Buffered file writer on POSIX descriptors: create opens the file, write collects text in a
 * string up to BUFFER_SIZE, and write_out loops over partial writes when the buffer is flushed or
 * a piece is too large. Moves hand the descriptor over and leave -1 behind, so only one object
 * closes it.
 */
#include "commands/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tarnwick::commands {

namespace {

// The system's text alone, as the page shows it.
error::AppError system_error(int code) {
  return error::AppError::io(std::system_category().message(code));
}

}  // namespace

error::AppResult<BufferedFile> BufferedFile::create(const std::filesystem::path& path,
                                                    LastLink last_link) {
  // With Refuse, O_NOFOLLOW fails the open on a final symbolic link, and the fstat check
  // afterwards refuses pipes or devices opened there.
  const bool guarded = last_link == LastLink::Refuse;
  // Without a reader, a named pipe planted under the name would hold a blocking open for ever.
  const int guards = guarded ? O_NOFOLLOW | O_NONBLOCK : 0;
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | guards, 0666);
  if (descriptor < 0) return std::unexpected(system_error(errno));
  BufferedFile file(descriptor);
  if (guarded) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::unexpected(system_error(errno));
    if (!S_ISREG(status.st_mode)) return std::unexpected(error::AppError::io("not a regular file"));
    const int flags = ::fcntl(descriptor, F_GETFL);
    // Blocking mode is restored once the file is known to be regular, so later writes behave
    // normally.
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return std::unexpected(system_error(errno));
    }
  }
  return file;
}

BufferedFile::BufferedFile(BufferedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), buffer_(std::move(other.buffer_)) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

BufferedFile::~BufferedFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

error::AppResult<void> BufferedFile::write(std::string_view text) {
  // Example: with 8000 bytes buffered, a 500-byte piece flushes the 8000 and is then buffered; a
  // 9000-byte piece flushes and goes straight out.
  if (buffer_.size() + text.size() > BUFFER_SIZE) {
    if (auto flushed = flush(); !flushed) return flushed;
    // A piece larger than the buffer goes straight through.
    if (text.size() > BUFFER_SIZE) return write_out(text);
  }
  buffer_.append(text);
  return {};
}

error::AppResult<void> BufferedFile::flush() {
  auto written = write_out(buffer_);
  // The buffer is emptied even when the write failed, so the unwritten bytes are dropped rather
  // than retried.
  buffer_.clear();
  return written;
}

error::AppResult<void> BufferedFile::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace tarnwick::commands
