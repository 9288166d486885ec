#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The release notes: the compiled changelog parsed into releases, and the releases the user has
// not seen yet. Nothing is cached; every call parses the whole text again. Any thread.
namespace tarnwick::services::whats_new {

enum class ReleaseMediaKind { Video, Image };

struct ReleaseMedia {
  ReleaseMediaKind kind = ReleaseMediaKind::Image;
  std::string url;  // as written, query and fragment included
  std::string title;
  std::string description;
  friend bool operator==(const ReleaseMedia&, const ReleaseMedia&) = default;
};

struct ReleaseNoteItem {
  std::optional<std::string> icon;  // none: the section's own icon
  std::string title;                // never blank
  std::string description;
  friend bool operator==(const ReleaseNoteItem&, const ReleaseNoteItem&) = default;
};

struct ReleaseNotesSection {
  std::string title;
  std::vector<ReleaseNoteItem> items;
  friend bool operator==(const ReleaseNotesSection&, const ReleaseNotesSection&) = default;
};

struct ReleaseNotes {
  std::string version;  // without the heading's "v"
  std::string date;     // "YYYY-MM-DD", or empty
  std::string summary;
  std::vector<ReleaseMedia> media;
  std::vector<ReleaseNotesSection> sections;
  friend bool operator==(const ReleaseNotes&, const ReleaseNotes&) = default;
};

nlohmann::ordered_json to_json(const ReleaseNotes& notes);
nlohmann::ordered_json to_json(const std::vector<ReleaseNotes>& releases);

// Every release of a changelog in Markdown, in the order of the text (newest first). Lines that
// do not fit its grammar are skipped; nothing fails.
std::vector<ReleaseNotes> parse_changelog(std::string_view text);

// The releases from `current` (included) down to `since` (excluded), newest first; `current`
// alone when `since` is none or unknown; empty when `current` is unknown or `since` is newer.
// Unless `current` is itself a development or beta build, their releases are left out.
std::vector<ReleaseNotes> select_releases(const std::vector<ReleaseNotes>& releases,
                                          const std::optional<std::string>& since,
                                          std::string_view current);

// `select_releases` over the compiled changelog.
std::vector<ReleaseNotes> parse_release_notes(const std::optional<std::string>& since,
                                              std::string_view current);

}  // namespace tarnwick::services::whats_new
