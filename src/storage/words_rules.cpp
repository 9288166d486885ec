#include "storage/words_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/plain_line.h"
#include "text/unicode.h"

namespace tarnwick::storage::words {

namespace {

// The part of a refused text that its refusal shows: enough to find it, escaped so that a control
// character is seen rather than acted upon.
constexpr std::size_t SHOWN_CHARACTERS = 40;

bool longer_than(std::string_view text, std::size_t characters) {
  return text::unicode::first_characters(text, characters).size() < text.size();
}

std::string shown(std::string_view text) {
  const auto start = text::unicode::first_characters(text, SHOWN_CHARACTERS);
  const auto quoted = nlohmann::json(std::string(start))
                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return start.size() < text.size() ? quoted + "\u2026" : quoted;
}

std::optional<std::string> refuse_term_like(std::string_view what, std::string_view text) {
  const auto fault = term_fault(text);
  if (!fault) return std::nullopt;
  if (*fault == TermFault::TooLong) {
    return fmt::format("{} {} is longer than {} characters", what, shown(text),
                       MAX_TERM_CHARACTERS);
  }
  return fmt::format("{} {} holds a control character", what, shown(text));
}

std::optional<std::string> refuse_snippet(const Snippet& snippet) {
  const auto label = fmt::format("The snippet {}", shown(snippet.name));
  if (auto refused = refuse_term_like(label + ": its name", snippet.name)) return refused;
  if (auto refused = refuse_term_like(label + ": its trigger", snippet.trigger)) return refused;
  if (longer_than(snippet.expansion, MAX_EXPANSION_CHARACTERS)) {
    return fmt::format("{} expands to more than {} characters", label, MAX_EXPANSION_CHARACTERS);
  }
  if (!plain_line::is_plain_text(snippet.expansion, plain_line::FormatCharacters::Allowed)) {
    return fmt::format("{} expands to a text with a control character", label);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TermFault> term_fault(std::string_view term) {
  if (longer_than(term, MAX_TERM_CHARACTERS)) return TermFault::TooLong;
  if (!plain_line::is_plain_line(term, plain_line::FormatCharacters::Allowed)) {
    return TermFault::ControlCharacters;
  }
  return std::nullopt;
}

std::optional<std::string> refuse_new_terms(const std::vector<std::string>& terms,
                                            const std::vector<std::string>& kept) {
  for (const auto& term : terms) {
    if (std::ranges::find(kept, term) != kept.end()) continue;
    if (auto refused = refuse_term_like("The vocabulary term", term)) return refused;
  }
  return std::nullopt;
}

std::optional<std::string> refuse_cue(std::string_view cue) {
  return refuse_term_like("The cue", cue);
}

std::optional<std::string> refuse_new_snippets(const std::vector<Snippet>& snippets,
                                               const std::vector<Snippet>& kept) {
  for (const auto& snippet : snippets) {
    if (std::ranges::find(kept, snippet) != kept.end()) continue;
    if (auto refused = refuse_snippet(snippet)) return refused;
  }
  return std::nullopt;
}

}  // namespace tarnwick::storage::words
