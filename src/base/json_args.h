#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

namespace tarnwick::json_args {

// Readers of command arguments. Each is strict where nlohmann/json is lenient: 1.5, 4294967296 and
// true are not an i32; null is not a text. Failures give the reason shown after
// "invalid args `key` for command `name`: ".
std::string describe_json_value(const nlohmann::json& value);
std::string invalid_type(const nlohmann::json& found, std::string_view expected);

std::expected<std::string, std::string> decode_json_argument(const nlohmann::json& value,
                                                             std::type_identity<std::string>);
std::expected<std::optional<std::string>, std::string> decode_json_argument(
    const nlohmann::json& value, std::type_identity<std::optional<std::string>>);
std::expected<int32_t, std::string> decode_json_argument(const nlohmann::json& value,
                                                         std::type_identity<int32_t>);
std::expected<int64_t, std::string> decode_json_argument(const nlohmann::json& value,
                                                         std::type_identity<int64_t>);
std::expected<uint32_t, std::string> decode_json_argument(const nlohmann::json& value,
                                                          std::type_identity<uint32_t>);
// Every number read as f64 from JSON, a page's, the channel's or a file's, goes through here: one
// that is not finite is refused, so no record ever holds a value that is written as null and then
// refused by its reader.
std::expected<double, std::string> decode_json_argument(const nlohmann::json& value,
                                                        std::type_identity<double>);
std::expected<bool, std::string> decode_json_argument(const nlohmann::json& value,
                                                      std::type_identity<bool>);

// A type whose missing key reads as "none" rather than failing.
template <typename T>
struct IsOptionalArgument : std::false_type {};
template <typename T>
struct IsOptionalArgument<std::optional<T>> : std::true_type {};

}  // namespace tarnwick::json_args
