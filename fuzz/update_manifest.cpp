// The update manifest the update host serves (plain JSON, unsigned).
#include <cstddef>
#include <cstdint>

#include "shell/updater/manifest.h"
#include "shell/updater/platform_keys.h"
#include "support/scratch_folder.h"

namespace updater = tarnwick::shell::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)updater::read_manifest(tarnwick::fuzz::as_text(data, size), updater::PLATFORM_KEYS);
  return 0;
}
