// The asset request path: the windows' pages and links can ask the pages' origin for any URL.
#include <cstddef>
#include <cstdint>

#include "assets/asset_request.h"
#include "support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarnwick::assets::request_path(tarnwick::fuzz::as_text(data, size));
  return 0;
}
