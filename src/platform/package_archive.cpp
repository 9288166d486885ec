#include "platform/package_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <memory>
#include <optional>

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

// Whether the symbolic link at `link` (inside the folder) pointing to `destination` stays inside.
bool link_stays_inside(const std::filesystem::path& link, std::string_view destination) {
  const std::filesystem::path target(destination);
  if (destination.empty() || target.is_absolute()) return false;
  int depth = 0;
  for (const auto& part : link.parent_path()) {
    if (!part.empty() && part != ".") ++depth;
  }
  for (const auto& part : target) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return true;
}

std::expected<void, std::string> admit(archive_entry* entry, const std::filesystem::path& target) {
  const char* raw_name = archive_entry_pathname(entry);
  const std::string name = raw_name != nullptr ? raw_name : "";
  const auto inner = inner_path(name);
  if (!inner) return std::unexpected(fmt::format("the package entry `{}` leaves its folder", name));
  const auto type = archive_entry_filetype(entry);
  if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
    const auto linked = inner_path(hardlink);
    if (!linked) {
      return std::unexpected(fmt::format("the package link `{}` leads outside its folder", name));
    }
    archive_entry_set_hardlink(entry, (target / *linked).c_str());
  } else if (type == AE_IFLNK) {
    const char* destination = archive_entry_symlink(entry);
    if (!link_stays_inside(*inner, destination != nullptr ? destination : "")) {
      return std::unexpected(fmt::format("the package link `{}` leads outside its folder", name));
    }
  } else if (type != AE_IFREG && type != AE_IFDIR) {
    return std::unexpected(fmt::format("the package entry `{}` is not a file or folder", name));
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
