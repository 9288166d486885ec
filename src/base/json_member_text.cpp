#include "base/json_member_text.h"

#include <cstddef>
#include <nlohmann/json.hpp>

#include "base/json_input.h"

namespace tarnwick::json_input {

namespace {

// A cursor over the outline of a JSON text. Every step either advances or gives up, so a scan is
// linear whatever the text holds.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool take(char wanted) {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != wanted) return false;
    ++at_;
    return true;
  }

  // A string, quotes included. REQUIRES: the cursor is on white space or the opening quote.
  std::optional<std::string_view> string() {
    skip_space();
    const std::size_t start = at_;
    if (!take('"')) return std::nullopt;
    if (!skip_string_rest()) return std::nullopt;
    return text_.substr(start, at_ - start);
  }

  std::optional<std::string_view> value() {
    skip_space();
    const std::size_t start = at_;
    if (at_ >= text_.size()) return std::nullopt;
    const char first = text_[at_];
    if (first == '"') return string();
    if (first == '[' || first == '{') {
      if (!skip_container()) return std::nullopt;
    } else {
      while (at_ < text_.size() && !ends_scalar(text_[at_])) ++at_;
      if (at_ == start) return std::nullopt;
    }
    return text_.substr(start, at_ - start);
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool ends_scalar(char c) { return is_space(c) || c == ',' || c == ']' || c == '}'; }

  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }

  // Past the closing quote of a string whose opening quote was just taken.
  bool skip_string_rest() {
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c == '\\') ++at_;
    }
    return false;
  }

  bool skip_container() {
    std::size_t depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') {
        if (!skip_string_rest()) return false;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool names_key(std::string_view quoted, std::string_view key) {
  const auto inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner == key;
  // Escapes ("\u0069d") spell the same key; only such a name is worth decoding.
  const auto name = nlohmann::json::parse(quoted, nullptr, /*allow_exceptions=*/false);
  return name.is_string() && name.get_ref<const std::string&>() == key;
}

}  // namespace

std::optional<std::string_view> member_text(std::string_view text, std::string_view key) {
  Scanner scanner(text);
  if (!scanner.take('{')) return std::nullopt;
  if (scanner.take('}')) return std::nullopt;
  std::optional<std::string_view> found;
  do {
    const auto name = scanner.string();
    if (!name || !scanner.take(':')) return std::nullopt;
    const auto value = scanner.value();
    if (!value) return std::nullopt;
    if (names_key(*name, key)) found = value;
  } while (scanner.take(','));
  if (!scanner.take('}')) return std::nullopt;
  return found;
}

std::optional<nlohmann::json> member_value(std::string_view text, std::string_view key) {
  const auto member = member_text(text, key);
  if (!member) return std::nullopt;
  auto value = parse(*member);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace tarnwick::json_input
