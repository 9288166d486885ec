#include "platform/package_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/bundle_links.h"

namespace tarnwick::platform {

namespace {

struct ReaderCloser {
  void operator()(archive* a) const noexcept { archive_read_free(a); }
};
struct WriterCloser {
  void operator()(archive* a) const noexcept { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderCloser>;
using Unexpected = std::unexpected<std::string>;

constexpr std::uint64_t MIB = 1024 * 1024;

std::string error_of(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? std::string(text) : std::string("unknown archive error");
}

Unexpected damaged(archive* reader) {
  return Unexpected("the package archive is damaged: " + error_of(reader));
}

Unexpected not_unpacked(archive* writer) {
  return Unexpected("could not unpack the package: " + error_of(writer));
}

Unexpected cancelled() { return Unexpected(std::string("the install was cancelled")); }

Unexpected too_large(const UnpackLimits& limits) {
  return Unexpected(fmt::format("the package unpacks to more than {} MiB", limits.max_bytes / MIB));
}

Unexpected too_many(const UnpackLimits& limits) {
  return Unexpected(fmt::format("the package holds more than {} entries", limits.max_entries));
}

std::expected<Reader, std::string> open_package(std::span<const std::uint8_t> bytes) {
  Reader reader(archive_read_new());
  if (!reader) return Unexpected(std::string("out of memory"));
  // libarchive reads an uncompressed stream whatever filters are enabled: next_entry() checks
  // that gzip was there.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return Unexpected(std::string("the package is not a gzip-compressed tar archive"));
  }
  return reader;
}

// The next entry, or nullptr at the end of the archive.
std::expected<archive_entry*, std::string> next_entry(archive* reader) {
  archive_entry* entry = nullptr;
  const int next = archive_read_next_header(reader, &entry);
  if (next == ARCHIVE_EOF) return nullptr;
  if (next != ARCHIVE_OK && next != ARCHIVE_WARN) return damaged(reader);
  // Exactly one gzip layer over the tar: the filter chain is gzip, then the raw bytes.
  if (archive_filter_count(reader) != 2 || archive_filter_code(reader, 0) != ARCHIVE_FILTER_GZIP ||
      (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) {
    return Unexpected(std::string("the package is not a gzip-compressed tar archive"));
  }
  return entry;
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
  if (!inner) return Unexpected(fmt::format("the package entry `{}` leaves its folder", name));
  const auto type = archive_entry_filetype(entry);
  const auto leads_outside = [&] {
    return Unexpected(fmt::format("the package link `{}` leads outside its folder", name));
  };
  if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
    const auto linked = inner_path(hardlink);
    // Only to a plain file already unpacked: a second name for a link would read its target from
    // another folder. What a hard link names is fixed when it is made, so this check is final.
    std::error_code error;
    if (!linked || !resolves_inside(target, linked->parent_path(), linked->filename().string()) ||
        !std::filesystem::is_regular_file(
            std::filesystem::symlink_status(target / *linked, error))) {
      return leads_outside();
    }
    archive_entry_set_hardlink(entry, (target / *linked).c_str());
  } else if (type == AE_IFLNK) {
    // Where a relative link leads depends on links that may come later in the archive: it is
    // judged on the finished tree. An absolute one never stays inside.
    const char* destination = archive_entry_symlink(entry);
    if (destination == nullptr || *destination == '\0' ||
        std::filesystem::path(destination).is_absolute()) {
      return leads_outside();
    }
  } else if (type != AE_IFREG && type != AE_IFDIR) {
    return Unexpected(fmt::format("the package entry `{}` is not a file or folder", name));
  }
  // An entry written over an earlier one could turn a link into another; only a folder may be
  // named again (as the folder it already is).
  std::error_code error;
  const auto existing = std::filesystem::symlink_status(target / *inner, error);
  if (std::filesystem::exists(existing) &&
      !(type == AE_IFDIR && std::filesystem::is_directory(existing))) {
    return Unexpected(fmt::format("the package entry `{}` appears twice", name));
  }
  if (type != AE_IFLNK) {
    archive_entry_set_perm(entry, safe_mode(type, archive_entry_perm(entry)));
  }
  archive_entry_set_pathname(entry, (target / *inner).c_str());
  return {};
}

// The data size the entry's header announces; 0 when it announces none.
std::uint64_t announced_size(archive_entry* entry) {
  return archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0
             ? static_cast<std::uint64_t>(archive_entry_size(entry))
             : 0;
}

// Counts what is unpacked against the limits.
class Budget {
 public:
  explicit Budget(const UnpackLimits& limits) : limits_(limits) {}
  std::expected<void, std::string> add_entry(archive_entry* entry) {
    if (++entries_ > limits_.max_entries) return too_many(limits_);
    // A header that announces too much is refused before a byte of it is written.
    return add_bytes(announced_size(entry));
  }
  std::expected<void, std::string> add_bytes(std::uint64_t bytes) {
    if (bytes > limits_.max_bytes - std::min(bytes_, limits_.max_bytes)) return too_large(limits_);
    bytes_ += bytes;
    return {};
  }
  PackageSize size() const { return {.bytes = bytes_, .entries = entries_}; }

 private:
  const UnpackLimits& limits_;
  std::uint64_t bytes_ = 0;
  std::uint64_t entries_ = 0;
};

// Reports how much of the package has been consumed since the last report.
class ConsumedBytes {
 public:
  ConsumedBytes(archive* reader, std::uint64_t total, const UnpackProgressFn& report)
      : reader_(reader), total_(total), report_(report) {}
  void update() { report_up_to(static_cast<std::uint64_t>(archive_filter_bytes(reader_, -1))); }
  // The trailer after the last entry is consumed too: the reports add up to the package's size.
  void finish() { report_up_to(total_); }

 private:
  void report_up_to(std::uint64_t consumed) {
    consumed = std::min(consumed, total_);
    if (!report_ || consumed <= reported_) return;
    report_(consumed - reported_);
    reported_ = consumed;
  }
  archive* reader_;
  std::uint64_t total_;
  const UnpackProgressFn& report_;
  std::uint64_t reported_ = 0;
};

// Writes the data of the current entry, counting what lands on disk: a file's data may not
// outgrow its header (sparse files and extended headers are the archive's to describe, not to
// enlarge the budget).
std::expected<void, std::string> write_data(archive* reader, archive* writer, Budget& budget,
                                            std::uint64_t announced, ConsumedBytes& consumed,
                                            const std::stop_token& stop) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  std::uint64_t written_end = 0;
  int read = ARCHIVE_OK;
  while ((read = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
    if (stop.stop_requested()) return cancelled();
    // Only what goes beyond the announced size, and beyond what was written, is new to the budget.
    const auto end = static_cast<std::uint64_t>(offset) + size;
    if (const auto counted = std::max(written_end, announced); end > counted) {
      if (auto within = budget.add_bytes(end - counted); !within) return within;
    }
    written_end = std::max(written_end, end);
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
      return not_unpacked(writer);
    }
    consumed.update();
  }
  if (read != ARCHIVE_EOF) return damaged(reader);
  return {};
}

}  // namespace

std::expected<PackageSize, std::string> measure_tar_gz(std::span<const std::uint8_t> bytes,
                                                       const UnpackLimits& limits,
                                                       std::stop_token stop) {
  auto reader = open_package(bytes);
  if (!reader) return Unexpected(std::move(reader).error());
  Budget budget(limits);
  while (true) {
    if (stop.stop_requested()) return cancelled();
    auto entry = next_entry(reader->get());
    if (!entry) return Unexpected(std::move(entry).error());
    if (*entry == nullptr) break;
    if (auto within = budget.add_entry(*entry); !within) return Unexpected(within.error());
    if (archive_read_data_skip(reader->get()) != ARCHIVE_OK) return damaged(reader->get());
  }
  return budget.size();
}

std::expected<void, std::string> unpack_tar_gz(std::span<const std::uint8_t> bytes,
                                               const std::filesystem::path& folder,
                                               const UnpackOptions& options) {
  // Entries are written by absolute path, and libarchive refuses to write through a symbolic
  // link: resolve the folder's own links first.
  std::error_code resolve_error;
  const auto target = std::filesystem::canonical(folder, resolve_error);
  if (resolve_error) {
    return Unexpected(
        fmt::format("cannot unpack into {}: {}", folder.string(), resolve_error.message()));
  }
  auto reader = open_package(bytes);
  if (!reader) return Unexpected(std::move(reader).error());
  std::unique_ptr<archive, WriterCloser> writer(archive_write_disk_new());
  if (!writer) return Unexpected(std::string("out of memory"));
  // libarchive's own guards stay on behind the checks here.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  Budget budget(options.limits);
  ConsumedBytes consumed(reader->get(), bytes.size(), options.on_progress);
  while (true) {
    if (options.stop.stop_requested()) return cancelled();
    auto entry = next_entry(reader->get());
    if (!entry) return Unexpected(std::move(entry).error());
    if (*entry == nullptr) break;
    if (auto within = budget.add_entry(*entry); !within) return within;
    const auto announced = announced_size(*entry);
    if (auto admitted = admit(*entry, target); !admitted) return admitted;
    if (archive_write_header(writer.get(), *entry) != ARCHIVE_OK) {
      return not_unpacked(writer.get());
    }
    if (auto data =
            write_data(reader->get(), writer.get(), budget, announced, consumed, options.stop);
        !data) {
      return data;
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return not_unpacked(writer.get());
    }
    consumed.update();
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return not_unpacked(writer.get());
  }
  consumed.finish();
  return check_links_inside(target);
}

}  // namespace tarnwick::platform
