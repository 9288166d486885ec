#include "platform/app_bundle.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/program_version.h"
#include "platform/quoted_output.h"

namespace tarnwick::platform {

namespace {

// The marker is one short line; anything longer is not ours.
constexpr std::size_t MARKER_LIMIT = 256;

std::string trimmed(std::string text) {
  const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  while (!text.empty() && space(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && space(text[start])) ++start;
  return text.substr(start);
}

}  // namespace

std::expected<void, std::string> check_bundle(const std::filesystem::path& folder) {
  std::error_code error;
  const auto marker = folder / BUNDLE_MARKER;
  const auto status = std::filesystem::symlink_status(marker, error);
  if (folder.empty() || error || !std::filesystem::is_regular_file(status)) {
    return std::unexpected(std::string(NOT_IN_A_BUNDLE));
  }
  std::ifstream in(marker, std::ios::binary);
  std::string text(MARKER_LIMIT, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::unexpected(std::string(NOT_IN_A_BUNDLE));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (trimmed(std::move(text)) != BUNDLE_IDENTIFIER) {
    return std::unexpected(std::string(NOT_IN_A_BUNDLE));
  }
  return {};
}

std::expected<void, std::string> check_runnable_bundle(const std::filesystem::path& folder,
                                                       const ExpectedBuild& expected) {
  if (!check_bundle(folder)) {
    return std::unexpected(std::string("the package does not hold a TarnWick application folder"));
  }
  const auto program = bundle_program(folder);
  std::error_code error;
  const auto bin = std::filesystem::symlink_status(program.parent_path(), error);
  const auto file = std::filesystem::symlink_status(program, error);
  if (!std::filesystem::is_directory(bin) || !std::filesystem::is_regular_file(file) ||
      (file.permissions() & std::filesystem::perms::owner_exec) == std::filesystem::perms::none) {
    return std::unexpected(
        fmt::format("the package's {} is not a program that can run", BUNDLE_PROGRAM));
  }
  // Both questions in one run: each start of the new program costs seconds on a busy machine.
  constexpr std::array<std::string_view, 2> QUESTIONS = {"--version", "--release-channel"};
  const auto output = program_output(program, QUESTIONS, PROGRAM_ANSWER_LIMIT);
  if (!output || output->empty()) {
    return std::unexpected(fmt::format("the package's {} does not answer --version: {}",
                                       BUNDLE_PROGRAM, output ? PRINTED_NOTHING : output.error()));
  }
  // Exactly the two lines a build prints, nothing around them: any other answer leaves it open
  // which build this is.
  std::string_view answer = *output;
  if (answer.ends_with('\n')) answer.remove_suffix(1);
  const auto version_end = answer.find('\n');
  const auto version = answer.substr(0, version_end);
  if (version != fmt::format("{} {}", PROGRAM_NAME, expected.version)) {
    return std::unexpected(fmt::format("the package's {} is version `{}`, not the update's {}",
                                       BUNDLE_PROGRAM, quoted_output(version), expected.version));
  }
  const auto rest =
      version_end == std::string_view::npos ? std::string_view() : answer.substr(version_end + 1);
  const auto channel = rest.substr(0, rest.find('\n'));
  if (channel.empty()) {
    return std::unexpected(fmt::format("the package's {} does not answer --release-channel: {}",
                                       BUNDLE_PROGRAM, PRINTED_NOTHING));
  }
  if (channel.size() < rest.size()) {
    return std::unexpected(
        fmt::format("the package's {} answers more than its version and release channel: `{}`",
                    BUNDLE_PROGRAM, quoted_output(rest)));
  }
  if (channel != expected.channel) {
    return std::unexpected(
        fmt::format("the package's {} follows the release channel `{}`, not the update's {}",
                    BUNDLE_PROGRAM, quoted_output(channel), expected.channel));
  }
  return {};
}

std::filesystem::path running_bundle() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.parent_path().filename() != "bin") return {};
  return executable.parent_path().parent_path();
}

std::filesystem::path bundle_program(const std::filesystem::path& bundle) {
  return bundle / BUNDLE_PROGRAM;
}

}  // namespace tarnwick::platform
