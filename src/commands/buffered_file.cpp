#include "commands/buffered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tarnwick::commands {

namespace {

std::string system_error_text(int code) { return std::system_category().message(code); }

}  // namespace

std::expected<BufferedFile, std::string> BufferedFile::create(const std::filesystem::path& path,
                                                              LastLink last_link) {
  const int refuse_link = last_link == LastLink::Refuse ? O_NOFOLLOW : 0;
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | refuse_link, 0666);
  if (descriptor < 0) return std::unexpected(system_error_text(errno));
  return BufferedFile(descriptor);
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

std::expected<void, std::string> BufferedFile::write(std::string_view text) {
  if (buffer_.size() + text.size() > BUFFER_SIZE) {
    if (auto flushed = flush(); !flushed) return flushed;
    // A piece larger than the buffer goes straight through.
    if (text.size() > BUFFER_SIZE) return write_out(text);
  }
  buffer_.append(text);
  return {};
}

std::expected<void, std::string> BufferedFile::flush() {
  auto written = write_out(buffer_);
  buffer_.clear();
  return written;
}

std::expected<void, std::string> BufferedFile::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace tarnwick::commands
