#include "commands/share.h"

#include <filesystem>
#include <string_view>

#include "base/file_write.h"
#include "base/plain_line.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "shell/page_png.h"
#include "shell/paths.h"
#include "text/unicode.h"

namespace tarnwick::commands::share {

namespace {

constexpr std::string_view PNG_SUFFIX = ".png";

// The name must stay a plain, visible PNG file inside the folder, whatever the page sends: no
// folder part; no control character (a NUL would cut the name the file system sees short of the
// one answered); no format character, which could show the name reversed (U+202E makes
// "card\u202Egnp.sh" read as "cardhs.png") or hide part of it; well-formed UTF-8, so that the
// path answered is the one written; no leading dot (a hidden file, or a shell's start-up file
// such as ".bashrc").
bool is_plain_png_name(std::string_view name) {
  return name.size() > PNG_SUFFIX.size() && name.ends_with(PNG_SUFFIX) && !name.starts_with('.') &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos && plain_line::is_plain_line(name);
}

}  // namespace

error::AppResult<std::string> save_share_image(std::string_view file_name,
                                               std::string_view png_base64) {
  if (!is_plain_png_name(file_name)) {
    return std::unexpected(error::AppError::invalid("invalid file name"));
  }
  // Checked before the folder is touched, so that what is not a card never replaces a file; its
  // length before any decoding, so that an oversized call costs the main thread nothing more.
  auto image = shell::decode_page_png(png_base64);
  if (!image) {
    return std::unexpected(error::AppError::invalid("invalid image data: " + image.error()));
  }
  auto downloads = shell::paths::download_dir();
  if (!downloads) return std::unexpected(error::AppError::io(std::move(downloads).error()));
  // A fresh Linux home may have no Downloads folder yet; on macOS it always exists.
  std::error_code ignored;
  std::filesystem::create_directories(*downloads, ignored);
  const auto path = *downloads / file_name;
  // A new file renamed over the name: whatever was there (a link, a second name of another file)
  // is replaced, never written through, and a failed save leaves the earlier card whole.
  const std::string_view bytes(reinterpret_cast<const char*>(image->data()), image->size());
  if (auto written = file_write::replace_file(path, bytes); !written) {
    return std::unexpected(error::AppError::io(std::move(written.error())));
  }
  return text::unicode::from_utf8_lossy(path.string());
}

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::SAVE_SHARE_IMAGE, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto file_name = TRY(call.arg<std::string>("fileName"));
              const auto png_base64 = TRY(call.arg<std::string>("pngBase64"));
              return TRY(save_share_image(file_name, png_base64));
            });
}

}  // namespace tarnwick::commands::share
