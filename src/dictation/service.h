#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dictation/state.h"
#include "storage/models.h"
#include "text/focus.h"
#include "text_steps/text_steps.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation {

using text_steps::CleanedSection;
using text_steps::cleanup_result_or_fallback;
using text_steps::clipboard_app_error;
using text_steps::LOG_TARGET;
using text_steps::SettingsSnapshot;
using text_steps::TranscribedAudio;

// What the pipeline keeps of a delivered transcript after the paste.
struct TranscriptPreview {
  int64_t id = 0;
  std::string text;
  int32_t word_count = 0;
  double duration_secs = 0;
  std::optional<std::string> language;

  bool operator==(const TranscriptPreview&) const = default;
};

// How the paste of a delivered transcript ended.
struct PasteOutcome {
  enum class Kind {
    Delivered,              // pasted, or at least on the clipboard as the settings asked
    AccessibilityRequired,  // on the clipboard; the paste needs the Accessibility permission
    Failed,                 // `message` says why
  };
  Kind kind = Kind::Delivered;
  std::string message;

  bool operator==(const PasteOutcome&) const = default;
};

// A finished transcript after its paste, as the pipeline carries it on to the review panel.
struct Delivery {
  PasteOutcome outcome;
  TranscriptPreview preview;
  // Where the text went: the dictation's captured target, kept for the review panel's own paste.
  text::focus::DictationSink sink;
  // The setup wizard's demo dictation, whose text goes back to the wizard.
  bool onboarding = false;
};

// The text steps of one dictation with what moves the dictation around them: its phase and the
// paste of its text. Made, used by one task and dropped, as the text steps are.
class DictationService : public text_steps::TextSteps {
 public:
  using TextSteps::TextSteps;

  // Moves the dictation session and broadcasts the phase unless the event was invalid. With the
  // session lock unusable nothing is applied (Invalid) but the phase is still broadcast.
  dictation::state::TransitionOutcome transition_phase(
      dictation::state::DictationEvent event, dictation::state::DictationPhase phase) const;

  // The dictation shows Cleaning while a transcript in status "cleaning" gets its final text,
  // statistics and audio retention; any other record comes back unchanged.
  [[nodiscard]] error::AppResult<storage::models::TranscriptRecord> finalize_streaming_transcript(
      storage::models::TranscriptRecord record) const;

  // The paste of a finished dictation: phase Pasting, the companion bar hidden, then the final
  // text pasted into `sink` (none: this app itself, no external paste) on the blocking pool.
  // Blocks until the paste has ended.
  Delivery deliver_streaming_transcript(const storage::models::TranscriptRecord& record,
                                        std::optional<text::focus::DictationSink> sink) const;
  // Pastes `text` into `sink` with the snapshot's auto-paste on the blocking pool and waits.
  PasteOutcome deliver_transcript_text(std::string text,
                                       const text::focus::DictationSink& sink) const;
};

}  // namespace tarnwick::dictation
