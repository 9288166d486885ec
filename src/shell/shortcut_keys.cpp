#include "shell/shortcut_keys.h"

#include <map>
#include <mutex>

#include "shell/app.h"
#include "shell/shortcut_keyboard.h"

namespace tarnwick::shell {

namespace {

// The keyboard and the grabs it holds, by the shortcut's canonical text; the grabs end with the
// app.
struct ShortcutKeys {
  explicit ShortcutKeys(std::shared_ptr<ShortcutKeyboard> keyboard)
      : keyboard(std::move(keyboard)) {}

  std::shared_ptr<ShortcutKeyboard> keyboard;
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<ShortcutGrab>, std::less<>> grabs;  // guarded by mutex
};

}  // namespace

void use_shortcut_keyboard(App& app, std::shared_ptr<ShortcutKeyboard> keyboard) {
  app.manage(std::make_shared<ShortcutKeys>(std::move(keyboard)));
}

std::expected<void, std::string> register_global_shortcut(App& app, std::string_view accelerator,
                                                          GlobalShortcuts::Handler handler) {
  if (auto registered = app.global_shortcuts().register_shortcut(accelerator, std::move(handler));
      !registered) {
    return registered;
  }
  auto keys = app.try_state<ShortcutKeys>();
  if (!keys) return {};
  // It parsed, or the facility would have refused it.
  auto parsed = parse_accelerator(accelerator);
  const std::string text = parsed->to_string();
  std::lock_guard lock(keys->mutex);
  auto grabbed = keys->keyboard->grab(*parsed, [&app, text](ShortcutState state) {
    // Unregistered meanwhile: the grab is on its way out.
    (void)app.global_shortcuts().deliver(text, state);
  });
  if (!grabbed) {
    (void)app.global_shortcuts().unregister(text);
    return std::unexpected(std::move(grabbed).error());
  }
  keys->grabs[text] = std::move(*grabbed);
  return {};
}

std::expected<void, std::string> unregister_global_shortcut(App& app,
                                                            std::string_view accelerator) {
  auto unregistered = app.global_shortcuts().unregister(accelerator);
  if (!unregistered) return unregistered;
  if (auto keys = app.try_state<ShortcutKeys>()) {
    std::lock_guard lock(keys->mutex);
    keys->grabs.erase(parse_accelerator(accelerator)->to_string());
  }
  return {};
}

}  // namespace tarnwick::shell
