#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/words.h"

// What the words document accepts from the user. Every term goes with every dictation and every
// snippet is spoken and pasted, so each door that takes them from a page holds them to one rule.
namespace tarnwick::storage::words {

// A term is a word or a short phrase the transcription should spell as given. 100 characters hold
// any real name or phrase (the longest place names run to about 85 Latin letters) while a whole
// transcript is refused instead of riding along with every request from then on.
inline constexpr std::size_t MAX_TERM_CHARACTERS = 100;
// A snippet's name is a label and its trigger a few spoken words, held like a term; its expansion
// is text to paste, a signature or an address, and gets room for a page of it.
inline constexpr std::size_t MAX_EXPANSION_CHARACTERS = 10'000;

enum class TermFault { TooLong, ControlCharacters };

// Why `term` cannot join the vocabulary: more than MAX_TERM_CHARACTERS characters, or a control
// character (NUL, escape, line breaks, the line and paragraph separators) or bytes that are not
// UTF-8. None when it can. Format characters pass: words of several scripts need the zero-width
// joiners.
std::optional<TermFault> term_fault(std::string_view term);

// The first term of `terms` that is not in `kept` and breaks the rule, as a refusal that names
// it. Terms already in the document stay acceptable, so words from older versions or the account
// service never block an edit; they leave when the user removes them.
std::optional<std::string> refuse_new_terms(const std::vector<std::string>& terms,
                                            const std::vector<std::string>& kept);

// The cue, held like a term, as a refusal that names it.
std::optional<std::string> refuse_cue(std::string_view cue);

// The same for snippets: a name and a trigger held like a term, an expansion of at most
// MAX_EXPANSION_CHARACTERS characters with no control character but tab and the line breaks. A
// snippet equal to one of `kept` passes.
std::optional<std::string> refuse_new_snippets(const std::vector<Snippet>& snippets,
                                               const std::vector<Snippet>& kept);

}  // namespace tarnwick::storage::words
