#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::panels {

// The floating windows that accompany a dictation.
enum class PanelWindow {
  Overlay,       // the recording overlay behind the notch or as a floating pill ("notch")
  CompanionBar,  // the companion dictation bar ("bubble")
  ReviewPanel,   // the transcript review panel ("review")
};

// The window label of `window`.
std::string_view window_label(PanelWindow window);

// The overlay, the companion bar and the review panel as start-up, the dictation, the settings
// and the orderly quit drive them. Registered once in the app's state registry by
// `register_panels` (tests register a fake); the methods run on the main thread unless they say
// otherwise.
class Panels {
 public:
  virtual ~Panels() = default;

  // Shows `window` where it belongs. Gives the reason it could not be shown.
  virtual std::expected<void, std::string> show(shell::App& app, PanelWindow window) = 0;
  // Hides `window`. Any thread: elsewhere than on the main thread the hiding is posted there and
  // the call returns at once. Gives the reason it could not be hidden (or posted).
  virtual std::expected<void, std::string> hide(shell::App& app, PanelWindow window) = 0;
  // Places `window` again for the current settings and screens.
  virtual std::expected<void, std::string> position(shell::App& app, PanelWindow window) = 0;
  // Shows the companion bar when `force`, or when `dictation_active` and the "showDictationBar"
  // setting is on; hides it otherwise. Any thread: it posts its window work.
  virtual void update_companion_visibility(shell::App& app, bool show_dictation_bar,
                                           bool dictation_active, bool force) = 0;
  // Follows the active space and the screen changes with the overlay; called once per process.
  virtual void observe_screens(shell::App& app) = 0;
};

// Registers `panels` unless panels are registered already.
void register_panels(shell::App& app, std::shared_ptr<Panels> panels);
// The registered panels; the production ones when none were registered.
Panels& panels_of(shell::App& app);

// Any thread: shows `window` on the main thread and waits for the answer without a time limit; on
// the main thread itself the show runs at once, inside the call.
std::expected<void, std::string> show_and_wait(shell::App& app, PanelWindow window);
// Any thread: hides `window` as Panels::hide does, logging a failure as a warning.
void hide_logged(shell::App& app, PanelWindow window);

// From any thread but the main one: places the overlay again for the current settings on the main
// thread and waits for it without a time limit.
std::expected<void, std::string> refresh_overlay(shell::App& app);

}  // namespace tarnwick::panels
