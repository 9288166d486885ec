/*
 * Turns shortcut text into an `Accelerator` and back into canonical text. `parse_accelerator`
 * trims the input, splits it at every "+", and reads each part but the last as a modifier through
 * `modifier_named` and the last part as the key through `key_named`. Both lookups upper-case the
 * name first, so matching ignores case. Failures come back as text that names the part at fault,
 * and `to_string` rebuilds the text from the flag bits and the canonical key name.
 */
#include "shell/accelerator.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick::shell {

namespace {

// Only bytes a-z change, by subtracting 32; every other byte, UTF-8 included, is copied as is and
// so never matches a table entry.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  });
  return out;
}

// Strips only spaces and tabs; an all-blank input gives an empty view, which the parser reports as
// an empty part.
std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Several spellings map to one flag, and the CmdOrCtrl spellings give Super, not Control; an
// unknown name gives nullopt.
std::optional<uint8_t> modifier_named(std::string_view name) {
  static constexpr std::pair<std::string_view, uint8_t> MODIFIERS[] = {
      {"ALT", Accelerator::Alt},
      {"OPTION", Accelerator::Alt},
      {"CTRL", Accelerator::Control},
      {"CONTROL", Accelerator::Control},
      {"SHIFT", Accelerator::Shift},
      {"SUPER", Accelerator::Super},
      {"CMD", Accelerator::Super},
      {"COMMAND", Accelerator::Super},
      {"META", Accelerator::Super},
      {"CMDORCTRL", Accelerator::Super},
      {"COMMANDORCONTROL", Accelerator::Super},
      {"CMDORCONTROL", Accelerator::Super},
  };
  const auto wanted = upper(name);
  for (const auto& [known, flag] : MODIFIERS) {
    if (known == wanted) return flag;
  }
  return std::nullopt;
}

std::optional<std::string> key_named(std::string_view name) {
  // Upper-cased spelling, then the canonical name.
  static constexpr std::pair<std::string_view, std::string_view> KEYS[] = {
      {"SPACE", "Space"},
      {"ENTER", "Enter"},
      {"RETURN", "Enter"},
      {"TAB", "Tab"},
      {"ESCAPE", "Escape"},
      {"ESC", "Escape"},
      {"BACKSPACE", "Backspace"},
      {"DELETE", "Delete"},
      {"INSERT", "Insert"},
      {"HOME", "Home"},
      {"END", "End"},
      {"PAGEUP", "PageUp"},
      {"PAGEDOWN", "PageDown"},
      {"UP", "Up"},
      {"DOWN", "Down"},
      {"LEFT", "Left"},
      {"RIGHT", "Right"},
      {"ARROWUP", "Up"},
      {"ARROWDOWN", "Down"},
      {"ARROWLEFT", "Left"},
      {"ARROWRIGHT", "Right"},
      {"COMMA", "Comma"},
      {",", "Comma"},
      {"PERIOD", "Period"},
      {".", "Period"},
      {"MINUS", "Minus"},
      {"-", "Minus"},
      {"EQUAL", "Equal"},
      {"=", "Equal"},
      {"SLASH", "Slash"},
      {"/", "Slash"},
      {"BACKSLASH", "Backslash"},
      {"\\", "Backslash"},
      {"SEMICOLON", "Semicolon"},
      {";", "Semicolon"},
      {"QUOTE", "Quote"},
      {"'", "Quote"},
      {"BACKQUOTE", "Backquote"},
      {"`", "Backquote"},
      {"BRACKETLEFT", "BracketLeft"},
      {"[", "BracketLeft"},
      {"BRACKETRIGHT", "BracketRight"},
      {"]", "BracketRight"},
  };
  auto wanted = upper(name);
  // The prefix is dropped only at these exact lengths, so "KeyA" becomes "A" and "Digit7" becomes
  // "7", while longer names such as "KEYBOARD" stay whole.
  if (wanted.size() == 4 && wanted.starts_with("KEY")) wanted.erase(0, 3);
  if (wanted.size() == 6 && wanted.starts_with("DIGIT")) wanted.erase(0, 5);
  // Checked before the F-key test, so a lone "f" is the letter key F.
  if (wanted.size() == 1 &&
      ((wanted[0] >= 'A' && wanted[0] <= 'Z') || (wanted[0] >= '0' && wanted[0] <= '9'))) {
    return wanted;
  }
  // "F5" and "f12" pass; "F05" fails on its leading zero, and "F25" fails the range check and then
  // the table scan.
  if (wanted.size() >= 2 && wanted.size() <= 3 && wanted[0] == 'F') {
    const auto digits = wanted.substr(1);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        digits[0] != '0') {
      const int number = std::stoi(digits);
      if (number >= 1 && number <= 24) return "F" + digits;
    }
  }
  for (const auto& [known, canonical] : KEYS) {
    if (known == wanted) return std::string(canonical);
  }
  return std::nullopt;
}

}  // namespace

// The order is fixed by the array and not by the bit values: with modifiers 3 (Alt 1 + Control 2)
// and key "K" the text is "Control+Alt+K"; with no modifiers it is just the key.
std::string Accelerator::to_string() const {
  std::string text;
  for (const auto& [flag, name] : std::array<std::pair<uint8_t, std::string_view>, 4>{
           {{Control, "Control"}, {Alt, "Alt"}, {Shift, "Shift"}, {Super, "Super"}}}) {
    if (modifiers & flag) text += fmt::format("{}+", name);
  }
  return text + key;
}

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  const auto trimmed = trim_blanks(text);
  // Blank input fails here, before splitting.
  if (trimmed.empty()) return std::unexpected(std::string("empty accelerator"));
  std::vector<std::string_view> parts;
  // Splits at each "+" and trims each piece: "Ctrl + K" gives "Ctrl" and "K", while "Alt++" gives
  // "Alt", "" and "" and fails on the empty part, so no key can be written as "+".
  for (std::size_t start = 0;;) {
    const auto plus = trimmed.find('+', start);
    parts.push_back(
        trim_blanks(trimmed.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Accelerator accelerator;
  // Every part but the last is a modifier; repeats are OR-ed in, so "Ctrl+Control+K" sets Control
  // once.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i].empty()) return std::unexpected(fmt::format("'{}' has an empty part", trimmed));
    const auto flag = modifier_named(parts[i]);
    if (!flag) return std::unexpected(fmt::format("unknown modifier '{}'", parts[i]));
    accelerator.modifiers |= *flag;
  }
  const auto last = parts.back();
  if (last.empty()) return std::unexpected(fmt::format("'{}' has an empty part", trimmed));
  // Tested before the key lookup so that "Alt+Shift" reads as "has no key" rather than as an
  // unknown key.
  if (modifier_named(last)) return std::unexpected(fmt::format("'{}' has no key", trimmed));
  auto key = key_named(last);
  if (!key) return std::unexpected(fmt::format("unknown key '{}'", last));
  accelerator.key = std::move(*key);
  return accelerator;
}

}  // namespace tarnwick::shell
