#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// A glob over a whole text: "*" stands for any run of characters (slashes included), every
// other character for itself. Compiled once so that matching parses nothing.
class GlobPattern {
 public:
  explicit GlobPattern(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& text() const { return pattern_; }

 private:
  std::string pattern_;
  // The literal runs between the stars; a pattern with no star has one piece.
  std::vector<std::string> pieces_;
};

}  // namespace tarnwick::shell
