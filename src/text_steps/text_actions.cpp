// The three text actions of the text steps: one request each, sent with a fresh session,
// renewed and sent once more after a 401, and a blank answer refused.

#include <functional>

#include "auth/api/token_renewal.h"
#include "text/snippets.h"
#include "text/unicode.h"
#include "text_steps/text_steps.h"

namespace tarnwick::text_steps {

namespace {

using error::AppError;
using error::AppResult;
using providers::CleanupProvider;
using providers::ProviderError;
using providers::ProviderResult;

const std::string& answer_text(const providers::CleanupResult& answer) { return answer.text; }
const std::string& answer_text(const std::string& answer) { return answer; }
const std::string& answer_text(const providers::TranslationResult& answer) { return answer.text; }

bool is_blank(std::string_view text) { return text::unicode::trim(text).empty(); }

template <typename Answer>
using Send = std::function<ProviderResult<Answer>(const CleanupProvider&)>;

// One text request through `service`'s providers. The session is made fresh first; a 401 renews
// it and sends the same request once more, whose outcome stands. Nothing is sent when the
// account changed since the service was made.
template <typename Answer>
AppResult<Answer> send_text_request(const TextSteps& service, std::string_view blank_answer_message,
                                    const Send<Answer>& send) {
  if (auto fresh = auth::api::ensure_fresh_tokens(service.app()); !fresh) {
    return std::unexpected(fresh.error());
  }
  auto bundle = service.provider_bundle();
  if (!bundle) return std::unexpected(providers::error::to_app_error(bundle.error()));
  auto answer = send(*bundle->cleanup);
  if (!answer && answer.error().kind == ProviderError::Kind::Unauthorized) {
    if (auto renewed = auth::api::force_refresh_tokens(service.app()); !renewed) {
      return std::unexpected(renewed.error());
    }
    bundle = service.provider_bundle();
    if (!bundle) return std::unexpected(providers::error::to_app_error(bundle.error()));
    answer = send(*bundle->cleanup);
  }
  if (!answer) return std::unexpected(providers::error::to_app_error(answer.error()));
  if (is_blank(answer_text(*answer))) {
    return std::unexpected(
        providers::error::to_app_error(ProviderError::response(std::string(blank_answer_message))));
  }
  return std::move(*answer);
}

}  // namespace

AppResult<CleanedSection> TextSteps::clean_streaming_section(std::string raw_text,
                                                             std::optional<std::string> language,
                                                             double duration_secs) const {
  if (is_blank(raw_text)) return CleanedSection{.text = "", .language = std::move(language)};
  // Spoken snippets travel as placeholders, so the clean-up cannot reword them.
  auto snippets = text::snippets::apply_snippets(raw_text, words_.cue, words_.snippets);
  auto options = action_context(language).cleanup_options(duration_secs);
  options.has_snippet_placeholders = !snippets.expected.empty();
  auto cleaned = send_text_request<providers::CleanupResult>(
      *this, "Cleanup returned empty text",
      [&](const CleanupProvider& provider) { return provider.cleanup(snippets.text, options); });
  if (!cleaned) return std::unexpected(std::move(cleaned).error());
  // A translated dictation keeps the language it was spoken in.
  auto stored_language =
      settings_.output_language == "same" ? std::move(cleaned->language) : std::move(language);
  return CleanedSection{.text = text::snippets::restore_snippets(cleaned->text, snippets.expected),
                        .language = std::move(stored_language)};
}

AppResult<std::string> TextSteps::repolish_review_text(
    std::string text, storage::models::Tone tone,
    std::optional<std::string> source_language) const {
  if (is_blank(text)) return std::string();
  const auto options = action_context(std::move(source_language)).repolish_options(tone);
  return send_text_request<std::string>(
      *this, "Tone change returned empty text",
      [&](const CleanupProvider& provider) { return provider.repolish(text, options); });
}

AppResult<providers::TranslationResult> TextSteps::translate_review_text(
    std::string text, std::string target_language,
    std::optional<std::string> source_language) const {
  if (is_blank(text)) {
    return providers::TranslationResult{.text = "", .source_language = std::move(source_language)};
  }
  const auto options =
      action_context(std::move(source_language)).translate_options(std::move(target_language));
  return send_text_request<providers::TranslationResult>(
      *this, "Translation returned empty text",
      [&](const CleanupProvider& provider) { return provider.translate(text, options); });
}

}  // namespace tarnwick::text_steps
