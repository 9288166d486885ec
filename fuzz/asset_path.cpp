// The asset request path: the windows' pages and links can ask the pages' origin for any URL.
#include <cstddef>
#include <cstdint>

#include "config/asset_request.h"
#include "support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarnwick::config::request_path(tarnwick::fuzz::as_text(data, size));
  return 0;
}
