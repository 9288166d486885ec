#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/plain_names.h"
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
// Every term rides along with every dictation, and a person's own names, products and jargon run
// to hundreds; several thousand is plenty, while a list of tens of thousands is no one's
// vocabulary. Snippets are typed one by one, and a thousand is more than anyone says.
inline constexpr std::size_t MAX_TERMS = 5'000;
inline constexpr std::size_t MAX_SNIPPETS = 1'000;

using TermFault = plain_names::NameFault;

// Why `term` cannot join the vocabulary: more than MAX_TERM_CHARACTERS characters, or a text that
// breaks the plain-line rule (base/plain_line: a control, format, bidirectional or separator
// character, or bytes that are not UTF-8). None when it can.
std::optional<TermFault> term_fault(std::string_view term);

// The refusal of a list of `count` entries where the document now holds `held`: more than `most`
// is refused, unless the list does not grow (a document that came over the bound from the account
// service can still be edited down). `what` names the entries ("terms").
std::optional<std::string> refuse_count(std::size_t count, std::size_t held, std::size_t most,
                                        std::string_view what);

// The refusal of `terms` as the new vocabulary where the document holds `kept`: more than
// MAX_TERMS terms (see refuse_count), or the first term not in `kept` that breaks the rule, named.
// Terms already in the document stay acceptable, so words from older versions or the account
// service never block an edit; they leave when the user removes them. Linear in both lists.
std::optional<std::string> refuse_new_terms(const std::vector<std::string>& terms,
                                            const std::vector<std::string>& kept);

// The cue, held like a term, as a refusal that names it.
std::optional<std::string> refuse_cue(std::string_view cue);

// The same for snippets: at most MAX_SNIPPETS of them (see refuse_count), a name and a trigger
// held like a term, an expansion of at most MAX_EXPANSION_CHARACTERS characters with no control
// character but tab and the line breaks. A snippet equal to one of `kept` passes. n log n.
std::optional<std::string> refuse_new_snippets(const std::vector<Snippet>& snippets,
                                               const std::vector<Snippet>& kept);

}  // namespace tarnwick::storage::words
