#include <optional>
#include <string>
#include <string_view>

#include "services/whats_new/release_notes.h"
#include "text/unicode.h"

namespace tarnwick::services::whats_new {

namespace {

using text::unicode::trim;

constexpr std::string_view RELEASE_HEADING = "## v";
constexpr std::string_view SECTION_HEADING = "### ";
constexpr std::string_view ITEM = "- ";
constexpr std::string_view MEDIA_ITEM = "- ![";
constexpr std::string_view RULE = "---";

struct Field {
  enum class Name { Icon, Title, Desc };
  Name name;
  std::string_view value;
};

enum class Target { None, Title, Description };

// "icon:", "title:" or "desc:" (exactly so), and the trimmed text after the colon.
std::optional<Field> parse_field(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto name = trim(text.substr(0, colon));
  const auto value = trim(text.substr(colon + 1));
  if (name == "icon") return Field{Field::Name::Icon, value};
  if (name == "title") return Field{Field::Name::Title, value};
  if (name == "desc") return Field{Field::Name::Desc, value};
  return std::nullopt;
}

// A wrapped line of the text before it.
bool is_continuation(std::string_view line) {
  return !line.empty() && line != RULE && !line.starts_with(ITEM) && !line.starts_with("#") &&
         !parse_field(line);
}

void append_text(std::string& target, std::string_view line) {
  if (!target.empty()) target += ' ';
  target += trim(line);
}

bool is_heading(std::string_view line, std::string_view prefix) {
  return line.size() > 3 && line.starts_with(prefix);
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The kind named by the address's ending, query and fragment aside; none for other files.
std::optional<ReleaseMediaKind> media_kind(std::string_view url) {
  const auto path = ascii_lower(url.substr(0, url.find_first_of("?#")));
  const auto ends = [&path](std::initializer_list<std::string_view> endings) {
    for (const auto ending : endings) {
      if (path.ends_with(ending)) return true;
    }
    return false;
  };
  if (ends({".mp4", ".webm"})) return ReleaseMediaKind::Video;
  if (ends({".png", ".jpg", ".jpeg", ".gif", ".webp"})) return ReleaseMediaKind::Image;
  return std::nullopt;
}

// "- ![title](address)"; none when the line is not whole or names no picture or video.
std::optional<ReleaseMedia> parse_media(std::string_view line) {
  const auto open = line.find("](", MEDIA_ITEM.size());
  if (open == std::string_view::npos) return std::nullopt;
  const auto address_start = open + 2;
  if (address_start >= line.size() || !line.ends_with(')')) return std::nullopt;
  const auto url = line.substr(address_start, line.size() - 1 - address_start);
  const auto kind = media_kind(url);
  if (!kind) return std::nullopt;
  return ReleaseMedia{
      .kind = *kind,
      .url = std::string(url),
      .title = std::string(line.substr(MEDIA_ITEM.size(), open - MEDIA_ITEM.size())),
      .description = {}};
}

class ChangelogParser {
 public:
  void line(std::string_view line) {
    if (is_heading(line, RELEASE_HEADING)) return start_release(line);
    if (!release_) return;
    if (is_heading(line, SECTION_HEADING)) return start_section(line);
    if (in_media_) return media_line(line);
    if (!section_) return summary_line(line);
    section_line(line);
  }

  std::vector<ReleaseNotes> finish() {
    close_release();
    return std::move(releases_);
  }

 private:
  void start_release(std::string_view line) {
    close_release();
    const auto heading = trim(line.substr(RELEASE_HEADING.size()));
    ReleaseNotes release;
    if (const auto dash = heading.find(" - "); dash != std::string_view::npos) {
      release.version = trim(heading.substr(0, dash));
      release.date = trim(heading.substr(dash + 3));
    } else {
      release.version = heading;
    }
    release_ = std::move(release);
    in_media_ = false;
    target_ = Target::None;
  }

  void start_section(std::string_view line) {
    close_section();
    const auto title = trim(line.substr(SECTION_HEADING.size()));
    in_media_ = title == "Media";
    // Housekeeping sections are not for users; their lines are dropped.
    if (!in_media_ && title != "Chores" && title != "Changelog") {
      section_ = ReleaseNotesSection{.title = std::string(title), .items = {}};
    }
    target_ = Target::None;
  }

  void media_line(std::string_view line) {
    auto& media = release_->media;
    if (is_heading(line, MEDIA_ITEM)) {
      if (auto parsed = parse_media(line)) media.push_back(std::move(*parsed));
      return;
    }
    if (const auto field = parse_field(line)) {
      if (field->name == Field::Name::Desc && !media.empty()) {
        media.back().description = field->value;
      }
    } else if (is_continuation(line) && !media.empty()) {
      append_text(media.back().description, line);
    }
  }

  void summary_line(std::string_view line) {
    if (!release_->summary.empty() || line.empty() || line == RULE || line.starts_with(ITEM) ||
        line.starts_with("**Full Changelog**")) {
      return;
    }
    release_->summary = line;
  }

  void section_line(std::string_view line) {
    if (line.starts_with(ITEM)) {
      flush_item();
      const auto rest = line.substr(ITEM.size());
      item_ = ReleaseNoteItem{};
      if (const auto field = parse_field(rest)) {
        apply_field(*field);
      } else {
        item_->title = rest;
        target_ = Target::Title;
      }
      return;
    }
    if (!item_) return;
    if (const auto field = parse_field(line)) {
      apply_field(*field);
    } else if (is_continuation(line)) {
      if (target_ == Target::Title) append_text(item_->title, line);
      if (target_ == Target::Description) append_text(item_->description, line);
    } else {
      flush_item();
      target_ = Target::None;
    }
  }

  void apply_field(const Field& field) {
    switch (field.name) {
      case Field::Name::Title:
        item_->title = field.value;
        target_ = Target::Title;
        break;
      case Field::Name::Desc:
        item_->description = field.value;
        target_ = Target::Description;
        break;
      case Field::Name::Icon:
        item_->icon = std::string(field.value);
        break;
    }
  }

  void flush_item() {
    auto item = std::exchange(item_, std::nullopt);
    if (item && section_ && !trim(item->title).empty()) section_->items.push_back(std::move(*item));
  }

  void close_section() {
    flush_item();
    if (section_ && release_) release_->sections.push_back(std::move(*section_));
    section_.reset();
  }

  void close_release() {
    close_section();
    if (release_) releases_.push_back(std::move(*release_));
    release_.reset();
  }

  std::vector<ReleaseNotes> releases_;
  std::optional<ReleaseNotes> release_;
  std::optional<ReleaseNotesSection> section_;
  std::optional<ReleaseNoteItem> item_;
  bool in_media_ = false;  // the lines belong to a "Media" section
  Target target_ = Target::None;
};

}  // namespace

std::vector<ReleaseNotes> parse_changelog(std::string_view text) {
  ChangelogParser parser;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    parser.line(trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return parser.finish();
}

}  // namespace tarnwick::services::whats_new
