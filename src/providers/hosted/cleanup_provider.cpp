/*
 * Sends clean-up, re-polish and translation requests to the hosted service as JSON bodies, then
 * maps the shared TextResponse into each operation's result. Each public method builds its body
 * and goes through post_text, which makes the authenticated request, judges the answer and trims
 * the text. Only clean-up adds the duration and a time-zone offset, asking the offset source anew
 * on each call.
 */
#include "providers/hosted/cleanup_provider.h"

#include "text/unicode.h"

namespace tarnwick::providers::hosted {

namespace {

using nlohmann::json;

// Any tone other than Professional is sent as "natural".
std::string_view tone_name(Tone tone) {
  return tone == Tone::Professional ? "professional" : "natural";
}

// An absent language is sent as JSON null rather than left out, so the key is always present.
json optional_text(std::optional<std::string> value) {
  return value ? json(std::move(*value)) : json(nullptr);
}

}  // namespace

ProviderResult<TextResponse> HostedCleanupProvider::post_text(std::string_view path,
                                                              std::string_view label,
                                                              json body) const {
  auto request = access_.request(auth::api::Method::Post, path);
  request.body = std::move(body);
  auto answer = judge_hosted_answer<TextResponse>(access_.client->send(request), label);
  // Errors pass through unchanged; only a successful answer's text is trimmed.
  if (!answer) return std::unexpected(std::move(answer).error());
  // Trimmed here, once for all three operations, which is what lets their results promise text
  // without leading or trailing white space.
  answer->text = std::string(text::unicode::trim(answer->text));
  return answer;
}

ProviderResult<CleanupResult> HostedCleanupProvider::cleanup(std::string text,
                                                             CleanupOptions options) const {
  // The offset is asked for at each request, so a time-zone change between requests is seen; a
  // source giving 19800 (UTC+05:30) sends -330.
  json body = {
      {"rawText", std::move(text)},
      {"durationSecs", options.duration_secs},
      {"tzOffsetMinutes", tz_offset_minutes(utc_offset_())},
      {"options",
       {{"tone", tone_name(options.tone)},
        {"outputLanguage", std::move(options.output_language)},
        {"sourceLanguage", optional_text(std::move(options.source_language))},
        {"vocabulary", std::move(options.vocabulary)},
        {"hasSnippetPlaceholders", options.has_snippet_placeholders}}},
  };
  auto answer = post_text("/v1/cleanup", "cleanup", std::move(body));
  if (!answer) return std::unexpected(std::move(answer).error());
  // The answer's source language is dropped; clean-up keeps only "language".
  return CleanupResult{.text = std::move(answer->text), .language = std::move(answer->language)};
}

ProviderResult<std::string> HostedCleanupProvider::repolish(std::string text,
                                                            RepolishOptions options) const {
  json body = {
      {"text", std::move(text)},
      {"options",
       {{"tone", tone_name(options.tone)},
        {"sourceLanguage", optional_text(std::move(options.source_language))},
        {"vocabulary", std::move(options.vocabulary)}}},
  };
  auto answer = post_text("/v1/repolish", "repolish", std::move(body));
  if (!answer) return std::unexpected(std::move(answer).error());
  // Only the text is kept; any languages in the answer are discarded.
  return std::move(answer->text);
}

ProviderResult<TranslationResult> HostedCleanupProvider::translate(std::string text,
                                                                   TranslateOptions options) const {
  json body = {
      {"text", std::move(text)},
      {"options",
       {{"sourceLanguage", optional_text(std::move(options.source_language))},
        {"targetLanguage", std::move(options.target_language)},
        {"vocabulary", std::move(options.vocabulary)}}},
  };
  auto answer = post_text("/v1/translate", "translation", std::move(body));
  if (!answer) return std::unexpected(std::move(answer).error());
  // Translation keeps the source language and drops "language", the opposite of clean-up.
  return TranslationResult{.text = std::move(answer->text),
                           .source_language = std::move(answer->source_language)};
}

}  // namespace tarnwick::providers::hosted
