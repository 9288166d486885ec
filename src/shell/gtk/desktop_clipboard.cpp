#include "shell/gtk/desktop_clipboard.h"

#include <gtk/gtk.h>

#include "shell/gtk/gobject_ptr.h"

namespace tarnwick::shell::gtk {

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

}  // namespace tarnwick::shell::gtk
