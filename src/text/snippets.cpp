/*
 * Swaps spoken snippet commands, a cue phrase followed by a trigger phrase, for numbered
 * placeholders and later puts the expansions in their place. tokenize splits text into lower-cased
 * runs of letters and numbers with their byte ranges. apply_snippets matches the cue and the
 * longest trigger word for word over those tokens, so case and the punctuation between words do
 * not matter. It then replaces the byte span from the first cue word to the last trigger word and
 * records each placeholder with its expansion. restore_snippets takes that record and substitutes
 * each placeholder, appending the expansions whose placeholder has vanished.
 */
#include "text/snippets.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>

#include "text/unicode.h"

namespace tarnwick::text::snippets {

namespace {

// Lower-cases one character at a time, so no mapping depends on its neighbours (a final sigma
// stays σ wherever it stands).
std::string lower_case_each(std::string_view run) {
  std::string out;
  int32_t offset = 0;
  const auto size = static_cast<int32_t>(run.size());
  while (offset < size) {
    const int32_t start = offset;
    UChar32 code_point;
    // U8_NEXT advances `offset` past one character, so the slice covers exactly its bytes.
    U8_NEXT(run.data(), offset, size, code_point);
    const auto character =
        run.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    // ASCII is lowered through u_tolower; any other character goes through unicode::to_lower on
    // its bytes alone.
    if (code_point < 0x80) {
      out += static_cast<char>(u_tolower(code_point));
    } else {
      out += unicode::to_lower(character);
    }
  }
  return out;
}

// The cue and triggers go through the same tokenizer, so they compare in the same lower-cased form
// as the text's tokens.
std::vector<std::string> token_words(std::string_view text) {
  std::vector<std::string> words;
  for (auto& token : tokenize(text)) words.push_back(std::move(token.text));
  return words;
}

struct Trigger {
  std::vector<std::string> words;
  // The index into the caller's snippets, kept even when triggers with no words are skipped.
  std::size_t snippet = 0;
};

struct Match {
  // The bytes from the start of the first cue token to the end of the last trigger token, end
  // exclusive.
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t snippet = 0;
};

bool words_match_at(std::span<const Token> tokens, std::size_t from,
                    std::span<const std::string> words) {
  // Callers keep `from` no greater than the token count, so the subtraction cannot wrap.
  if (tokens.size() - from < words.size()) return false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (tokens[from + i].text != words[i]) return false;
  }
  return true;
}

// The longest trigger spoken from `from`; the later snippet among equally long ones.
const Trigger* trigger_at(std::span<const Token> tokens, std::size_t from,
                          std::span<const Trigger> triggers) {
  const Trigger* best = nullptr;
  for (const auto& trigger : triggers) {
    if (!words_match_at(tokens, from, trigger.words)) continue;
    // The `>=` lets the later of two equally long triggers win; of "sig" and "sig full" on the
    // text "sig full", the longer one wins.
    if (best == nullptr || trigger.words.size() >= best->words.size()) best = &trigger;
  }
  return best;
}

// For example, number 2 gives "[[SNIP2]]".
std::string placeholder(std::size_t number) { return fmt::format("[[SNIP{}]]", number); }

bool ends_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  int32_t end = static_cast<int32_t>(text.size());
  UChar32 code_point;
  // U8_PREV steps back over the last character only; an ill-formed tail gives a negative code
  // point and counts as no white space.
  U8_PREV(text.data(), 0, end, code_point);
  return code_point >= 0 && unicode::is_white_space(static_cast<char32_t>(code_point));
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so an expansion that contains the placeholder is
  // not replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  // The byte offset where the current run of letters and numbers began, or nothing between runs.
  std::optional<std::size_t> run_start;
  const auto size = static_cast<int32_t>(text.size());
  auto close_run = [&](std::size_t end) {
    if (!run_start) return;
    auto lower = lower_case_each(text.substr(*run_start, end - *run_start));
    if (!lower.empty()) tokens.push_back({std::move(lower), *run_start, end});
    run_start.reset();
  };
  int32_t offset = 0;
  while (offset < size) {
    const auto start = static_cast<std::size_t>(offset);
    UChar32 code_point;
    U8_NEXT(text.data(), offset, size, code_point);
    // Whatever fails is_letter_or_number closes the run at its first byte.
    if (unicode::is_letter_or_number(code_point)) {
      if (!run_start) run_start = start;
    } else {
      close_run(start);
    }
  }
  // This closes a run that reaches the end of the text.
  close_run(text.size());
  return tokens;
}

SnippetApplication apply_snippets(std::string_view text, std::string_view cue,
                                  std::span<const Snippet> snippets) {
  const auto cue_words = token_words(cue);
  std::vector<Trigger> triggers;
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    auto words = token_words(snippets[i].trigger);
    if (!words.empty()) triggers.push_back({std::move(words), i});
  }
  // Without cue words or any usable trigger, the text comes back unchanged with nothing expected.
  if (cue_words.empty() || triggers.empty()) return {std::string(text), {}};

  const auto tokens = tokenize(text);
  std::vector<Match> matches;
  std::size_t u = 0;
  while (u < tokens.size()) {
    // A cue that no trigger follows moves the scan on by one token and stays in the text.
    if (!words_match_at(tokens, u, cue_words)) {
      ++u;
      continue;
    }
    const std::size_t b = u + cue_words.size();
    const Trigger* trigger = trigger_at(tokens, b, triggers);
    if (trigger == nullptr) {
      ++u;
      continue;
    }
    // With the cue "insert", the trigger "my address" and the text "Please insert my address,
    // thanks", u=1, b=2 and last=3, so the match spans bytes 7 to 24 and the result is "Please
    // [[SNIP1]], thanks".
    const std::size_t last = b + trigger->words.size() - 1;
    matches.push_back({tokens[u].start, tokens[last].end, trigger->snippet});
    // The scan resumes after the trigger, so matches never overlap.
    u = last + 1;
  }

  SnippetApplication application{std::string(text), {}};
  // From the last match back, so the byte ranges of the earlier ones stay valid.
  for (std::size_t number = matches.size(); number > 0; --number) {
    const auto& match = matches[number - 1];
    application.text.replace(match.start, match.end - match.start, placeholder(number));
  }
  for (std::size_t number = 1; number <= matches.size(); ++number) {
    application.expected.push_back(
        {placeholder(number), snippets[matches[number - 1].snippet].expansion});
  }
  return application;
}

std::string restore_snippets(std::string_view text, std::span<const ExpectedSnippet> expected) {
  std::string out(text);
  std::vector<const ExpectedSnippet*> missing;
  for (const auto& snippet : expected) {
    // A placeholder missing from the text is set aside, and its expansion is appended after the
    // others, in the order of `expected`.
    if (out.find(snippet.placeholder) == std::string::npos) {
      missing.push_back(&snippet);
    } else {
      replace_all(out, snippet.placeholder, snippet.expansion);
    }
  }
  for (const auto* snippet : missing) {
    // One space separates an appended expansion unless the text is empty or already ends in white
    // space.
    if (!out.empty() && !ends_with_white_space(out)) out += ' ';
    out += snippet->expansion;
  }
  return out;
}

}  // namespace tarnwick::text::snippets
