// The update manifest the update host serves (plain JSON, unsigned), and the package address it
// names, which must pass the transport rule before anything is fetched from it.
#include <cstddef>
#include <cstdint>

#include "support/scratch_folder.h"
#include "updates/manifest.h"
#include "updates/platform_keys.h"
#include "updates/update_url.h"

namespace updater = tarnwick::updates;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tarnwick::fuzz::as_text(data, size);
  if (auto manifest = updater::read_manifest(text, updater::PLATFORM_KEYS)) {
    if (auto url = updater::parse_update_url(manifest->package.url)) {
      (void)updater::check_transport(*url);
    }
  }
  if (auto url = updater::parse_update_url(text)) (void)updater::check_transport(*url);
  return 0;
}
