#include "support/app_bundle.h"

#include <fstream>

#include "config/identity.h"
#include "platform/app_bundle.h"

namespace tarnwick::testing {

void mark_bundle(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / platform::BUNDLE_MARKER) << config::IDENTIFIER << '\n';
}

std::vector<TarEntry> bundle_entries(std::string_view version) {
  using Kind = TarEntry::Kind;
  return {{Kind::Folder, "TarnWick/", ""},
          {Kind::File, "TarnWick/.bundle", std::string(config::IDENTIFIER) + "\n"},
          {Kind::File, "TarnWick/version.txt", std::string(version)},
          {Kind::Folder, "TarnWick/bin/", ""},
          {Kind::File, "TarnWick/bin/tarnwick", "#!/bin/sh\necho " + std::string(version) + "\n"}};
}

}  // namespace tarnwick::testing
