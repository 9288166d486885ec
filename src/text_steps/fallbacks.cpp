// What a dictation falls back on when a clean-up or a paste fails.

#include "base/log.h"
#include "text/unicode.h"
#include "text_steps/text_steps.h"

namespace tarnwick::text_steps {

providers::CleanupResult cleanup_result_or_fallback(
    const providers::ProviderResult<providers::CleanupResult>& result, std::string raw_text) {
  if (!result) {
    log::warn(LOG_TARGET, "cleanup failed ({}); falling back to the raw transcript",
              result.error().display());
    return {.text = std::move(raw_text), .language = std::nullopt};
  }
  if (text::unicode::trim(result->text).empty()) {
    log::warn(LOG_TARGET, "cleanup returned empty text; falling back to the raw transcript");
    return {.text = std::move(raw_text), .language = std::nullopt};
  }
  return *result;
}

error::AppError clipboard_app_error(const text::paste::PasteError& error) {
  // The clipboard's own words tell the user more than our prefix in front of them.
  if (error.kind == text::paste::PasteError::Kind::Clipboard && !error.detail.empty()) {
    return error::AppError::invalid(error.detail);
  }
  return error::AppError::invalid(error.display());
}

}  // namespace tarnwick::text_steps
