// The account's words document ("words.json") as it lies on disk.
#include <cstddef>
#include <cstdint>

#include "storage/words.h"
#include "support/scratch_folder.h"

namespace fuzz = tarnwick::fuzz;
namespace words = tarnwick::storage::words;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& root = fuzz::empty_scratch_folder();
  fuzz::write_bytes(root / words::FILE_NAME, fuzz::as_text(data, size));
  (void)words::load_account_words(root);
  return 0;
}
