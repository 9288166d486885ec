#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/command_authority.h"

namespace tarnwick::shell {

// Whether a page may have `url` opened (by `application` when it names one), tested against the
// opener's scope: each value is {"url": glob} with an optional "app". A denial wins; without a
// scope nothing is admitted. Fails with "Not allowed to open url {}{}".
std::expected<void, std::string> check_open_url(const Scope* scope, std::string_view url,
                                                std::optional<std::string_view> application);

}  // namespace tarnwick::shell
