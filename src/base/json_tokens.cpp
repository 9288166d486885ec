/*
 * Turns JSON text or trees into a flat vector of tokens and reads it back with a cursor, in the
 * manner of serde readers. tokens_from_text first checks depth, then lets nlohmann's SAX parser
 * drive Collector, which appends one token per event. Reader walks the vector by position and uses
 * end_of_value to match brackets when it skips or slices a whole value. read_struct, read_variant
 * and the list and map readers are built on peek and next. member_tokens and with_changed_members
 * reuse Reader to find or rewrite an object's members in the text's order.
 */
#include "base/json_tokens.h"

#include <fmt/format.h>

#include <iterator>
#include <optional>

#include "base/json_args.h"
#include "base/json_input.h"
#include "base/try.h"

namespace tarnwick::json_tokens {

namespace {

using Kind = Token::Kind;

// Each callback returns true to keep parsing. binary and parse_error record a message and return
// false, which makes sax_parse stop and report failure.
class Collector final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Tokens tokens;
  std::string error;

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  bool string(string_t& value) override { return scalar(std::move(value)); }
  bool binary(binary_t&) override {
    error = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) override { return push(Kind::BeginObject); }
  bool key(string_t& value) override {
    tokens.push_back({Kind::Key, std::move(value)});
    return true;
  }
  bool end_object() override { return push(Kind::EndObject); }
  bool start_array(std::size_t) override { return push(Kind::BeginArray); }
  bool end_array() override { return push(Kind::EndArray); }
  // Keeps failure.what() whole, "[json.exception...]" tag included, unlike json_input::parse.
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& failure) override {
    error = failure.what();
    return false;
  }

 private:
  // A scalar is stored as a json value holding just that scalar, so the json_args decoders can
  // read it like a tree node.
  bool scalar(nlohmann::json value) {
    tokens.push_back({Kind::Scalar, std::move(value)});
    return true;
  }
  bool push(Kind kind) {
    tokens.push_back({kind, nullptr});
    return true;
  }
};

// Containers are named by their opening token. Keys and closers fall through to
// describe_json_value on their stored value: a key reads as a string and a closer as null.
std::string describe(const Token& token) {
  switch (token.kind) {
    case Kind::BeginObject:
      return "map";
    case Kind::BeginArray:
      return "sequence";
    default:
      return json_args::describe_json_value(token.value);
  }
}

// A linear search in which the first field whose name or any alias matches wins. Two fields
// sharing an alias resolve to the earlier one.
std::optional<std::size_t> find_field(std::span<const Field> fields, std::string_view key) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == key) return i;
    for (const auto alias : fields[i].aliases) {
      if (alias == key) return i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<Tokens, std::string> tokens_from_text(std::string_view text) {
  // Readers walk the tokens recursively, one call per level.
  if (json_input::nests_too_deeply(text)) return std::unexpected(std::string(json_input::TOO_DEEP));
  Collector collector;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &collector)) {
    // The fixed text covers a failure where no callback recorded a message.
    return std::unexpected(collector.error.empty() ? std::string("invalid JSON") : collector.error);
  }
  return std::move(collector.tokens);
}

// A scalar, a key or a closer spans one token. A container is matched by counting opens and closes
// of either kind. For example, for BeginArray BeginObject EndObject EndArray from 0, depth goes 1,
// 2, 1, 0 and the result is 4. An unclosed container ends at the end of the stream.
std::size_t Reader::end_of_value(std::size_t at) const {
  const Kind kind = tokens_[at].kind;
  if (kind != Kind::BeginObject && kind != Kind::BeginArray) return at + 1;
  std::size_t depth = 0;
  for (std::size_t i = at; i < tokens_.size(); ++i) {
    switch (tokens_[i].kind) {
      case Kind::BeginObject:
      case Kind::BeginArray:
        ++depth;
        break;
      case Kind::EndObject:
      case Kind::EndArray:
        if (--depth == 0) return i + 1;
        break;
      default:
        break;
    }
  }
  return tokens_.size();
}

void Reader::skip_value() { position_ = end_of_value(position_); }

// Copies the slice, so the Reader still holds every token.
Tokens Reader::take_value() {
  const std::size_t start = position_;
  skip_value();
  return Tokens(tokens_.begin() + static_cast<std::ptrdiff_t>(start),
                tokens_.begin() + static_cast<std::ptrdiff_t>(position_));
}

// Jumps from value to value from the cursor until the EndArray of the current array, or until the
// end of the stream if there is none.
std::size_t Reader::elements_left() const {
  std::size_t count = 0;
  for (std::size_t i = position_; i < tokens_.size() && tokens_[i].kind != Kind::EndArray;
       i = end_of_value(i)) {
    ++count;
  }
  return count;
}

std::string Reader::invalid_type(std::string_view expected) const {
  return fmt::format("invalid type: {}, expected {}", describe(peek()), expected);
}

bool Reader::next_is_null() const { return peek().kind == Kind::Scalar && peek().value.is_null(); }

// The cursor moves only once the type matches, so a failed read leaves it on the offending value.
std::expected<bool, std::string> Reader::read_bool() {
  if (peek().kind != Kind::Scalar || !peek().value.is_boolean()) {
    return std::unexpected(invalid_type("a boolean"));
  }
  return next().value.get<bool>();
}

std::expected<std::string, std::string> Reader::read_string() {
  if (peek().kind != Kind::Scalar || !peek().value.is_string()) {
    return std::unexpected(invalid_type("a string"));
  }
  return next().value.get<std::string>();
}

// Integers are accepted too. next() runs only after the decode succeeds.
std::expected<double, std::string> Reader::read_f64() {
  if (peek().kind != Kind::Scalar) return std::unexpected(invalid_type("f64"));
  // The one reading of a number as f64, finite check included, for tokens and trees alike.
  auto value = TRY(json_args::decode_json_argument(peek().value, std::type_identity<double>{}));
  next();
  return value;
}

std::expected<uint32_t, std::string> Reader::read_u32() {
  if (peek().kind != Kind::Scalar) return std::unexpected(invalid_type("u32"));
  auto value = TRY(json_args::decode_json_argument(peek().value, std::type_identity<uint32_t>{}));
  next();
  return value;
}

std::expected<int64_t, std::string> Reader::read_i64() {
  if (peek().kind != Kind::Scalar) return std::unexpected(invalid_type("i64"));
  auto value = TRY(json_args::decode_json_argument(peek().value, std::type_identity<int64_t>{}));
  next();
  return value;
}

// Each call of `element` must consume exactly one element. One that consumed nothing and succeeded
// would be called again on the same token.
std::expected<void, std::string> Reader::read_list(
    const std::function<std::expected<void, std::string>(Reader&)>& element) {
  if (peek().kind != Kind::BeginArray) return std::unexpected(invalid_type("a sequence"));
  next();
  while (peek().kind != Kind::EndArray) TRY_VOID(element(*this));
  next();
  return {};
}

std::expected<std::vector<std::string>, std::string> Reader::read_string_list() {
  std::vector<std::string> texts;
  TRY_VOID(read_list([&texts](Reader& reader) -> std::expected<void, std::string> {
    texts.push_back(TRY(reader.read_string()));
    return {};
  }));
  return texts;
}

// Inside an object every member opens with a Key token, so next() yields the key before `value`
// reads that member's value.
std::expected<void, std::string> Reader::read_map(
    const std::function<std::expected<void, std::string>(Reader&, std::string key)>& value) {
  if (peek().kind != Kind::BeginObject) return std::unexpected(invalid_type("a map"));
  next();
  while (peek().kind != Kind::EndObject) {
    std::string key = next().value.get<std::string>();
    TRY_VOID(value(*this, std::move(key)));
  }
  next();
  return {};
}

// A string is looked up directly. An object must hold one key whose value ends right at EndObject.
// For example, {"a":null} gives BeginObject, Key, Scalar null, EndObject, and end_of_value(key_at
// + 1) is key_at + 2, the EndObject.
std::expected<std::size_t, std::string> Reader::read_variant(
    std::span<const std::string_view> names) {
  auto index_of = [names](std::string_view found) -> std::expected<std::size_t, std::string> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == found) return i;
    }
    return std::unexpected(unknown_variant(found, names));
  };
  const Token& first = peek();
  if (first.kind == Kind::Scalar && first.value.is_string()) {
    auto index = TRY(index_of(first.value.get_ref<const std::string&>()));
    next();
    return index;
  }
  if (first.kind != Kind::BeginObject) return std::unexpected(invalid_type("string or map"));
  // The one-entry form: exactly one key, the variant's name, holding null.
  const std::size_t key_at = position_ + 1;
  // For {} the token at key_at is the EndObject, not a Key, so the object is refused as not having
  // a single key.
  const bool single = tokens_[key_at].kind == Kind::Key &&
                      tokens_[end_of_value(key_at + 1)].kind == Kind::EndObject;
  if (!single)
    return std::unexpected(std::string("invalid value: map, expected map with a single key"));
  auto index = TRY(index_of(tokens_[key_at].value.get_ref<const std::string&>()));
  // The cursor leaves the BeginObject only once the name is known, so an unknown name leaves the
  // cursor where it was.
  position_ = key_at + 1;
  if (!next_is_null()) return std::unexpected(invalid_type("unit"));
  next();  // null
  next();  // EndObject
  return index;
}

// For example, with three names "x" gives "unknown variant `x`, expected one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view found, std::span<const std::string_view> names) {
  std::string expected;
  if (names.empty()) {
    return fmt::format("unknown variant `{}`, there are no variants", found);
  } else if (names.size() == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    expected = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    }
  }
  return fmt::format("unknown variant `{}`, expected {}", found, expected);
}

// Unknown keys are skipped even when repeated. Only known fields take part in the duplicate and
// missing checks.
std::expected<void, std::string> read_struct(Reader& reader, std::string_view what,
                                             std::span<const Field> fields) {
  const Kind kind = reader.peek().kind;
  if (kind == Kind::BeginObject) {
    reader.next();
    std::vector<bool> seen(fields.size(), false);
    while (reader.peek().kind != Kind::EndObject) {
      const std::string key = reader.next().value.get<std::string>();
      const auto index = find_field(fields, key);
      if (!index) {
        reader.skip_value();
        continue;
      }
      // A name and one of its aliases count as the same field, so giving both fails as a
      // duplicate.
      if (seen[*index])
        return std::unexpected(fmt::format("duplicate field `{}`", fields[*index].name));
      seen[*index] = true;
      TRY_VOID(fields[*index].read(reader));
    }
    reader.next();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !seen[i]) {
        return std::unexpected(fmt::format("missing field `{}`", fields[i].name));
      }
    }
    return {};
  }
  if (kind == Kind::BeginArray) {
    reader.next();
    // Counted before any field reads, so the "fewer elements" message gives the array's full size.
    // For example, 3 elements against 2 fields give "invalid length 3".
    const std::size_t length = reader.elements_left();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // An optional field past the array's end keeps its default, but a later required field still
      // fails. For example, fields (required a, optional b) read from [1] leave b untouched.
      if (reader.peek().kind == Kind::EndArray) {
        if (fields[i].required) {
          return std::unexpected(fmt::format("invalid length {}, expected {} with {} elements", i,
                                             what, fields.size()));
        }
        continue;
      }
      TRY_VOID(fields[i].read(reader));
    }
    if (reader.peek().kind != Kind::EndArray) {
      return std::unexpected(
          fmt::format("invalid length {}, expected fewer elements in array", length));
    }
    reader.next();
    return {};
  }
  return std::unexpected(reader.invalid_type(what));
}

// Looks only at top-level keys and takes each match, so the last of a repeated key wins. The
// at_end checks stop the walk on a truncated stream instead of reading past it.
std::optional<Tokens> member_tokens(Tokens tokens, std::string_view key) {
  Reader reader(std::move(tokens));
  if (reader.at_end() || reader.peek().kind != Kind::BeginObject) return std::nullopt;
  reader.next();
  std::optional<Tokens> found;
  while (!reader.at_end() && reader.peek().kind == Kind::Key) {
    if (reader.next().value.get_ref<const std::string&>() == key) {
      found = reader.take_value();
    } else {
      reader.skip_value();
    }
  }
  return found;
}

// Walks the original members in text order. A value equal in both trees keeps its original tokens,
// and nested order comes with them. A changed value is re-emitted from `after` in that tree's
// member order. Members that exist only in `after` follow in `after`'s order.
Tokens with_changed_members(Tokens object, const nlohmann::json& before,
                            const nlohmann::json& after) {
  Reader reader(std::move(object));
  Tokens out;
  out.push_back({Kind::BeginObject, nullptr});
  reader.next();
  while (reader.peek().kind == Kind::Key) {
    const std::string name = reader.next().value.get<std::string>();
    auto value = reader.take_value();
    const auto now = after.find(name);
    if (now == after.end()) continue;
    out.push_back({Kind::Key, name});
    const auto was = before.find(name);
    // Compares parsed trees, so a member rewritten with the same value keeps its original tokens.
    if (was != before.end() && *was == *now) {
      std::move(value.begin(), value.end(), std::back_inserter(out));
    } else {
      append_tokens(*now, out);
    }
  }
  for (const auto& [name, value] : after.items()) {
    if (before.contains(name)) continue;
    out.push_back({Kind::Key, name});
    append_tokens(value, out);
  }
  out.push_back({Kind::EndObject, nullptr});
  return out;
}

// The empty check gives a parser-like message instead of letting `read` peek past the end. The
// final check makes any token left unread fail the whole read.
std::expected<void, std::string> read_all(
    Tokens tokens, const std::function<std::expected<void, std::string>(Reader&)>& read) {
  Reader reader(std::move(tokens));
  if (reader.at_end()) return std::unexpected(std::string("EOF while parsing a value"));
  TRY_VOID(read(reader));
  if (!reader.at_end()) return std::unexpected(std::string("trailing characters"));
  return {};
}

}  // namespace tarnwick::json_tokens
