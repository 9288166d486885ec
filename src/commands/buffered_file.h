#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tarnwick::commands {

// Somewhere text is written to; failures carry the system's error text (kind Io for files).
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  [[nodiscard]] virtual error::AppResult<void> write(std::string_view text) = 0;
};

// A file opened for writing behind an 8 KiB buffer, written out whenever the buffer fills and on
// flush. Closed when dropped; what is still buffered then is lost, so callers flush. Not
// thread-safe.
class BufferedFile final : public TextWriter {
 public:
  static constexpr std::size_t BUFFER_SIZE = 8 * 1024;

  // Whether a symbolic link at the path itself is written through (`Follow`) or refused
  // (`Refuse`, failing with the system's error text), for names in folders others can write to;
  // `Refuse` also refuses anything there that is not a plain file ("not a regular file").
  enum class LastLink { Follow, Refuse };

  // Creates the file, or empties an existing one (permission bits 0666 before the umask).
  [[nodiscard]] static error::AppResult<BufferedFile> create(const std::filesystem::path& path,
                                                             LastLink last_link = LastLink::Follow);

  BufferedFile(BufferedFile&& other) noexcept;
  BufferedFile& operator=(BufferedFile&& other) noexcept;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  ~BufferedFile() override;

  [[nodiscard]] error::AppResult<void> write(std::string_view text) override;
  [[nodiscard]] error::AppResult<void> flush();

 private:
  explicit BufferedFile(int descriptor) : descriptor_(descriptor) { buffer_.reserve(BUFFER_SIZE); }
  error::AppResult<void> write_out(std::string_view bytes);

  int descriptor_ = -1;
  std::string buffer_;
};

}  // namespace tarnwick::commands
