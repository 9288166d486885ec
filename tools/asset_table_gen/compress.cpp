#include "compress.h"

#include <brotli/encode.h>

#include <memory>

namespace tarnwick::tools::asset_table_gen {

namespace {

struct EncoderCloser {
  void operator()(BrotliEncoderState* state) const noexcept { BrotliEncoderDestroyInstance(state); }
};
using Encoder = std::unique_ptr<BrotliEncoderState, EncoderCloser>;

}  // namespace

// The streaming encoder rather than the one-shot call: the latter may pick a smaller window for a
// small input, and every stream must declare the same window.
std::expected<std::string, std::string> brotli_compress(std::string_view bytes) {
  Encoder encoder(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder) return std::unexpected(std::string("brotli encoder unavailable"));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, WINDOW_BITS);

  std::string out;
  auto available_in = bytes.size();
  auto next_in = reinterpret_cast<const uint8_t*>(bytes.data());
  while (true) {
    std::size_t available_out = 0;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in,
                                     &next_in, &available_out, nullptr, nullptr)) {
      return std::unexpected(std::string("brotli compression failed"));
    }
    std::size_t produced = 0;
    const uint8_t* output = BrotliEncoderTakeOutput(encoder.get(), &produced);
    out.append(reinterpret_cast<const char*>(output), produced);
    if (BrotliEncoderIsFinished(encoder.get())) return out;
  }
}

}  // namespace tarnwick::tools::asset_table_gen
