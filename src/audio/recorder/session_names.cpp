#include "audio/recorder/session_names.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace tarnwick::audio::recorder {

namespace {

constexpr std::string_view SEGMENT_PREFIX = "segment-";
constexpr std::string_view WAV_SUFFIX = ".wav";
constexpr std::string_view PARTIAL_SUFFIX = ".wav.partial";
// A segment whose finalisation failed twice, kept by the recorder as ".wav.failed" (or
// ".wav.failed-2", ... when the name was taken, and by older versions, which gave its number to
// the next segment).
constexpr std::string_view SET_ASIDE_MARK = ".wav.failed";
constexpr std::string_view TAKE_UP_MARK_PREFIX = ".taken-up-";

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The value of `digits` when they are exactly how the number is written: digits only, no leading
// zero, within `highest`.
std::optional<int32_t> plain_number(std::string_view digits, int32_t highest) {
  if (!all_digits(digits) || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > highest) {
    return std::nullopt;
  }
  return value;
}

// Where the set-aside mark of `name` begins, when the name ends in one the recorder gives.
std::optional<std::size_t> set_aside_mark(std::string_view name) {
  const auto mark = name.rfind(SET_ASIDE_MARK);
  if (mark == std::string_view::npos) return std::nullopt;
  const auto rest = name.substr(mark + SET_ASIDE_MARK.size());
  if (rest.empty()) return mark;
  if (!rest.starts_with('-')) return std::nullopt;
  const auto attempt = plain_number(rest.substr(1), MAX_SET_ASIDE_NAMES);
  return attempt && *attempt >= 2 ? std::optional(mark) : std::nullopt;
}

// The name without its segment suffix; none for a name that has none.
std::optional<std::string_view> segment_stem(std::string_view name) {
  if (name.ends_with(PARTIAL_SUFFIX)) return name.substr(0, name.size() - PARTIAL_SUFFIX.size());
  if (const auto mark = set_aside_mark(name)) return name.substr(0, *mark);
  if (name.ends_with(WAV_SUFFIX)) return name.substr(0, name.size() - WAV_SUFFIX.size());
  return std::nullopt;
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool is_session_id(std::string_view name) {
  // 8-4-4-4-12 hex digits; the version nibble is 4 and the variant's top bits are 10.
  constexpr std::array<std::size_t, 4> HYPHENS = {8, 13, 18, 23};
  if (name.size() != 36) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool hyphen = std::ranges::find(HYPHENS, i) != HYPHENS.end();
    if (hyphen ? name[i] != '-' : !is_lower_hex(name[i])) return false;
  }
  return name[14] == '4' && std::string_view("89ab").find(name[19]) != std::string_view::npos;
}

std::string segment_file_name(int32_t index) { return fmt::format("segment-{:06}.wav", index); }

std::string plain_segment_file_name(int32_t index) { return fmt::format("segment-{}.wav", index); }

std::optional<int32_t> segment_number(std::string_view name) {
  const auto stem = segment_stem(name);
  if (!stem || !stem->starts_with(SEGMENT_PREFIX)) return std::nullopt;
  const std::string_view digits = stem->substr(SEGMENT_PREFIX.size());
  // Six digits with their leading zeros, or the number as it is written plainly.
  if (digits.size() == 6 && all_digits(digits)) {
    int32_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
  }
  return plain_number(digits, MAX_SEGMENT_INDEX);
}

bool is_unfinished_segment_name(std::string_view name) {
  return name.ends_with(PARTIAL_SUFFIX) || set_aside_mark(name).has_value();
}

std::string take_up_mark(int n) { return fmt::format("{}{}", TAKE_UP_MARK_PREFIX, n); }

bool is_mark_name(std::string_view name) {
  if (name == TEXT_STORED_MARK) return true;
  if (!name.starts_with(TAKE_UP_MARK_PREFIX)) return false;
  const auto n = plain_number(name.substr(TAKE_UP_MARK_PREFIX.size()), MAX_TAKE_UPS);
  return n && *n >= 1;
}

bool is_mark(const std::filesystem::path& path) {
  struct stat metadata {};
  return ::lstat(path.c_str(), &metadata) == 0 && S_ISREG(metadata.st_mode) &&
         metadata.st_size == 0;
}

}  // namespace tarnwick::audio::recorder
