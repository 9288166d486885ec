/*
 * Splits a policy header at each "; " into directives and each directive at single spaces: the
 * first word keys the map and the rest become its sources, in order. A directive name that appears
 * twice keeps only its last sources.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

// A policy header as a browser reads it: directive name → sources, in order.
inline std::map<std::string, std::vector<std::string>> policy_directives(std::string_view header) {
  std::map<std::string, std::vector<std::string>> directives;
  std::size_t start = 0;
  while (start < header.size()) {
    auto end = header.find("; ", start);
    if (end == std::string_view::npos) end = header.size();
    const auto directive = header.substr(start, end - start);
    std::vector<std::string> words;
    // The loop runs while at <= size, so a last or lone word is still taken: "img-src" alone gives
    // {"img-src": []}.
    for (std::size_t at = 0; at <= directive.size();) {
      auto space = directive.find(' ', at);
      if (space == std::string_view::npos) space = directive.size();
      words.emplace_back(directive.substr(at, space - at));
      at = space + 1;
    }
    directives[words.front()].assign(words.begin() + 1, words.end());
    start = end + 2;
  }
  return directives;
}

}  // namespace tarnwick::testing
