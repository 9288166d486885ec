#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::audio::recorder {

// Writes one segment file: a canonical 44-byte RIFF/WAVE header for 16 kHz mono 16-bit PCM,
// then the samples, through an 8 KiB buffer. The header's two sizes stay 0 until `finish`, so a
// file cut off by a crash is recognisable and repairable from their fixed places (offsets 4 and
// 40). Move-only; not thread-safe.
class WavSegmentWriter {
 public:
  static constexpr std::size_t HEADER_BYTES = 44;
  static constexpr std::size_t BUFFER_BYTES = 8192;

  // Creates (or truncates) the file, readable by the user only (0600); a symbolic link at `path`
  // is refused. Errors are the system's text.
  [[nodiscard]] static std::expected<WavSegmentWriter, std::string> create(
      const std::filesystem::path& path);

  // The whole header of a finished segment holding `data_bytes` of samples, as `finish` leaves it.
  static std::vector<unsigned char> finished_header(uint32_t data_bytes);

  WavSegmentWriter(WavSegmentWriter&& other) noexcept;
  WavSegmentWriter& operator=(WavSegmentWriter&& other) noexcept;
  WavSegmentWriter(const WavSegmentWriter&) = delete;
  WavSegmentWriter& operator=(const WavSegmentWriter&) = delete;
  ~WavSegmentWriter();

  [[nodiscard]] std::expected<void, std::string> append(std::span<const int16_t> samples);
  // Writes the sizes for the samples appended so far and flushes everything to the file.
  [[nodiscard]] std::expected<void, std::string> finish();

 private:
  explicit WavSegmentWriter(int fd);
  [[nodiscard]] std::expected<void, std::string> flush();

  int fd_ = -1;
  std::vector<unsigned char> buffer_;
  uint64_t data_bytes_ = 0;
};

}  // namespace tarnwick::audio::recorder
