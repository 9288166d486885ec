/*
 * Picks a media type. It tries the body's leading bytes against a signature table and the HTML
 * openings first, unless the path ends in ".svg". Then it tries the path's ending against a fixed
 * table, and finally falls back to "text/html".
 */
#include "assets/content_type.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tarnwick::assets {

namespace {

using namespace std::string_view_literals;

struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
  // What the bytes must also begin with, for a signature that sits past the start.
  std::string_view start = {};
};

// Rows are checked in order and the first match wins. `offset` is where `magic` must sit.
constexpr Signature SIGNATURES[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    {0, "\xff\xd8\xff"sv, "image/jpeg"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {8, "WEBP"sv, "image/webp", "RIFF"sv},
    {0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    {0, "wOF2"sv, "font/woff2"},
    {0, "wOFF"sv, "font/woff"},
    {0, "OTTO"sv, "font/otf"},
    {0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    {0, "%PDF-"sv, "application/pdf"},
    {0, "PK\x03\x04"sv, "application/zip"},
    {0, "\x1f\x8b"sv, "application/gzip"},
    {4, "ftypisom"sv, "video/mp4"},
    {4, "ftypmp42"sv, "video/mp4"},
    {0, "<?xml "sv, "text/xml"},
};

// The HTML openings of the WHATWG sniffing rules; a space or ">" must follow.
constexpr std::string_view HTML_OPENINGS[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
    "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
    "<!--",
};

struct Ending {
  std::string_view ending;
  std::string_view type;
};

// Endings are compared exactly, with case: "style.CSS" matches no row.
constexpr Ending ENDINGS[] = {
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"bin", "application/octet-stream"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

bool is_html(std::string_view body) {
  // Leading whitespace is skipped first, so "\n <HTML>" is HTML.
  const auto start = body.find_first_not_of(" \t\n\f\r");
  if (start == std::string_view::npos) return false;
  body.remove_prefix(start);
  return std::any_of(std::begin(HTML_OPENINGS), std::end(HTML_OPENINGS), [body](auto opening) {
    // The body must be longer than the opening, so there is a character after it; a body of just
    // "<HTML" is not HTML.
    if (body.size() <= opening.size()) return false;
    const bool same = std::equal(opening.begin(), opening.end(), body.begin(), [](char a, char b) {
      // Only the body is upper-cased, and every opening is written in upper case, so "<html>"
      // matches "<HTML".
      return a == std::toupper(static_cast<unsigned char>(b));
    });
    const char next = body[opening.size()];
    return same && (next == ' ' || next == '>');
  });
}

std::optional<std::string_view> sniff(std::string_view body) {
  for (const auto& signature : SIGNATURES) {
    if (body.starts_with(signature.start) &&
        body.substr(std::min(signature.offset, body.size())).starts_with(signature.magic)) {
      return signature.type;
    }
  }
  if (is_html(body)) return "text/html";
  return std::nullopt;
}

}  // namespace

std::string_view content_type(std::string_view path, std::string_view body) {
  // SVG skips sniffing, so an SVG that opens with "<?xml " is typed by its ending as
  // "image/svg+xml" rather than "text/xml".
  if (!path.ends_with(".svg")) {
    if (const auto sniffed = sniff(body); sniffed && *sniffed != "text/plain") return *sniffed;
  }
  const auto dot = path.rfind('.');
  // With no dot the whole path is compared, so "about" matches nothing and falls back.
  const auto ending = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& known : ENDINGS) {
    if (known.ending == ending) return known.type;
  }
  return "text/html";
}

}  // namespace tarnwick::assets
