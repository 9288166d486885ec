#include "shell/gtk/desktop_clipboard.h"

#include <gtk/gtk.h>

#include "shell/gtk/gobject_ptr.h"

namespace tarnwick::shell::gtk {

namespace {

// GdkPixbuf is not GTK: any thread may decode, as long as the loader stays on it.
std::expected<GObjectPtr<GdkPixbuf>, std::string> load_png(std::span<const std::byte> png) {
  GError* error = nullptr;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &error));
  if (!loader) return std::unexpected(take_error(error, "no PNG loader"));
  const bool written = gdk_pixbuf_loader_write(
      loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), &error);
  // Closed even after a failed write, which the loader requires before it is released.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written || !closed) return std::unexpected(take_error(error, "the PNG could not be read"));
  auto pixbuf = add_ref(gdk_pixbuf_loader_get_pixbuf(loader.get()));
  if (!pixbuf) return std::unexpected(std::string("the PNG holds no picture"));
  return pixbuf;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> DesktopClipboard::read_text() {
  return loop_->post_and_wait("clipboard read", []() -> std::optional<std::string> {
    // Waits for the owner's answer inside GTK's own loop.
    GText text(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)));
    if (!text) return std::nullopt;
    return std::string(text.get());
  });
}

std::expected<void, std::string> DesktopClipboard::write_text(std::string_view text) {
  return loop_->post_and_wait("clipboard write", [text = std::string(text)] {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
  });
}

std::expected<void, std::string> DesktopClipboard::write_image(std::span<const std::byte> png) {
  // Held until the clipboard owns the picture: the next one is decoded only after this one's
  // pixels went to the clipboard, which keeps a single picture at a time.
  std::lock_guard one_at_a_time(decoding_);
  auto pixbuf = load_png(png);
  if (!pixbuf) return std::unexpected(std::move(pixbuf.error()));
  return loop_->post_and_wait("clipboard write", [pixbuf = std::move(*pixbuf)] {
    // The clipboard keeps its own reference for as long as it offers the picture.
    gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixbuf.get());
  });
}

}  // namespace tarnwick::shell::gtk
