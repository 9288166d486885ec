#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/key_events.h"

namespace tarnwick::shell::gtk {

class X11Connection;

// Synthetic key events on an X11 desktop through the XTest extension: they reach the window that
// has the keyboard focus as the user's own typing would. An event's flags are held down as
// modifier keys around its key; Command, the Mac's shortcut modifier, is Control here, so the
// program's Command-V pastes as X11 applications expect. Only the keys the program posts have a
// code (V). Thread-safe.
class X11KeyEvents final : public platform::KeyEvents {
 public:
  // Fails when the X server has no XTest extension.
  static std::expected<std::shared_ptr<X11KeyEvents>, std::string> open(
      std::shared_ptr<X11Connection> connection);

  platform::EventFlags combined_modifier_flags() override;
  std::unique_ptr<platform::KeyEventSource> create_source(
      platform::EventSourceState state) override;
  void post(const platform::KeyboardEvent& event, platform::EventTap tap) override;

 private:
  class Source;
  explicit X11KeyEvents(std::shared_ptr<X11Connection> connection);

  std::shared_ptr<X11Connection> connection_;
};

}  // namespace tarnwick::shell::gtk
