#pragma once

#include <functional>
#include <nlohmann/json.hpp>

namespace tarnwick::shell::gtk {

// Shows a dialog described as `Dialogs::Presenter` gives it as a GTK dialog, without waiting;
// `answered` then hears what `Dialogs::answer` takes: {"button": text} or {"path": text|null}.
// Main thread only.
void present_dialog(const nlohmann::json& dialog,
                    std::move_only_function<void(nlohmann::json answer)> answered);

}  // namespace tarnwick::shell::gtk
