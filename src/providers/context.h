#pragma once

#include <optional>
#include <string>
#include <vector>

#include "providers/options.h"

namespace tarnwick::providers::context {

// What the text actions of one dictation or review share: taken from the settings snapshot and
// the language known for the text. The option records of the requests are copied out of it.
struct AiActionContext {
  std::string output_language;  // the output-language setting: a code, or "same"
  std::vector<std::string> vocabulary;
  std::optional<std::string> source_language;  // detected or chosen
  Tone tone = Tone::Natural;

  // Always with `has_snippet_placeholders` false; a caller that put placeholders into the text
  // sets it on the record.
  CleanupOptions cleanup_options(double duration_secs) const;
  TranslateOptions translate_options(std::string target_language) const;
  // The context's language and vocabulary with the requested tone.
  RepolishOptions repolish_options(Tone requested) const;
};

}  // namespace tarnwick::providers::context
