/*
 * Judges a link's target by replaying it against the tree as it stands, one name at a time. The
 * target's names sit on a stack, each name is appended to the path reached so far, and whenever
 * that path is itself a link, its own target's names are pushed in its place. check_links_inside
 * passes every link under the root through resolves_inside without following any of them.
 */
#include "platform/bundle_links.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace tarnwick::platform {

namespace {

std::vector<std::filesystem::path> parts_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) parts.push_back(part);
  return parts;
}

}  // namespace

bool resolves_inside(const std::filesystem::path& root, const std::filesystem::path& from,
                     std::string_view destination) {
  constexpr int MAX_LINKS = 40;
  if (destination.empty() || std::filesystem::path(destination).is_absolute()) return false;
  std::vector<std::filesystem::path> reached;
  for (const auto& part : from) {
    if (!part.empty() && part != ".") reached.push_back(part);
  }
  auto pending = parts_of(destination);
  // Reversed so that back() holds the target's first name and names come off in path order.
  std::reverse(pending.begin(), pending.end());
  int links = 0;
  while (!pending.empty()) {
    const auto part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    // From `app/lib`, `../../x` first pops to [app]; the second `..` then finds only the bundle
    // folder and refuses.
    if (part == "..") {
      // The bundle's own folder is the floor: what lies beside it is not the bundle.
      if (reached.size() <= 1) return false;
      reached.pop_back();
      continue;
    }
    reached.push_back(part);
    auto here = root;
    for (const auto& step : reached) here /= step;
    std::error_code error;
    // A missing name is not a link, so it stays in the path as if it were a folder.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(here, error))) continue;
    if (++links > MAX_LINKS) return false;
    const auto inner = std::filesystem::read_symlink(here, error);
    if (error || inner.empty() || inner.is_absolute()) return false;
    // The link's name gives way to its target, resolved from the link's folder; with `a -> .`, `a`
    // adds nothing.
    reached.pop_back();
    auto expansion = parts_of(inner);
    pending.insert(pending.end(), expansion.rbegin(), expansion.rend());
  }
  // A target made only of `.` names, read from an empty `from`, reaches nothing and counts as
  // outside.
  return !reached.empty();
}

std::expected<void, std::string> check_links_inside(const std::filesystem::path& root) {
  std::error_code error;
  // Links are listed, never followed: each is judged by where it leads, not entered.
  std::filesystem::recursive_directory_iterator walk(root, error);
  const std::filesystem::recursive_directory_iterator end;
  // The walk stops at the first read error, which is reported after the loop.
  for (; !error && walk != end; walk.increment(error)) {
    if (!walk->is_symlink(error)) continue;
    // Lexically: resolving the path would follow the very link being judged.
    const auto inner = walk->path().lexically_relative(root);
    const auto destination = std::filesystem::read_symlink(walk->path(), error);
    if (error || !resolves_inside(root, inner.parent_path(), destination.string())) {
      return std::unexpected(
          fmt::format("the package link `{}` leads outside its folder", inner.string()));
    }
  }
  if (error) return std::unexpected("cannot read the unpacked package: " + error.message());
  return {};
}

}  // namespace tarnwick::platform
