/*
 * Computes a file's SHA-256 by streaming it through an OpenSSL digest context in fixed chunks,
 * then spells the digest out in lower-case hex. The file and the context are owned by unique_ptr
 * with their own deleters, so both are released on every return path.
 */
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "services/streaming_transcript/segment_upload.h"

namespace tarnwick::services::streaming_transcript {

namespace {

constexpr std::size_t CHUNK_BYTES = 64 * 1024;
constexpr char HEX[] = "0123456789abcdef";

// Turns an errno value into the generic category's message, the error text callers receive.
std::string system_error_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::unexpected(system_error_text(errno));

  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(std::string("SHA-256 is unavailable"));
  }
  // A segment is a few megabytes; it is streamed through the digest, never held whole.
  std::array<unsigned char, CHUNK_BYTES> chunk{};
  for (;;) {
    const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (read > 0) EVP_DigestUpdate(context.get(), chunk.data(), read);
    // A short read means end of file or an error, and ferror tells them apart. An empty file thus
    // gives the hash of no bytes.
    if (read < chunk.size()) {
      if (std::ferror(file.get())) return std::unexpected(system_error_text(errno));
      break;
    }
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two characters, high nibble first: 0xA5 gives "a5".
    hex.push_back(HEX[digest[i] >> 4]);
    hex.push_back(HEX[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace tarnwick::services::streaming_transcript
