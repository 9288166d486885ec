/*
 * Opens a privacy pane by running the first settings program that fits the current desktop and is
 * found on the search path. A fixed table pairs each pane with programs and the desktops they
 * serve. open gathers this desktop's entries, then those serving any desktop, looks each up in the
 * search path and launches the first one found, waiting as long as the construction allowed.
 */
#include "platform/privacy_settings_desktop.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii_case.h"

namespace tarnwick::platform {

namespace {

// A settings program and the desktops it belongs to; none: it serves any desktop.
struct SettingsProgram {
  PrivacyPane pane;
  std::vector<std::string_view> desktops;
  std::vector<std::string_view> argv;
};

// Built once on first use, which C++ makes thread-safe; the 12 must match the entries, since an
// entry left out would hold an empty argv that open reads with front().
const std::array<SettingsProgram, 12>& settings_programs() {
  static const std::array<SettingsProgram, 12> PROGRAMS = {{
      {PrivacyPane::Microphone, {"GNOME", "Unity", "Budgie"}, {"gnome-control-center", "sound"}},
      {PrivacyPane::Microphone, {"KDE"}, {"systemsettings", "kcm_pulseaudio"}},
      {PrivacyPane::Microphone, {"X-Cinnamon"}, {"cinnamon-settings", "sound"}},
      {PrivacyPane::Microphone, {"MATE"}, {"mate-volume-control", "--page=input"}},
      // Its fourth tab lists the input devices.
      {PrivacyPane::Microphone, {}, {"pavucontrol", "--tab=4"}},
      {PrivacyPane::Accessibility,
       {"GNOME", "Unity", "Budgie"},
       {"gnome-control-center", "keyboard"}},
      {PrivacyPane::Accessibility, {"KDE"}, {"systemsettings", "kcm_keyboard"}},
      {PrivacyPane::Accessibility, {"X-Cinnamon"}, {"cinnamon-settings", "keyboard"}},
      {PrivacyPane::Accessibility, {"MATE"}, {"mate-keyboard-properties"}},
      {PrivacyPane::Accessibility, {"XFCE"}, {"xfce4-keyboard-settings"}},
      {PrivacyPane::Accessibility, {"LXQt"}, {"lxqt-config-input"}},
      {PrivacyPane::Accessibility, {"LXDE"}, {"lxinput"}},
  }};
  return PROGRAMS;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (const auto part : std::views::split(text, separator)) {
    // Empty parts are dropped, so "ubuntu::GNOME" gives {"ubuntu", "GNOME"} and an empty text
    // gives no parts at all.
    if (!part.empty()) parts.emplace_back(part.begin(), part.end());
  }
  return parts;
}

// The program's file in the first folder of `search_path` that holds an executable of that name.
std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  std::string_view search_path) {
  for (const auto folder : split(search_path, ':')) {
    const auto candidate = std::filesystem::path(folder) / name;
    // Folders are tried in the order given, so an executable in an earlier folder wins.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string none_message(PrivacyPane pane) {
  return pane == PrivacyPane::Microphone ? "This desktop has no microphone settings to open"
                                         : "This desktop has no input settings to open";
}

}  // namespace

DesktopPrivacySettings::DesktopPrivacySettings(std::string current_desktop, std::string search_path,
                                               std::chrono::milliseconds answer_time)
    : current_desktop_(std::move(current_desktop)),
      search_path_(std::move(search_path)),
      answer_time_(answer_time) {}

std::expected<void, std::string> DesktopPrivacySettings::open(PrivacyPane pane) {
  const auto desktops = split(current_desktop_, ':');
  // A program belongs here when any of its desktops matches any listed desktop through
  // equal_ignoring_ascii_case.
  const auto belongs_here = [&](const SettingsProgram& program) {
    return std::ranges::any_of(program.desktops, [&](std::string_view desktop) {
      return std::ranges::any_of(desktops, [&](std::string_view current) {
        return equal_ignoring_ascii_case(desktop, current);
      });
    });
  };
  std::vector<const SettingsProgram*> candidates;
  for (const auto& program : settings_programs()) {
    if (program.pane == pane && belongs_here(program)) candidates.push_back(&program);
  }
  // Programs with no desktops go after the desktop's own, so for "ubuntu:GNOME" and Microphone the
  // order is gnome-control-center sound, then pavucontrol --tab=4.
  for (const auto& program : settings_programs()) {
    if (program.pane == pane && program.desktops.empty()) candidates.push_back(&program);
  }
  for (const auto* program : candidates) {
    const auto file = find_program(program->argv.front(), search_path_);
    // A program not on the search path is skipped for the next candidate.
    if (!file) continue;
    // The found path replaces the bare name, so {"pavucontrol", "--tab=4"} runs as the full path
    // of pavucontrol followed by "--tab=4".
    std::vector<std::string> argv{file->string()};
    argv.insert(argv.end(), program->argv.begin() + 1, program->argv.end());
    // The first program found decides: a failed launch is returned without trying later
    // candidates.
    if (auto launched = launch_handler(argv, answer_time_); !launched) {
      return std::unexpected(std::move(launched.error().message));
    }
    return {};
  }
  return std::unexpected(none_message(pane));
}

}  // namespace tarnwick::platform
