#pragma once

#include <string>
#include <string_view>

namespace tarnwick::text {

// Joins texts the way transcript pieces are stitched together: each piece trimmed of Unicode
// White_Space, empty pieces left out, one blank between the rest.
class TextJoiner {
 public:
  void append(std::string_view piece);
  const std::string& text() const& { return text_; }
  std::string text() && { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace tarnwick::text
