#include "storage/data_root.h"

namespace tarnwick::storage::data_root {

std::expected<void, std::string> require_usable(const std::filesystem::path& data_root) {
  if (data_root.empty() || data_root.is_relative()) {
    return std::unexpected(std::string(UNAVAILABLE));
  }
  return {};
}

}  // namespace tarnwick::storage::data_root
