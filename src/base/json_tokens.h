#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::json_tokens {

// One event of reading a JSON value, in document order. Unlike a parsed tree, a token stream
// keeps the order of an object's members and every member given twice, which strict readers
// must see to report the first problem in the order the text has it.
struct Token {
  enum class Kind { BeginObject, Key, EndObject, BeginArray, EndArray, Scalar };
  Kind kind;
  nlohmann::json value;  // Key: the key as a string; Scalar: the value; otherwise null
};

using Tokens = std::vector<Token>;

// Tokenises one JSON text: a value followed only by white space. Fails with the parser's message,
// or with "JSON nested too deeply" past the depth that outside JSON may have.
std::expected<Tokens, std::string> tokens_from_text(std::string_view text);

// The tokens of an already parsed value, members in the tree's own order (sorted for
// nlohmann::json, insertion order for nlohmann::ordered_json).
template <typename BasicJson>
void append_tokens(const BasicJson& value, Tokens& out) {
  if (value.is_object()) {
    out.push_back({Token::Kind::BeginObject, nullptr});
    for (const auto& [key, member] : value.items()) {
      out.push_back({Token::Kind::Key, key});
      append_tokens(member, out);
    }
    out.push_back({Token::Kind::EndObject, nullptr});
  } else if (value.is_array()) {
    out.push_back({Token::Kind::BeginArray, nullptr});
    for (const auto& element : value) append_tokens(element, out);
    out.push_back({Token::Kind::EndArray, nullptr});
  } else {
    out.push_back({Token::Kind::Scalar, nlohmann::json(value)});
  }
}

template <typename BasicJson>
Tokens tokens_from_value(const BasicJson& value) {
  Tokens tokens;
  append_tokens(value, tokens);
  return tokens;
}

// Reads a token stream one value at a time, the way serde-style readers do, and fails with their
// texts ("invalid type: integer `1`, expected a boolean", "missing field `x`", ...). Each read
// consumes exactly one value, also on failure paths the caller abandons. Not thread-safe.
class Reader {
 public:
  explicit Reader(Tokens tokens) : tokens_(std::move(tokens)) {}

  bool at_end() const { return position_ >= tokens_.size(); }
  // REQUIRES: !at_end() for the three below.
  const Token& peek() const { return tokens_[position_]; }
  const Token& next() { return tokens_[position_++]; }
  void skip_value();
  // Consumes one value and gives its tokens.
  Tokens take_value();

  // "invalid type: <the value at the cursor>, expected <expected>".
  std::string invalid_type(std::string_view expected) const;
  bool next_is_null() const;

  std::expected<bool, std::string> read_bool();
  std::expected<std::string, std::string> read_string();
  std::expected<double, std::string> read_f64();
  std::expected<uint32_t, std::string> read_u32();
  std::expected<int64_t, std::string> read_i64();
  // An array, each element read by `element`.
  std::expected<void, std::string> read_list(
      const std::function<std::expected<void, std::string>(Reader&)>& element);
  std::expected<std::vector<std::string>, std::string> read_string_list();
  // An object whose keys are free texts, each value read by `value` with its key.
  std::expected<void, std::string> read_map(
      const std::function<std::expected<void, std::string>(Reader&, std::string key)>& value);
  // A unit variant of an enumeration: its name as a string, or an object with exactly one entry
  // whose key is the name and whose value is null. Gives the index in `names`.
  std::expected<std::size_t, std::string> read_variant(std::span<const std::string_view> names);

  // The number of elements left before the EndArray that closes the array the cursor is in.
  std::size_t elements_left() const;

 private:
  // The position just past the value that starts at `at`.
  std::size_t end_of_value(std::size_t at) const;

  Tokens tokens_;
  std::size_t position_ = 0;
};

// "unknown variant `x`, expected `a` or `b`" (or "one of `a`, `b`, `c`").
std::string unknown_variant(std::string_view found, std::span<const std::string_view> names);

// A member of a record read by `read_struct`.
struct Field {
  std::string_view name;
  std::vector<std::string_view> aliases;
  // Required members must be present; the others keep what the record held before (its default).
  bool required = false;
  std::function<std::expected<void, std::string>(Reader&)> read;
};

// Reads a record: an object whose known keys (names and aliases, compared exactly) are read in
// the order the object gives them, unknown keys skipped, a member given twice failing with
// "duplicate field `name`" and then the first missing required member (in `fields` order) with
// "missing field `name`"; or an array holding the members in `fields` order, where the members
// after its end keep their defaults unless one is required ("invalid length {index}, expected
// {what} with {n} elements") and extra elements fail ("invalid length {size}, expected fewer
// elements in array"). Anything else fails as "invalid type: ..., expected {what}".
// `what` is the record's name as messages show it, such as "struct FloatingOverlayPosition".
std::expected<void, std::string> read_struct(Reader& reader, std::string_view what,
                                             std::span<const Field> fields);

// The tokens of the member `key` of the object that `tokens` holds, the last one when the key is
// given twice (as a parsed tree keeps it); none when absent or when `tokens` is not an object.
std::optional<Tokens> member_tokens(Tokens tokens, std::string_view key);

// The tokens of an object as text gave them (`object`, parsed into the tree `before`) after the
// tree was edited into `after`: members that `after` dropped are left out, members whose value
// changed take the new value in their place (each time when given twice), and members that
// `after` added follow at the end.
// REQUIRES: `object` holds an object; `before` and `after` are objects.
Tokens with_changed_members(Tokens object, const nlohmann::json& before,
                            const nlohmann::json& after);

// Runs `read` over the whole of `tokens` and checks that it consumed every token.
std::expected<void, std::string> read_all(
    Tokens tokens, const std::function<std::expected<void, std::string>(Reader&)>& read);

}  // namespace tarnwick::json_tokens
