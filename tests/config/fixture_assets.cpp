/*
 * Gives the fixture folder and the embedded pages from paths fixed at build time, and reads a
 * folder into a map from table key to file bytes.
 */
#include "fixture_assets.h"

#include <fstream>
#include <iterator>

namespace tarnwick::testing {

std::filesystem::path fixture_dist() { return TARNWICK_FIXTURE_DIST; }

std::filesystem::path web_dist() { return TARNWICK_WEB_DIST; }

std::map<std::string, std::string> files_by_key(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // A file at assets/a.js under the folder gets the key "/assets/a.js", with forward slashes.
    files["/" + entry.path().lexically_relative(folder).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace tarnwick::testing
