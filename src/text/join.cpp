/*
 * Appends each piece trimmed, so the text grows without spaces at its edges.
 */
#include "text/join.h"

#include "text/unicode.h"

namespace tarnwick::text {

void TextJoiner::append(std::string_view piece) {
  const auto trimmed = unicode::trim(piece);
  if (trimmed.empty()) return;
  // The blank only goes between pieces, never before the first one.
  if (!text_.empty()) text_.push_back(' ');
  text_.append(trimmed);
}

}  // namespace tarnwick::text
