/*
 * Turns JSON values into typed command arguments. Each decode_json_argument overload checks the
 * JSON type itself before any nlohmann conversion, so nothing is coerced. Integer targets go
 * through decode_integer, which range-checks against the target type. Every type failure is worded
 * by invalid_type over describe_json_value, in the form "invalid type: string \"x\", expected
 * i32".
 */
#include "base/json_args.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tarnwick::json_args {

// Names a value the way the failure messages show it. Floats and strings go through dump(), so a
// string keeps its JSON quotes and escapes, while integers print bare. Any kind not listed, binary
// included, reads as "bytes".
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case nlohmann::json::value_t::string:
      return fmt::format("string {}", value.dump());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected);
}

namespace {

// A value may be stored as either integer kind, so both kinds are range-checked. For example,
// 4294967296 read as i32 takes the unsigned branch, is above 2147483647 and fails with "invalid
// value: integer `4294967296`, expected i32". 1.5 is neither kind and fails as "invalid type:
// floating point `1.5`, expected i32".
template <typename Int>
std::expected<Int, std::string> decode_integer(const nlohmann::json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    // The cast of max() is exact for each Int used here, because all of them are at most 64 bits
    // wide.
    if (number > static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
      return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", number, name));
    }
    return static_cast<Int>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    // A signed target compares in int64. For int64_t itself the bounds are the full range, so this
    // test never fails.
    if constexpr (std::is_signed_v<Int>) {
      if (number < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
          number > static_cast<int64_t>(std::numeric_limits<Int>::max())) {
        return std::unexpected(
            fmt::format("invalid value: integer `{}`, expected {}", number, name));
      }
    } else {
      // A negative is refused before the cast to uint64_t, so the cast never wraps. For example,
      // -1 read as u32 gives "invalid value: integer `-1`, expected u32".
      if (number < 0 || static_cast<uint64_t>(number) > std::numeric_limits<Int>::max()) {
        return std::unexpected(
            fmt::format("invalid value: integer `{}`, expected {}", number, name));
      }
    }
    return static_cast<Int>(number);
  }
  return std::unexpected(invalid_type(value, name));
}

}  // namespace

std::expected<std::string, std::string> decode_json_argument(const nlohmann::json& value,
                                                             std::type_identity<std::string>) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::optional<std::string>, std::string> decode_json_argument(
    const nlohmann::json& value, std::type_identity<std::optional<std::string>>) {
  // An explicit null is "none". A missing key is handled by the caller through IsOptionalArgument.
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return std::optional<std::string>(value.get<std::string>());
}

std::expected<int32_t, std::string> decode_json_argument(const nlohmann::json& value,
                                                         std::type_identity<int32_t>) {
  return decode_integer<int32_t>(value, "i32");
}

std::expected<int64_t, std::string> decode_json_argument(const nlohmann::json& value,
                                                         std::type_identity<int64_t>) {
  return decode_integer<int64_t>(value, "i64");
}

std::expected<uint32_t, std::string> decode_json_argument(const nlohmann::json& value,
                                                          std::type_identity<uint32_t>) {
  return decode_integer<uint32_t>(value, "u32");
}

std::expected<double, std::string> decode_json_argument(const nlohmann::json& value,
                                                        std::type_identity<double>) {
  // is_number also accepts integers, so 3 reads as 3.0.
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  // A number too large for a double reads as infinite: no caller has a use for one.
  const auto number = value.get<double>();
  if (!std::isfinite(number)) {
    return std::unexpected(
        fmt::format("invalid value: floating point `{}`, expected a finite f64", number));
  }
  return number;
}

std::expected<bool, std::string> decode_json_argument(const nlohmann::json& value,
                                                      std::type_identity<bool>) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

}  // namespace tarnwick::json_args
