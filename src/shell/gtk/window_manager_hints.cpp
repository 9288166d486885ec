#include "shell/gtk/window_manager_hints.h"

namespace tarnwick::shell::gtk {

namespace {

// The collection behaviour's "can join all spaces" bit.
constexpr uint64_t JOINS_ALL_SPACES = 0x1;

}  // namespace

bool keeps_above(const WindowState& state) {
  return state.always_on_top || (state.panel && state.panel->level > 0);
}

bool takes_keyboard(const WindowState& state) {
  return !state.panel || state.panel->can_become_key;
}

bool on_every_workspace(const WindowState& state) {
  return state.panel && (state.panel->behavior & JOINS_ALL_SPACES) != 0;
}

}  // namespace tarnwick::shell::gtk
