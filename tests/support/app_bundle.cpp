/*
 * Builds fake application bundles for update tests: a shell script standing in for the program,
 * the tar entries of a bundle folder, and those files written straight to disk. snapshot records
 * every mode, file's bytes and link target so trees can be compared before and after an update.
 */
#include "support/app_bundle.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "config/identity.h"
#include "config/release_channel.h"
#include "platform/app_bundle.h"

namespace tarnwick::testing {

void mark_bundle(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / platform::BUNDLE_MARKER) << config::IDENTIFIER << '\n';
}

std::string program_script(std::string_view version, std::string_view channel) {
  // With no arguments the script sets `--version` as its only one; it then prints a line per
  // argument, so `--release-channel --version` prints the channel, then the program name and
  // version.
  return fmt::format(
      "#!/bin/sh\n[ $# -gt 0 ] || set -- --version\nfor question; do\n"
      "  if [ \"$question\" = --release-channel ]; then echo {}; else echo {} {}; fi\ndone\n",
      channel, platform::PROGRAM_NAME, version);
}

std::vector<TarEntry> bundle_entries(std::string_view version, std::string_view channel) {
  using Kind = TarEntry::Kind;
  // An empty channel is derived from the version with channel_of_build and false as its second
  // argument.
  const auto answered =
      channel.empty() ? config::channel_name(config::channel_of_build(version, false)) : channel;
  return {{Kind::Folder, "TarnWick/", ""},
          {Kind::File, "TarnWick/.bundle", std::string(config::IDENTIFIER) + "\n"},
          {Kind::File, "TarnWick/version.txt", std::string(version)},
          {Kind::Folder, "TarnWick/bin/", ""},
          {Kind::File, "TarnWick/bin/tarnwick", program_script(version, answered)}};
}

void make_bundle(const std::filesystem::path& folder, std::string_view version) {
  std::filesystem::create_directories(folder / "bin");
  for (const auto& entry : bundle_entries(version)) {
    if (entry.kind != TarEntry::Kind::File) continue;
    // Entry paths start with the bundle folder name, so "TarnWick/bin/tarnwick" is written to
    // folder/bin/tarnwick.
    const auto path = folder / std::filesystem::path(entry.path).lexically_relative("TarnWick");
    std::ofstream(path, std::ios::binary) << entry.content;
    std::filesystem::permissions(path, std::filesystem::perms(entry.mode));
  }
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto name = entry.path().lexically_relative(folder).string();
    // lstat rather than stat, so a link's own mode is recorded, not its target's.
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    const auto mode = fmt::format("{:o} ", info.st_mode);
    if (entry.is_symlink()) {
      tree[name] = mode + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = mode + std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      tree[name] = mode;
    }
  }
  return tree;
}

}  // namespace tarnwick::testing
