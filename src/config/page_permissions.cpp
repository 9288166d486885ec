/*
 * Builds the permission table for the program's own pages. Each facility and operation pair in
 * GRANTED becomes a key of grants.allowed. Each key gets one entry naming every label in
 * GRANTED_WINDOWS. The opener facility also gets a scope listing the URL patterns and folder
 * variables it may act on. Each call returns a fresh value.
 */
#include "config/page_permissions.h"

#include <initializer_list>
#include <string>

namespace tarnwick::config {

namespace {

// One facility and the operation names granted on it; page_permissions expands each pair into
// "facility:operation" keys.
struct FacilityGrant {
  std::string_view facility;
  std::initializer_list<std::string_view> operations;
};

// Granted whether or not a page calls them today; dialogs, global shortcuts and window geometry
// stay with the native side and are granted to no page.
const std::initializer_list<FacilityGrant> GRANTED = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "set_theme",
      "supports_multiple_windows", "shell_version", "version"}},
    {"clipboard", {"write_image"}},
    {"deep_link", {"get_current"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"log", {"log"}},
    {"menu",
     {"append",
      "prepend",
      "insert",
      "new",
      "create_default",
      "get",
      "items",
      "remove",
      "remove_at",
      "popup",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu",
      "set_as_windows_menu",
      "set_as_window_menu",
      "is_checked",
      "set_checked",
      "is_enabled",
      "set_enabled",
      "set_icon",
      "text",
      "set_text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"store",
     {"load", "get_store", "get", "set", "delete", "has", "keys", "values", "entries", "length",
      "clear", "reset", "reload", "save"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install", "installable"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",
      "scene_identifier",
      "title",
      "theme",
      "scale_factor",
      "inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "cursor_position",
      "get_all_windows",
      "available_monitors",
      "current_monitor",
      "primary_monitor",
      "monitor_from_point",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "center",
      "hide",
      "show",
      "set_focus",
      "set_position",
      "set_size",
      "start_dragging",
      "internal_toggle_maximize"}},
};

shell::GrantEntry own_pages_entry() {
  shell::GrantEntry entry;
  // The same label list backs every grant, so every granted operation is open to the same seven
  // window labels.
  for (const auto label : GRANTED_WINDOWS) entry.windows.emplace_back(label);
  return entry;
}

}  // namespace

shell::Grants page_permissions() {
  shell::Grants grants;
  // Built once and copied into each key's list.
  const shell::GrantEntry entry = own_pages_entry();
  for (const auto& [facility, operations] : GRANTED) {
    for (const auto operation : operations) {
      // Keys join facility and operation with a colon: "window" and "center" give "window:center".
      // operator[] creates the list on first use. No operation repeats within a facility, so each
      // key ends up with exactly one entry.
      grants.allowed[std::string(facility) + ":" + std::string(operation)].push_back(entry);
    }
  }
  // Files are revealed only inside the folders the app writes to: the saved share cards, its data
  // and its logs.
  grants.facility_scopes["opener"].allow = {{{"url", "mailto:*"}},   {{"url", "tel:*"}},
                                            {{"url", "http://*"}},   {{"url", "https://*"}},
                                            {{"path", "$DOWNLOAD"}}, {{"path", "$APPDATA"}},
                                            {{"path", "$APPLOG"}}};
  // The opener scope allows only mailto, tel, http and https URLs and the download, app data and
  // app log folders. No other facility gets a scope here.
  return grants;
}

}  // namespace tarnwick::config
