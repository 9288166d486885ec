#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/command_authority.h"

namespace tarnwick::shell {

// Whether a page may have `url` opened (by `application` when it names one), tested against the
// opener's scope: each value is {"url": glob} with an optional "app". A denial wins; without a
// scope nothing is admitted. Fails with "Not allowed to open url {}{}", or, for a link that is not
// one plain line of UTF-8 (a control, format or line-separating character in it), with "Not
// allowed to open a link holding control characters".
std::expected<void, std::string> check_open_url(const Scope* scope, std::string_view url,
                                                std::optional<std::string_view> application);

// The folder a scope value {"path": folder} names: a folder variable such as "$DOWNLOAD", resolved
// when a call is checked; none when the variable is unknown or cannot be resolved now.
using ScopeFolders = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// The folder to show when a page asks to reveal the item at `path`: only a local absolute path
// whose folder, with links and ".." resolved, lies inside one of the scope's folders (values
// {"path": folder}; a denial wins) is admitted, and the answer is that folder as an absolute path,
// so that the opener never takes it for an address or an option. Addresses of any scheme
// ("file://", "smb://", "javascript:", the app's own), relative paths, paths starting with "//"
// and paths holding control characters are refused with "Not allowed to reveal path {}". Blocks on
// the file system (links are resolved).
std::expected<std::filesystem::path, std::string> check_reveal_path(const Scope* scope,
                                                                    std::string_view path,
                                                                    const ScopeFolders& folders);

}  // namespace tarnwick::shell
