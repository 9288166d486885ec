/*
 * Builds the production dictation backends, a record of callables that mostly point at existing
 * settings, readiness, focus, microphone and capture functions. It keeps one shared copy in the
 * app's state registry. Hiding the review panel or companion bar, and showing the review panel,
 * only flip a window's visible flag on the main loop. Hides are posted without waiting, and the
 * review show is posted and awaited. The registry copy is made on first use, so anything
 * registered earlier, such as test fakes, is kept.
 */
#include "commands/dictation/backends.h"

#include <utility>

#include "audio/mic_permission/macos.h"
#include "bubble.h"
#include "commands/dictation/capture.h"
#include "log.h"
#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::commands::dictation::backends {

namespace {

constexpr std::string_view REVIEW_WINDOW = "review";

// FIXME: the panels' placement and their non-activating behaviour are still to come; until then
// showing or hiding one only changes its window's visibility.
bool set_window_visible(shell::App& app, std::string_view label, bool visible) {
  // Returns what the window registry's update returns; show_review_panel reads false as a window
  // that was not found.
  return app.windows().update(label, [visible](shell::WindowState& w) { w.visible = visible; });
}

// Posts the hiding of `label` and returns without waiting.
void post_hide(shell::App& app, std::string_view label, std::string_view log_target,
               std::string_view what) {
  // Only a failure to post is logged here; whether the window existed is not checked.
  if (auto posted = app.loop().post([&app, label] { set_window_visible(app, label, false); });
      !posted) {
    log::warn(log_target, "failed to hide {} on main thread: {}", what, posted.error());
  }
}

}  // namespace

DictationBackends production_backends() {
  return DictationBackends{
      .load_settings =
          [](shell::App& app) {
            // Only the three dictation fields are taken, and the input device is moved out of the
            // loaded record rather than copied.
            auto settings = storage::settings::load_settings(app);
            return DictationSettings{settings.dictation_mode, settings.show_dictation_bar,
                                     std::move(settings.input_device)};
          },
      .check_readiness = readiness::check_dictation_readiness,
      .show_attention_bubble = readiness::show_attention_bubble,
      .emit_readiness = readiness::emit_readiness,
      .capture_sink = text::focus::DictationSink::capture,
      .prepare_microphone = audio::mic_permission::macos::prepare_microphone_for_dictation,
      .prepare_capture = capture::prepare_capture,
      .hide_review_panel =
          [](shell::App& app) {
            post_hide(app, REVIEW_WINDOW, "tarnwick_lib::review_panel", "review panel");
          },
      .show_review_panel = [](shell::App& app) -> std::expected<void, std::string> {
        // Two failures are kept apart: a failed post gives its own error text, and a window the
        // registry did not know gives "Review window not found".
        auto shown = app.loop().post_and_wait(
            "review panel show", [&app] { return set_window_visible(app, REVIEW_WINDOW, true); });
        if (!shown) return std::unexpected(shown.error());
        if (!*shown) return std::unexpected(std::string("Review window not found"));
        return {};
      },
      .hide_companion =
          [](shell::App& app) {
            post_hide(app, bubble::BUBBLE_WINDOW, "tarnwick_lib::bubble", "companion");
          },
      .show_companion = bubble::show_companion,
      .update_companion_visibility = [](shell::App&, const DictationSettings&, bool, bool) {},
  };
}

void register_backends(shell::App& app) {
  // Registers only when nothing is registered yet, so calling this again changes nothing and
  // earlier registrations win.
  if (!app.try_state<DictationBackends>()) {
    app.manage(std::make_shared<DictationBackends>(production_backends()));
  }
}

const DictationBackends& backends_of(shell::App& app) {
  register_backends(app);
  return *app.try_state<DictationBackends>();
}

}  // namespace tarnwick::commands::dictation::backends
