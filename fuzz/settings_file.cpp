// The shared settings file ("settings.json") as a person or an older version left it, read as the
// app reads its device settings at start-up.
#include <cstddef>
#include <cstdint>

#include "shell/store.h"
#include "storage/device_settings_reader.h"
#include "storage/settings.h"
#include "support/scratch_folder.h"

namespace fuzz = tarnwick::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::empty_scratch_folder() / tarnwick::storage::settings::STORE_FILE;
  fuzz::write_bytes(path, fuzz::as_text(data, size));
  auto store = tarnwick::shell::Store::open(path);
  if (!store) return 0;
  (void)tarnwick::storage::settings::read_device_settings(**store);
  return 0;
}
