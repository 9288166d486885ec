#include "platform/package_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::platform {

namespace {

struct ReaderCloser {
  void operator()(archive* a) const noexcept { archive_read_free(a); }
};
struct WriterCloser {
  void operator()(archive* a) const noexcept { archive_write_free(a); }
};

std::string error_of(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? std::string(text) : std::string("unknown archive error");
}

// The entry's path with "." parts dropped, or none when it is absolute or climbs with "..".
std::optional<std::filesystem::path> inner_path(std::string_view name) {
  const std::filesystem::path path(name);
  if (name.empty() || path.is_absolute() || path.has_root_name()) return std::nullopt;
  std::filesystem::path clean;
  for (const auto& part : path) {
    if (part == "..") return std::nullopt;
    if (part.empty() || part == ".") continue;
    clean /= part;
  }
  return clean;
}

std::vector<std::filesystem::path> parts_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) parts.push_back(part);
  return parts;
}

// Whether `destination`, read from the folder `from` (both inside `root`), stays inside the bundle
// (the one top-level folder of `root`) as the system would resolve it: links already unpacked are
// followed, so `a -> .` cannot make `a/a/../..` climb less than it seems to.
bool resolves_inside(const std::filesystem::path& root, const std::filesystem::path& from,
                     std::string_view destination) {
  // The system gives up after 40 links; so does this.
  constexpr int MAX_LINKS = 40;
  if (destination.empty() || std::filesystem::path(destination).is_absolute()) return false;
  std::vector<std::filesystem::path> reached;
  for (const auto& part : from) {
    if (!part.empty() && part != ".") reached.push_back(part);
  }
  auto pending = parts_of(destination);
  std::reverse(pending.begin(), pending.end());
  int links = 0;
  while (!pending.empty()) {
    const auto part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The bundle's own folder is the floor: what lies beside it is not the bundle.
      if (reached.size() <= 1) return false;
      reached.pop_back();
      continue;
    }
    reached.push_back(part);
    auto here = root;
    for (const auto& step : reached) here /= step;
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(here, error))) continue;
    if (++links > MAX_LINKS) return false;
    const auto inner = std::filesystem::read_symlink(here, error);
    if (error || inner.empty() || inner.is_absolute()) return false;
    reached.pop_back();
    auto expansion = parts_of(inner);
    pending.insert(pending.end(), expansion.rbegin(), expansion.rend());
  }
  return !reached.empty();
}

// The modes an installed bundle may have: programs 0755, other files 0644, folders 0755. Whatever
// else the package asks (set-uid, set-gid, writable by others) is not carried over.
mode_t safe_mode(mode_t type, mode_t asked) {
  if (type == AE_IFDIR) return 0755;
  return (asked & 0111) != 0 ? 0755 : 0644;
}

std::expected<void, std::string> admit(archive_entry* entry, const std::filesystem::path& target) {
  const char* raw_name = archive_entry_pathname(entry);
  const std::string name = raw_name != nullptr ? raw_name : "";
  const auto inner = inner_path(name);
  if (!inner) return std::unexpected(fmt::format("the package entry `{}` leaves its folder", name));
  const auto type = archive_entry_filetype(entry);
  const auto leads_outside = [&] {
    return std::unexpected(fmt::format("the package link `{}` leads outside its folder", name));
  };
  if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
    const auto linked = inner_path(hardlink);
    // Only to a plain file already unpacked: a second name for a link would read its target from
    // another folder.
    std::error_code error;
    if (!linked || !resolves_inside(target, linked->parent_path(), linked->filename().string()) ||
        !std::filesystem::is_regular_file(
            std::filesystem::symlink_status(target / *linked, error))) {
      return leads_outside();
    }
    archive_entry_set_hardlink(entry, (target / *linked).c_str());
  } else if (type == AE_IFLNK) {
    const char* destination = archive_entry_symlink(entry);
    if (!resolves_inside(target, inner->parent_path(), destination != nullptr ? destination : "")) {
      return leads_outside();
    }
  } else if (type != AE_IFREG && type != AE_IFDIR) {
    return std::unexpected(fmt::format("the package entry `{}` is not a file or folder", name));
  }
  // An entry written over an earlier one could turn a link that was checked into one that escapes;
  // only a folder may be named again (as the folder it already is).
  std::error_code error;
  const auto existing = std::filesystem::symlink_status(target / *inner, error);
  if (std::filesystem::exists(existing) &&
      !(type == AE_IFDIR && std::filesystem::is_directory(existing))) {
    return std::unexpected(fmt::format("the package entry `{}` appears twice", name));
  }
  if (type != AE_IFLNK) {
    archive_entry_set_perm(entry, safe_mode(type, archive_entry_perm(entry)));
  }
  archive_entry_set_pathname(entry, (target / *inner).c_str());
  return {};
}

}  // namespace

std::expected<void, std::string> unpack_tar_gz(std::span<const std::uint8_t> bytes,
                                               const std::filesystem::path& folder) {
  // Entries are written by absolute path, and libarchive refuses to write through a symbolic
  // link: resolve the folder's own links first.
  std::error_code resolve_error;
  const auto target = std::filesystem::canonical(folder, resolve_error);
  if (resolve_error) {
    return std::unexpected(
        fmt::format("cannot unpack into {}: {}", folder.string(), resolve_error.message()));
  }
  std::unique_ptr<archive, ReaderCloser> reader(archive_read_new());
  std::unique_ptr<archive, WriterCloser> writer(archive_write_disk_new());
  if (!reader || !writer) return std::unexpected(std::string("out of memory"));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // libarchive's own guards stay on behind the checks above.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return std::unexpected("the package is not a gzip-compressed tar archive: " +
                           error_of(reader.get()));
  }
  archive_entry* entry = nullptr;
  while (true) {
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK && next != ARCHIVE_WARN) {
      return std::unexpected("the package archive is damaged: " + error_of(reader.get()));
    }
    if (auto admitted = admit(entry, target); !admitted) return admitted;
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return std::unexpected("could not unpack the package: " + error_of(writer.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int read = ARCHIVE_OK;
    while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return std::unexpected("could not unpack the package: " + error_of(writer.get()));
      }
    }
    if (read != ARCHIVE_EOF) {
      return std::unexpected("the package archive is damaged: " + error_of(reader.get()));
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return std::unexpected("could not unpack the package: " + error_of(writer.get()));
    }
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return std::unexpected("could not unpack the package: " + error_of(writer.get()));
  }
  return {};
}

}  // namespace tarnwick::platform
