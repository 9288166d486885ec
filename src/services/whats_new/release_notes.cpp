#include "services/whats_new/release_notes.h"

#include <algorithm>

#include "services/whats_new/changelog_text.h"

namespace tarnwick::services::whats_new {

namespace {

bool is_prerelease(std::string_view version) {
  return version.find("-dev") != std::string_view::npos ||
         version.find("-beta") != std::string_view::npos;
}

nlohmann::ordered_json to_json(const ReleaseMedia& media) {
  return {
      {"kind", media.kind == ReleaseMediaKind::Video ? "video" : "image"},
      {"url", media.url},
      {"title", media.title},
      {"description", media.description},
  };
}

nlohmann::ordered_json to_json(const ReleaseNoteItem& item) {
  return {
      {"icon", item.icon ? nlohmann::ordered_json(*item.icon) : nlohmann::ordered_json(nullptr)},
      {"title", item.title},
      {"description", item.description},
  };
}

nlohmann::ordered_json to_json(const ReleaseNotesSection& section) {
  auto items = nlohmann::ordered_json::array();
  for (const auto& item : section.items) items.push_back(to_json(item));
  return {{"title", section.title}, {"items", std::move(items)}};
}

}  // namespace

nlohmann::ordered_json to_json(const ReleaseNotes& notes) {
  auto media = nlohmann::ordered_json::array();
  for (const auto& picture : notes.media) media.push_back(to_json(picture));
  auto sections = nlohmann::ordered_json::array();
  for (const auto& section : notes.sections) sections.push_back(to_json(section));
  return {
      {"version", notes.version},        {"date", notes.date},
      {"summary", notes.summary},        {"media", std::move(media)},
      {"sections", std::move(sections)},
  };
}

nlohmann::ordered_json to_json(const std::vector<ReleaseNotes>& releases) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& release : releases) list.push_back(to_json(release));
  return list;
}

std::vector<ReleaseNotes> select_releases(const std::vector<ReleaseNotes>& releases,
                                          const std::optional<std::string>& since,
                                          std::string_view current) {
  const auto named = [&](std::string_view version) {
    return std::ranges::find(releases, version, &ReleaseNotes::version);
  };
  const auto first = named(current);
  if (first == releases.end()) return {};
  auto last = std::next(first);
  if (since) {
    if (const auto seen = named(*since); seen != releases.end()) {
      if (seen < first) return {};
      last = seen;
    }
  }
  std::vector<ReleaseNotes> range(first, last);
  if (!is_prerelease(current)) {
    std::erase_if(range, [](const ReleaseNotes& notes) { return is_prerelease(notes.version); });
  }
  return range;
}

std::vector<ReleaseNotes> parse_release_notes(const std::optional<std::string>& since,
                                              std::string_view current) {
  return select_releases(parse_changelog(changelog_text()), since, current);
}

}  // namespace tarnwick::services::whats_new
