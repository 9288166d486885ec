#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/tar_gz.h"

namespace tarnwick::testing {

// Makes `folder` an unpacked application bundle: its marker names this program's identifier.
void mark_bundle(const std::filesystem::path& folder);

// A program that answers each question of its run on a line of its own, `--release-channel` with
// `channel` and anything else (or a run without a question) with "TarnWick <version>", as a build
// of that version and channel answers `--release-channel` and `--version`.
std::string program_script(std::string_view version, std::string_view channel);

// The entries of a bundle folder `TarnWick/` as an update package holds it: the marker, the
// version as a file, and at `bin/tarnwick` the program_script of `version` and `channel` (when
// empty, the channel of a build of `version` that is no developer build).
std::vector<TarEntry> bundle_entries(std::string_view version, std::string_view channel = {});

// Writes the bundle of bundle_entries(version) into `folder`, as a user who unpacked it has it.
void make_bundle(const std::filesystem::path& folder, std::string_view version);

// Everything under `folder`, by relative path: each file's mode and bytes, each link's target,
// each folder's mode. Two equal snapshots are byte-identical trees.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

}  // namespace tarnwick::testing
