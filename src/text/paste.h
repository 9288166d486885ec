#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "platform/key_events.h"
#include "runtime/channel.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::text::paste {

// The paste's error; `display()` is the text users and logs see.
struct PasteError {
  enum class Kind {
    AccessibilityDenied,  // "Accessibility permission denied"
    Clipboard,            // "Clipboard error: {detail}", the clipboard's own text
    Message,              // the detail itself: the text is on the clipboard, nothing was pasted
    Paste,                // "Paste error: {detail}": the key events could not be made
  };
  Kind kind;
  std::string detail;

  std::string display() const;

  static PasteError accessibility_denied() { return {Kind::AccessibilityDenied, {}}; }
  static PasteError clipboard(std::string detail) { return {Kind::Clipboard, std::move(detail)}; }
  static PasteError message(std::string detail) { return {Kind::Message, std::move(detail)}; }
  static PasteError paste(std::string detail) { return {Kind::Paste, std::move(detail)}; }
};

// The keys a Linux keyboard pastes with, which the paste itself posts on this desktop.
inline constexpr std::string_view COPIED_NOT_PASTED =
    "Text copied to clipboard — press Ctrl+V to paste.";

// Command-V: the V key with the Command flag, from a source of the HID system state, posted to the
// HID event tap.
inline constexpr platform::VirtualKey V_KEY = 9;
inline constexpr platform::EventFlags COMMAND_FLAG = 0x100000;
// Shift, Control, Option, Command and Fn; Caps Lock stays out, as it does not change a shortcut.
inline constexpr platform::EventFlags HELD_MODIFIER_MASK = 0x9e0000;
inline constexpr std::chrono::milliseconds REFOCUS_SETTLE{30};
inline constexpr std::chrono::milliseconds MODIFIER_WAIT_LIMIT{300};
inline constexpr std::chrono::milliseconds MODIFIER_POLL_INTERVAL{10};
inline constexpr std::chrono::milliseconds KEY_DOWN_TO_UP{12};

using PasteResult = std::expected<void, PasteError>;

// Puts `text` on the clipboard as plain text.
[[nodiscard]] PasteResult copy_to_clipboard(shell::App& app, std::string_view text);

// Delivers a dictation's text: always onto the clipboard and, with `auto_paste` and an external
// target while Accessibility is trusted, into the target's field with a synthetic Command-V. Every
// failure after the clipboard write leaves the text on the clipboard. Blocks for up to about 1.5 s
// on the app's clock: for the blocking pool, never the main thread.
[[nodiscard]] PasteResult paste_final_text(shell::App& app, std::string_view text, bool auto_paste,
                                           const focus::DictationSink& sink);

// Runs paste_final_text on the runtime's blocking pool with the sink it is given (pass
// `sink.retain()` to keep your own). The receiver gets nothing when the job ended without an
// answer (the runtime shutting down).
runtime::OneShot<PasteResult>::Receiver paste_on_blocking_pool(shell::App& app, std::string text,
                                                               bool auto_paste,
                                                               focus::DictationSink sink);

}  // namespace tarnwick::text::paste
