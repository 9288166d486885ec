/*
 * Turns a PNG into the 8-bit RGBA picture the tray shows, and picks which PNG to use.
 * load_tray_icon_from tries the bundled file, then the source-tree file, then the compiled-in
 * bytes. Each file goes through read_png_file and decode_png, and a missing or undecodable file
 * only logs and falls through to the next source. validate_tray_icon checks that a decoded
 * picture's byte count matches its size before the tray gets it.
 */
#include "tray/icon.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "base/log.h"
#include "shell/app.h"
#include "tray/tray.h"

namespace tarnwick::tray {

namespace {

// Reads the whole file into memory so libpng decodes from a buffer; open and read failures name
// the path.
std::expected<shell::TrayImage, std::string> read_png_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("cannot open " + path.string());
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  if (file.bad()) return std::unexpected("cannot read " + path.string());
  return decode_png(bytes);
}

// Where an icon file comes from, as the log lines name it.
struct SourceNames {
  std::string_view loaded;  // "loaded tray icon from {}: ..."
  std::string_view failed;  // "failed to load {} tray icon at ..."
};

// Tries one icon file: nothing when it is absent, the picture when it decodes, and a warning
// (then nothing) when it does not.
std::optional<shell::TrayImage> try_icon_file(const std::optional<std::filesystem::path>& path,
                                              SourceNames source) {
  std::error_code error;
  // An error from exists, such as being unable to look at the path, counts the same as an absent
  // file, so the next source is tried.
  if (!path || !std::filesystem::exists(*path, error)) return std::nullopt;
  auto icon = read_png_file(*path);
  if (!icon) {
    log::warn(LOG_TARGET, "failed to load {} tray icon at {}: {}", source.failed, path->string(),
              icon.error());
    return std::nullopt;
  }
  log::info(LOG_TARGET, "loaded tray icon from {}: {} ({}x{})", source.loaded, path->string(),
            icon->width, icon->height);
  return std::move(*icon);
}

}  // namespace

std::expected<shell::TrayImage, std::string> decode_png(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Only the header is read here; its width and height size the buffer below.
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return std::unexpected(std::string(image.message));
  }
  // Setting the format after the header read makes libpng convert any colour type and depth to
  // four bytes per pixel, so PNG_IMAGE_SIZE gives width × height × 4.
  image.format = PNG_FORMAT_RGBA;
  shell::TrayImage decoded{image.width, image.height,
                           std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(std::move(message));
  }
  return decoded;
}

std::expected<void, std::string> validate_tray_icon(const shell::TrayImage& icon) {
  if (icon.width == 0 || icon.height == 0) {
    return std::unexpected(std::string("tray icon has zero dimensions"));
  }
  std::uint64_t expected = 0;
  // The product is computed in 64 bits and saturates on overflow, so a huge size can never match
  // by wrapping. A 36 × 36 icon expects 36 × 36 × 4 = 5184 bytes.
  if (__builtin_mul_overflow(std::uint64_t{icon.width}, std::uint64_t{icon.height}, &expected) ||
      __builtin_mul_overflow(expected, std::uint64_t{4}, &expected)) {
    expected = std::numeric_limits<std::uint64_t>::max();
  }
  if (icon.rgba.size() != expected) {
    return std::unexpected(fmt::format("tray icon rgba length mismatch: got {} expected {}",
                                       icon.rgba.size(), expected));
  }
  return {};
}

IconSources icon_sources(shell::App& app) {
  IconSources sources;
  if (auto resources = app.resource_dir()) sources.bundle = *resources / ICON_FILE;
#ifdef TARNWICK_SOURCE_DIR
  sources.manifest = std::filesystem::path(TARNWICK_SOURCE_DIR) / ICON_FILE;
#endif
  return sources;
}

std::expected<shell::TrayImage, std::string> load_tray_icon_from(const IconSources& sources) {
  if (auto icon = try_icon_file(sources.bundle, {"bundle", "bundled"})) return std::move(*icon);
  if (auto icon = try_icon_file(sources.manifest, {"manifest", "manifest"}))
    return std::move(*icon);
  // The compiled-in picture is the last resort, and its decode error is the only failure this
  // function returns.
  auto icon = decode_png(embedded_tray_icon_png());
  if (!icon) return icon;
  log::info(LOG_TARGET, "loaded embedded tray icon ({}x{})", icon->width, icon->height);
  return icon;
}

std::expected<shell::TrayImage, std::string> load_tray_icon(shell::App& app) {
  return load_tray_icon_from(icon_sources(app));
}

}  // namespace tarnwick::tray
