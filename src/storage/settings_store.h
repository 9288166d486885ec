#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
class Store;
}  // namespace tarnwick::shell

// The keys that live beside "appSettings" in the shared "settings.json" store. Each call obtains
// the store afresh and keeps no handle. Any thread.
namespace tarnwick::storage::settings_store {

// The store, or the store facility's own error text.
std::expected<std::shared_ptr<shell::Store>, std::string> open(shell::App& app);

// The value of `key`; none when missing or when the store cannot be opened.
std::optional<nlohmann::json> value(shell::App& app, std::string_view key);

// The value of `key` when it is a JSON string; any other type reads as none.
std::optional<std::string> text(shell::App& app, std::string_view key);

}  // namespace tarnwick::storage::settings_store
