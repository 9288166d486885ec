#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// A keyboard shortcut: modifiers and one key, written as modifier names and the key joined by
// "+", such as "Alt+Space" or "CmdOrCtrl+Shift+K". Names are matched without regard to case:
// modifiers Alt (Option), Control (Ctrl), Shift, Super (Cmd, Command, Meta; CmdOrCtrl and
// CommandOrControl mean Command, as on the Mac); keys A-Z, 0-9 (also KeyA, Digit0 as the pages'
// key codes name them), F1-F24, Space, Enter (Return), Tab, Escape (Esc), Backspace, Delete,
// Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right (also ArrowUp, ...), and the
// punctuation keys by name (Comma, Period, Minus, Equal, Slash, Backslash, Semicolon, Quote,
// Backquote, BracketLeft, BracketRight) or by their character.
struct Accelerator {
  enum Modifier : uint8_t { Alt = 1, Control = 2, Shift = 4, Super = 8 };
  uint8_t modifiers = 0;
  std::string key;  // canonical name, such as "Space", "K", "5", "F5", "Comma"

  bool operator==(const Accelerator&) const = default;
  // The canonical text: modifiers in the order Control, Alt, Shift, Super, then the key.
  std::string to_string() const;
};

// Fails with a reason such as "unknown key 'Spcae'" or "'Alt+Shift' has no key".
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

}  // namespace tarnwick::shell
