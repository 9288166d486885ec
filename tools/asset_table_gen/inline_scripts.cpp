/*
 * Finds the bodies of inline script elements in HTML text with a forward scan rather than a
 * parser. inline_scripts moves a cursor through the text, skips comments, checks that the tag name
 * is exactly "script", and keeps the text between the opening tag and the next closing tag unless
 * the opening tag names a src attribute. The returned views point into the caller's html.
 */
#include "inline_scripts.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::tools::asset_table_gen {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive search starting at `from`; every caller passes an offset no greater than
// text.size().
std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
  const auto found =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                  needle.end(), [](char a, char b) { return lower(a) == lower(b); });
  return found == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(found - text.begin());
}

bool is_attribute_gap(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '/'; }

// Whether the attribute text of an opening tag names "src" as an attribute.
bool has_src_attribute(std::string_view attributes) {
  for (std::size_t at = find_ignoring_case(attributes, "src", 0); at != std::string_view::npos;
       at = find_ignoring_case(attributes, "src", at + 1)) {
    // Only a whole attribute name counts: "srcset" and "data-src" fail, while "src=", " src " or a
    // bare "src" at the end pass.
    const bool starts_name = at == 0 || is_attribute_gap(attributes[at - 1]);
    const auto after = at + 3;
    const bool ends_name = after == attributes.size() || attributes[after] == '=' ||
                           is_attribute_gap(attributes[after]);
    if (starts_name && ends_name) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while (at < html.size()) {
    const auto script = find_ignoring_case(html, "<script", at);
    const auto comment = html.find("<!--", at);
    // A comment that opens before the next script tag hides any script inside it, and a comment
    // that is never closed ends the scan.
    if (comment != std::string_view::npos && comment < script) {
      const auto end = html.find("-->", comment + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    if (script == std::string_view::npos) break;
    const auto name_end = script + 7;
    // For example, "<scripts>" or "<script-x>" is passed over by moving the cursor just past the
    // name.
    if (name_end < html.size() && !is_attribute_gap(html[name_end]) && html[name_end] != '>') {
      at = name_end;  // another element whose name begins with "script"
      continue;
    }
    const auto tag_end = html.find('>', name_end);
    if (tag_end == std::string_view::npos) break;
    const auto close = find_ignoring_case(html, "</script", tag_end + 1);
    if (close == std::string_view::npos) break;
    // The attribute text runs from the end of the name to the '>', so "<script src=a.js>" gives "
    // src=a.js" and its body is skipped.
    if (!has_src_attribute(html.substr(name_end, tag_end - name_end))) {
      scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    }
    // 8 is the length of "</script", so the next search starts right after it.
    at = close + 8;
  }
  return scripts;
}

}  // namespace tarnwick::tools::asset_table_gen
