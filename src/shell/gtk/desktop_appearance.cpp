#include "shell/gtk/desktop_appearance.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "shell/app.h"
#include "shell/gtk/gobject_ptr.h"

namespace tarnwick::shell::gtk {

namespace {

constexpr const char* PREFER_DARK = "gtk-application-prefer-dark-theme";

void set_default_icon(const RgbaImage& image) {
  if (image.rgba.empty() || image.width == 0 || image.height == 0) return;
  // The bytes live as long as the program: the picture borrows them.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width) * 4, nullptr, nullptr));
  if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

// GTK's dark preference for `theme`; the system's own (as GTK read it at start) for none.
void apply_theme(const std::optional<std::string>& theme, bool system_prefers_dark) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  const bool dark = theme ? *theme == "dark" : system_prefers_dark;
  g_object_set(settings, PREFER_DARK, dark ? TRUE : FALSE, nullptr);
}

}  // namespace

void attach_desktop_appearance(App& app) {
  set_default_icon(app.config().default_window_icon);
  gboolean system_prefers_dark = FALSE;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, PREFER_DARK, &system_prefers_dark, nullptr);
  }
  const bool system_dark = system_prefers_dark != FALSE;
  if (const auto theme = app.theme()) apply_theme(theme, system_dark);
  // The registry keeps the choice as before; the desktop shows it as well.
  app.facility_operations().add("app:set_theme", [system_dark](App& app, Invocation& call) {
    const auto* body = std::get_if<nlohmann::json>(&call.body);
    const auto theme =
        body && body->is_object() ? body->find("theme") : nlohmann::json::const_iterator();
    std::optional<std::string> chosen;
    if (body && body->is_object() && theme != body->end() && !theme->is_null()) {
      if (!theme->is_string() || (*theme != "light" && *theme != "dark")) {
        return call.responder.reject("invalid args `theme` for command `" + call.command + "`");
      }
      chosen = theme->get<std::string>();
    }
    app.set_theme(chosen);
    (void)app.loop().post([chosen, system_dark] { apply_theme(chosen, system_dark); });
    call.responder.resolve(nullptr);
  });
}

}  // namespace tarnwick::shell::gtk
