#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::headless {

// The accelerator text of the dictation shortcut, none while no dictation shortcut is registered,
// or why it cannot be read.
using DictationShortcut = std::function<std::expected<std::optional<std::string>, std::string>()>;

// The control verbs "shortcut.press" and "shortcut.release" {"accelerator"?: text}: play a key
// event of that shortcut, by default the one `dictation_shortcut` names.
void register_shortcut_controls(App& app, DictationShortcut dictation_shortcut);

}  // namespace tarnwick::shell::headless
