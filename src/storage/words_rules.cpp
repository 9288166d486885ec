/*
 * Checks what a page hands over for the words document and gives the refusal for the first thing
 * that breaks a limit, or none. Each list check runs refuse_count first, then checks only the
 * entries not already in `kept`, so stored entries never block an edit. refuse_snippet applies the
 * term rule to a snippet's name and trigger, and the length and plain-text rules to its expansion.
 */
#include "storage/words_rules.h"

#include <fmt/format.h>

#include <set>
#include <tuple>
#include <unordered_set>

#include "base/plain_line.h"
#include "text/unicode.h"

namespace tarnwick::storage::words {

namespace {

using plain_names::refuse_name;
using plain_names::shown;

std::optional<std::string> refuse_snippet(const Snippet& snippet) {
  const auto label = fmt::format("The snippet {}", shown(snippet.name));
  if (auto refused = refuse_name(label + ": its name", snippet.name, MAX_TERM_CHARACTERS)) {
    return refused;
  }
  if (auto refused = refuse_name(label + ": its trigger", snippet.trigger, MAX_TERM_CHARACTERS)) {
    return refused;
  }
  // Counts characters, not bytes: the prefix of at most MAX_EXPANSION_CHARACTERS characters is
  // shorter than the text only when the text has more.
  if (text::unicode::first_characters(snippet.expansion, MAX_EXPANSION_CHARACTERS).size() <
      snippet.expansion.size()) {
    return fmt::format("{} expands to more than {} characters", label, MAX_EXPANSION_CHARACTERS);
  }
  if (!plain_line::is_plain_text(snippet.expansion)) {
    return fmt::format("{} expands to a text with a control character", label);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TermFault> term_fault(std::string_view term) {
  return plain_names::name_fault(term, MAX_TERM_CHARACTERS);
}

std::optional<std::string> refuse_count(std::size_t count, std::size_t held, std::size_t most,
                                        std::string_view what) {
  // With most 5000, a list of 5001 against 5000 held is refused, while 5500 against 6000 held
  // passes because the list does not grow.
  if (count <= most || count <= held) return std::nullopt;
  return fmt::format("At most {} {} can be kept; this save holds {}", most, what, count);
}

std::optional<std::string> refuse_new_terms(const std::vector<std::string>& terms,
                                            const std::vector<std::string>& kept) {
  if (auto refused = refuse_count(terms.size(), kept.size(), MAX_TERMS, "vocabulary terms")) {
    return refused;
  }
  // The views point into `kept`, which outlives the set; a hash set keeps each lookup constant on
  // average.
  const std::unordered_set<std::string_view> known(kept.begin(), kept.end());
  for (const auto& term : terms) {
    if (known.contains(term)) continue;
    if (auto refused = refuse_name("The vocabulary term", term, MAX_TERM_CHARACTERS)) {
      return refused;
    }
  }
  return std::nullopt;
}

std::optional<std::string> refuse_cue(std::string_view cue) {
  return refuse_name("The cue", cue, MAX_TERM_CHARACTERS);
}

std::optional<std::string> refuse_new_snippets(const std::vector<Snippet>& snippets,
                                               const std::vector<Snippet>& kept) {
  if (auto refused = refuse_count(snippets.size(), kept.size(), MAX_SNIPPETS, "snippets")) {
    return refused;
  }
  const auto before = [](const Snippet* left, const Snippet* right) {
    // Orders by all four texts, so the set finds a snippet of equal content even though its
    // address differs from every kept one.
    return std::tie(left->id, left->name, left->trigger, left->expansion) <
           std::tie(right->id, right->name, right->trigger, right->expansion);
  };
  std::set<const Snippet*, decltype(before)> known(before);
  for (const auto& snippet : kept) known.insert(&snippet);
  for (const auto& snippet : snippets) {
    if (known.contains(&snippet)) continue;
    if (auto refused = refuse_snippet(snippet)) return refused;
  }
  return std::nullopt;
}

}  // namespace tarnwick::storage::words
