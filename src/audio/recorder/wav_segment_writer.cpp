/*
 * Writes a 16-bit mono PCM WAVE file in one pass. `create` opens the file and seeds the buffer
 * with a header whose two sizes are 0. `append` packs samples little-endian into the buffer and
 * writes it at the file position whenever it would overflow. `finish` flushes the rest and patches
 * both sizes in place. `data_bytes_` counts sample bytes only, never the header.
 */
#include "audio/recorder/wav_segment_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "audio/recorder/pcm.h"

namespace tarnwick::audio::recorder {

namespace {

constexpr uint16_t CHANNELS = 1;
constexpr uint16_t BITS_PER_SAMPLE = 16;
constexpr uint16_t BYTES_PER_FRAME = CHANNELS * BITS_PER_SAMPLE / 8;
constexpr uint32_t RIFF_SIZE_OFFSET = 4;
// "RIFF" fills bytes 0 to 3, so its size sits at 4. "RIFF", size, "WAVE", "fmt ", chunk length and
// the 16-byte format body take 36 bytes, then "data" takes 4, so the data size sits at 40.
constexpr uint32_t DATA_SIZE_OFFSET = 40;
// The header's bytes after the RIFF size field: the RIFF size is this plus the samples' bytes.
constexpr uint32_t RIFF_SIZE_BEFORE_DATA = 36;

void put_u16(std::vector<unsigned char>& out, uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put_u32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// The literal's array holds a trailing NUL as its fifth byte; only the four letters are copied.
void put_text(std::vector<unsigned char>& out, const char (&text)[5]) {
  out.insert(out.end(), text, text + 4);
}

// Reads errno, so it must run straight after the failing call, before anything else can change it.
std::string last_error() { return std::system_category().message(errno); }

// Writes at `offset`, or at the file position (which it advances) when `offset` is negative.
std::expected<void, std::string> write_all(int fd, const unsigned char* data, std::size_t size,
                                           off_t offset = -1) {
  // A short write advances `data` and, for positioned writes, `offset`, until every byte is out; a
  // call cut short by a signal (EINTR) is retried.
  while (size > 0) {
    const ssize_t written = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
  return {};
}

std::vector<unsigned char> segment_header(uint32_t riff_size, uint32_t data_size) {
  std::vector<unsigned char> header;
  header.reserve(WavSegmentWriter::HEADER_BYTES);
  put_text(header, "RIFF");
  put_u32(header, riff_size);
  put_text(header, "WAVE");
  put_text(header, "fmt ");
  put_u32(header, 16);
  put_u16(header, 1);  // integer PCM
  put_u16(header, CHANNELS);
  put_u32(header, OUTPUT_SAMPLE_RATE);
  put_u32(header, OUTPUT_SAMPLE_RATE * BYTES_PER_FRAME);
  put_u16(header, BYTES_PER_FRAME);
  put_u16(header, BITS_PER_SAMPLE);
  put_text(header, "data");
  put_u32(header, data_size);
  return header;
}

// The header of an open segment: both sizes stay 0 until `finish` writes them.
std::vector<unsigned char> open_segment_header() { return segment_header(0, 0); }

}  // namespace

std::expected<WavSegmentWriter, std::string> WavSegmentWriter::create(
    const std::filesystem::path& path) {
  // A recording is the user's voice: nobody else's to read. A link planted under the segment's
  // name is not followed, so no other file is truncated and written over.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(last_error());
  WavSegmentWriter writer(fd);
  writer.buffer_ = open_segment_header();
  return writer;
}

std::vector<unsigned char> WavSegmentWriter::finished_header(uint32_t data_bytes) {
  // Example: 1000 samples are 2000 data bytes, giving a RIFF size of 2036, which is the file's
  // 2044 bytes minus the 8 of "RIFF" and the size field.
  return segment_header(RIFF_SIZE_BEFORE_DATA + data_bytes, data_bytes);
}

WavSegmentWriter::WavSegmentWriter(int fd) : fd_(fd) { buffer_.reserve(BUFFER_BYTES); }

WavSegmentWriter::WavSegmentWriter(WavSegmentWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      data_bytes_(other.data_bytes_) {}

WavSegmentWriter& WavSegmentWriter::operator=(WavSegmentWriter&& other) noexcept {
  if (this != &other) {
    // The descriptor this writer held is closed before the other's is taken over; the other is
    // left at -1 so its destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    data_bytes_ = other.data_bytes_;
  }
  return *this;
}

WavSegmentWriter::~WavSegmentWriter() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> WavSegmentWriter::append(std::span<const int16_t> samples) {
  for (const int16_t sample : samples) {
    // The header shares the first buffer, so the first flush comes after 4074 samples (44 + 8148 =
    // 8192 bytes), later ones every 4096 samples.
    if (buffer_.size() + sizeof(sample) > BUFFER_BYTES) {
      if (auto flushed = flush(); !flushed) return flushed;
    }
    put_u16(buffer_, static_cast<uint16_t>(sample));
    data_bytes_ += sizeof(sample);
  }
  return {};
}

std::expected<void, std::string> WavSegmentWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return written;
}

std::expected<void, std::string> WavSegmentWriter::finish() {
  if (auto flushed = flush(); !flushed) return flushed;
  const auto data_bytes = static_cast<uint32_t>(data_bytes_);
  std::vector<unsigned char> riff_size;
  put_u32(riff_size, RIFF_SIZE_BEFORE_DATA + data_bytes);
  std::vector<unsigned char> data_size;
  put_u32(data_size, data_bytes);
  // The header is patched only after the flush, so both sizes cover every appended sample.
  if (auto written = write_all(fd_, riff_size.data(), riff_size.size(), RIFF_SIZE_OFFSET);
      !written) {
    return written;
  }
  return write_all(fd_, data_size.data(), data_size.size(), DATA_SIZE_OFFSET);
}

}  // namespace tarnwick::audio::recorder
