#include "support/unresolved_data_folder.h"

#include <cstdlib>

namespace tarnwick::testing {

namespace {

std::optional<std::string> take_variable(const char* name) {
  const char* value = std::getenv(name);
  std::optional<std::string> saved = value ? std::optional<std::string>(value) : std::nullopt;
  unsetenv(name);
  return saved;
}

void put_variable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

UnresolvedDataFolder::UnresolvedDataFolder()
    : previous_dir_(std::filesystem::current_path()),
      home_(take_variable("HOME")),
      data_home_(take_variable("XDG_DATA_HOME")) {
  std::filesystem::current_path(working_dir_.path());
}

UnresolvedDataFolder::~UnresolvedDataFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_dir_, ignored);
  put_variable("HOME", home_);
  put_variable("XDG_DATA_HOME", data_home_);
}

std::vector<std::string> UnresolvedDataFolder::working_dir_entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(working_dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace tarnwick::testing
