#include "support/tar_gz.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace tarnwick::testing {

namespace {

la_ssize_t append_to_string(archive*, void* out, const void* bytes, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), length);
  return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string make_tar_gz(const std::vector<TarEntry>& entries, TarCompression compression) {
  std::string out;
  std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                 &archive_write_free);
  if (compression == TarCompression::Gzip) archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  archive_write_open(writer.get(), &out, nullptr, append_to_string, nullptr);
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        &archive_entry_free);
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    archive_entry_set_perm(entry.get(), item.mode);
    switch (item.kind) {
      case TarEntry::Kind::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(),
                               static_cast<la_int64_t>(item.content.size() * item.repeat));
        break;
      case TarEntry::Kind::Folder:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case TarEntry::Kind::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.content.c_str());
        break;
      case TarEntry::Kind::Hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), item.content.c_str());
        break;
    }
    archive_write_header(writer.get(), entry.get());
    if (item.kind == TarEntry::Kind::File) {
      for (std::uint64_t i = 0; i < item.repeat; ++i) {
        archive_write_data(writer.get(), item.content.data(), item.content.size());
      }
    }
  }
  archive_write_close(writer.get());
  return out;
}

}  // namespace tarnwick::testing
