// A recording segment cut off by a crash ("segment-NNNNNN.wav.partial"), repaired and read back
// when its transcript is resumed.
#include <cstddef>
#include <cstdint>

#include "services/streaming_transcript/wav_recovery.h"
#include "support/scratch_folder.h"

namespace fuzz = tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = fuzz::empty_scratch_folder();
  fuzz::write_bytes(folder / "segment-000001.wav.partial", fuzz::as_text(data, size));
  (void)tarnwick::services::streaming_transcript::recover_wav_files(folder);
  return 0;
}
