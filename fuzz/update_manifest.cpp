// The update manifest the update host serves (plain JSON, unsigned).
#include <cstddef>
#include <cstdint>

#include "support/scratch_folder.h"
#include "updates/manifest.h"
#include "updates/platform_keys.h"

namespace updater = tarnwick::updates;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)updater::read_manifest(tarnwick::fuzz::as_text(data, size), updater::PLATFORM_KEYS);
  return 0;
}
