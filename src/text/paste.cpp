/*
 * Delivers a dictation's text, first onto the clipboard and then, for an external sink with
 * auto-paste on and Accessibility trusted, into the target application with a synthetic Command-V.
 * The path is activate and confirm the target is frontmost, re-focus the recorded element, wait
 * for held modifiers to be released, then post the key pair. Failures travel as PasteError values
 * in std::expected, and `display()` turns them into user text. paste_on_blocking_pool moves the
 * text and sink into a blocking-pool job and hands back a one-shot receiver for the result.
 */
#include "text/paste.h"

#include <cassert>

#include "base/log.h"
#include "base/try.h"
#include "platform/clipboard.h"
#include "shell/app.h"
#include "text/ax/macos.h"
#include "text/option_display.h"

namespace tarnwick::text::paste {

namespace {

constexpr std::string_view TARGET = "tarnwick_lib::text::paste";

// Sleeps on the app's clock; a shutdown only shortens the sleep, the paste still finishes.
void pause(shell::App& app, std::chrono::milliseconds duration) {
  (void)app.clock().sleep_for(duration, app.shutdown_token());
}

// A synthetic Command-V would combine with keys the user still holds (Option-Command-V is another
// shortcut), so give the user a moment to let go.
void wait_for_modifier_release(shell::App& app) {
  auto& keys = *app.platform().key_events;
  auto& clock = app.clock();
  // The deadline is fixed once. With the 300 ms limit and 10 ms polls, a user who never lets go
  // costs about 30 looks before the paste goes ahead anyway.
  const auto deadline = clock.now() + MODIFIER_WAIT_LIMIT;
  auto flags = keys.combined_modifier_flags();
  // The flags are read again after every pause, and the loop ends as soon as none of the masked
  // modifiers is down.
  while ((flags & HELD_MODIFIER_MASK) != 0) {
    if (clock.now() >= deadline) {
      // The flags are logged as six hex digits, and the paste continues rather than blocking.
      log::warn(TARGET, "modifiers still held at paste time (flags=0x{:06x}); posting ⌘V anyway",
                flags);
      return;
    }
    pause(app, MODIFIER_POLL_INTERVAL);
    flags = keys.combined_modifier_flags();
  }
}

// Both events are made before either is posted, so a failure never leaves a key down.
PasteResult post_command_v(shell::App& app) {
  auto& keys = *app.platform().key_events;
  auto source = keys.create_source(platform::EventSourceState::HidSystem);
  // Each failure returns before anything is posted.
  if (!source) return std::unexpected(PasteError::paste("CGEventSource::new failed"));
  auto key_down = source->create_keyboard_event(V_KEY, platform::KeyDirection::Down);
  if (!key_down) return std::unexpected(PasteError::paste("CGEvent key-down failed"));
  // Both events carry the Command flag, so the pair reads as Command-V even though no Command key
  // event is sent.
  key_down->set_flags(COMMAND_FLAG);
  auto key_up = source->create_keyboard_event(V_KEY, platform::KeyDirection::Up);
  if (!key_up) return std::unexpected(PasteError::paste("CGEvent key-up failed"));
  key_up->set_flags(COMMAND_FLAG);

  keys.post(*key_down, platform::EventTap::Hid);
  // A shutdown only shortens this pause; the key-up is still posted, so the key is never left
  // down.
  pause(app, KEY_DOWN_TO_UP);
  keys.post(*key_up, platform::EventTap::Hid);
  return {};
}

}  // namespace

std::string PasteError::display() const {
  switch (kind) {
    case Kind::AccessibilityDenied:
      return "Accessibility permission denied";
    case Kind::Clipboard:
      return "Clipboard error: " + detail;
    case Kind::Message:
      return detail;
    case Kind::Paste:
      return "Paste error: " + detail;
  }
  // Reached only for a kind value outside the four enumerators.
  return detail;
}

PasteResult copy_to_clipboard(shell::App& app, std::string_view text) {
  // The clipboard's own error text becomes the detail of the Clipboard kind.
  if (auto written = app.platform().clipboard->write_text(text); !written) {
    return std::unexpected(PasteError::clipboard(std::move(written).error()));
  }
  return {};
}

PasteResult paste_final_text(shell::App& app, std::string_view text, bool auto_paste,
                             const focus::DictationSink& sink) {
  // The waits below would stall the main loop; the assert checks this only in builds without
  // NDEBUG.
  assert(!app.loop().is_current());
  // The clipboard write comes before any other step, so every later return leaves the text there.
  TRY_VOID(copy_to_clipboard(app, text));
  if (!auto_paste) {
    log::info(TARGET, "auto-paste off — clipboard only");
    return {};
  }
  const auto* target = sink.external_target();
  // An InApp sink is delivered through the app's own window; only the clipboard write happens
  // here.
  if (!target) {
    log::info(TARGET, "InApp sink — clipboard only (no external paste)");
    return {};
  }

  // Prompt::No never shows the system prompt here, but after an earlier prompt in this process it
  // still notices a grant the trust query does not report yet.
  if (!ax::macos::is_accessibility_trusted(*app.platform().accessibility, ax::macos::Prompt::No)) {
    return std::unexpected(PasteError::accessibility_denied());
  }
  // Without a confirmed frontmost target, which includes a target with no pid, the keystroke is
  // skipped so it cannot land in whatever application is in front.
  if (!focus::activate_and_wait(app, *target)) {
    log::warn(TARGET, "skipping ⌘V — target not frontmost (bundle={}, pid={})",
              option_display(target->bundle_id), option_display(target->pid));
    return std::unexpected(PasteError::message(std::string(COPIED_NOT_PASTED)));
  }
  // The element is optional because a target found only through the frontmost application has
  // none; a failed re-focus is not an error.
  if (target->element) {
    if (target->element->refocus()) {
      pause(app, REFOCUS_SETTLE);
      log::info(TARGET, "re-focused the originating field before ⌘V");
    } else {
      log::info(TARGET, "could not re-focus the originating field; ⌘V targets the frontmost field");
    }
  }
  // Waiting comes after the re-focus and its settle pause, right before the events are made.
  wait_for_modifier_release(app);
  TRY_VOID(post_command_v(app));
  log::info(TARGET, "posted synthetic ⌘V");
  log::info(TARGET, "external paste via clipboard + CGEvent ⌘V (bundle={}, pid={})",
            option_display(target->bundle_id), option_display(target->pid));
  return {};
}

runtime::OneShot<PasteResult>::Receiver paste_on_blocking_pool(shell::App& app, std::string text,
                                                               bool auto_paste,
                                                               focus::DictationSink sink) {
  auto [sender, receiver] = runtime::OneShot<PasteResult>::make();
  (void)app.runtime().spawn_blocking([&app, text = std::move(text), auto_paste,
                                      sink = std::move(sink),
                                      sender = std::move(sender)]() mutable {
    // The job owns the moved text and sink but holds the app by reference, so the app must outlive
    // the job.
    sender.send(paste_final_text(app, text, auto_paste, sink));
  });
  return receiver;
}

}  // namespace tarnwick::text::paste
