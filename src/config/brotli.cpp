/*
 * Decompresses one complete brotli stream into a string by feeding the whole input to a streaming
 * decoder and doubling the output buffer each time the decoder reports it is full. A unique_ptr
 * with a destroying deleter owns the decoder state on every return path.
 */
#include "config/brotli.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace tarnwick::config {

namespace {

struct DecoderCloser {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderCloser>;

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  // At least 1 byte, so even an empty input leaves the decoder room to write.
  out.resize(std::max<std::size_t>(stream.size(), 1));
  std::size_t written = 0;
  auto available_in = stream.size();
  const uint8_t* next_in = stream.data();
  while (true) {
    auto available_out = out.size() - written;
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + written);
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the blob is not one stream.
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // resize keeps the bytes already written, and the next pass resumes at `written`.
        out.resize(out.size() * 2);
        break;
      default:  // an error, or a stream cut short
        return std::nullopt;
    }
  }
}

}  // namespace tarnwick::config
