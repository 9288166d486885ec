/*
 * Copies the shared context into the option record each text request takes. Each record gets the
 * source language and vocabulary, but only clean-up takes the output language and the context's
 * own tone.
 */
#include "providers/context.h"

namespace tarnwick::providers::context {

CleanupOptions AiActionContext::cleanup_options(double duration_secs) const {
  return {.output_language = output_language,
          .vocabulary = vocabulary,
          .source_language = source_language,
          .duration_secs = duration_secs,
          .tone = tone,
          .has_snippet_placeholders = false};
}

TranslateOptions AiActionContext::translate_options(std::string target_language) const {
  return {.target_language = std::move(target_language),
          .source_language = source_language,
          .vocabulary = vocabulary};
}

RepolishOptions AiActionContext::repolish_options(Tone requested) const {
  return {.tone = requested, .source_language = source_language, .vocabulary = vocabulary};
}

}  // namespace tarnwick::providers::context
