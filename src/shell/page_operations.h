#pragma once

namespace tarnwick::shell {

class App;

// The shell operations the pages call that every backend answers alike, over the shell's own
// registries: "app:version", "app:name", "app:identifier", "app:set_theme" {"theme": "light" |
// "dark" | null}; "window:set_size" {"width", "height"} (positive; held to what the displays can
// show), "window:set_position" {"x", "y"} (pulled within reach of the displays),
// "window:outer_position", "window:inner_position", "window:inner_size", "window:outer_size"
// (as the backend reads the window's frame and inside on screen), "window:show",
// "window:hide", "window:set_focus", "window:is_visible", "window:start_dragging",
// "window:internal_toggle_maximize" (each on the calling window, or {"label"}; sizes in logical
// points, positions in the desktop's physical pixels as shell/window_pixels.h converts them);
// "opener:open_url" {"url", "with"?}, "opener:reveal_item_in_dir" {"path"}; "event:emit"
// {"event", "payload"}, "event:emit_to" {"target", "event", "payload"}; "clipboard:write_image"
// {"pngBase64"} (a PNG as standard base64, checked by decode_page_png, onto the platform's
// clipboard); "process:restart". Registered by the App itself; a backend replaces what it does
// differently. The updater's operations come from above the shell (updates/updater_operations.h)
// and are registered by whoever builds the App.
void register_page_operations(App& app);

}  // namespace tarnwick::shell
