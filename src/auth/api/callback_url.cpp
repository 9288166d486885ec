#include "auth/api/callback_url.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>

#include "platform/utf8.h"
#include "text/unicode.h"
#include "text/url.h"

namespace tarnwick::auth::api {

namespace {

constexpr std::size_t MAX_ERROR_CHARACTERS = 200;
constexpr std::string_view GENERIC_FAILURE = "Sign-in failed. Please request a new link.";

bool breaks_plain_text(UChar32 code_point) {
  const auto type = u_charType(code_point);
  return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Anyone can open a link of our scheme, so the message is untrusted. It goes on to the sign-in
// page, an "auth:error" broadcast and a log line as one line of plain text: a control character
// or line break becomes a space, so a crafted link cannot forge log lines or reshape the notice.
std::string as_plain_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int32_t offset = 0;
  while (offset < static_cast<int32_t>(text.size())) {
    const int32_t start = offset;
    UChar32 code_point;
    U8_NEXT(text.data(), offset, static_cast<int32_t>(text.size()), code_point);
    if (code_point >= 0 && breaks_plain_text(code_point)) {
      out.push_back(' ');
    } else {
      out.append(
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
  }
  return out;
}

// The service sometimes encodes its message twice; a second decoding that gives no valid UTF-8
// means it was not, and the once-decoded value stands.
std::string error_message(const std::string& value) {
  auto decoded = text::url::percent_decode(value);
  if (!platform::is_valid_utf8(decoded)) decoded = value;
  const auto plain = as_plain_text(decoded);
  const auto message =
      text::unicode::trim(text::unicode::first_characters(plain, MAX_ERROR_CHARACTERS));
  return message.empty() ? std::string(GENERIC_FAILURE) : std::string(message);
}

}  // namespace

std::expected<DesktopCallback, std::string> parse_callback_url(std::string_view url) {
  auto parsed = text::url::parse_absolute(url);
  if (!parsed) return std::unexpected("Invalid callback URL: " + parsed.error());
  std::optional<std::string> code;
  std::optional<std::string> state;
  for (auto& [key, value] : text::url::form_pairs(parsed->query.value_or(""))) {
    if (key == "code") {
      code = std::move(value);
    } else if (key == "state") {
      state = std::move(value);
    } else if (key == "error") {
      return std::unexpected(error_message(value));
    }
  }
  if (!code) return std::unexpected(std::string("Missing authorization code."));
  if (!state) return std::unexpected(std::string("Missing sign-in state."));
  return DesktopCallback{std::move(*code), std::move(*state)};
}

}  // namespace tarnwick::auth::api
