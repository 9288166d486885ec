/*
 * Holds one JSON object per file. Store::open loads it once, get, set and erase read and change it
 * in memory under a mutex, and save writes the whole object. StoreRegistry::get opens each file
 * name once under its base folder and hands out the same Store afterwards. text gives a key's text
 * from the file until that key is set or erased.
 */
#include "shell/store.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "base/damaged_file.h"
#include "base/file_write.h"
#include "base/json_input.h"
#include "base/json_member_text.h"
#include "base/log.h"

namespace tarnwick::shell {

namespace {
constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::store";
}

std::expected<std::shared_ptr<Store>, std::string> Store::open(std::filesystem::path path) {
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, opens as an empty store, and nothing
  // is written until save.
  if (!std::filesystem::exists(path, error)) {
    return std::shared_ptr<Store>(new Store(std::move(path), nlohmann::json::object(), {}));
  }
  std::ifstream in(path, std::ios::binary);
  // A directory at the path, for instance, fails here instead of opening empty.
  if (!in || !std::filesystem::is_regular_file(path, error))
    return std::unexpected("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  auto file_text = std::move(text).str();
  auto parsed = json_input::parse(file_text);
  nlohmann::json values;
  if (parsed && parsed->is_object()) values = std::move(*parsed);
  if (!values.is_object()) {
    // A damaged file must not lock the user out of every later save: it opens empty and the next
    // save rewrites it. Its bytes are kept beside it so that nothing is lost for good.
    damaged_file::keep_copy(
        path, LOG_TARGET,
        fmt::format("{} is not a JSON object ({}); starting empty", path.string(),
                    parsed ? "another JSON value" : parsed.error().message));
    values = nlohmann::json::object();
    // Cleared so that text never takes a member's text from the damaged bytes.
    file_text.clear();
  }
  return std::shared_ptr<Store>(
      new Store(std::move(path), std::move(values), std::move(file_text)));
}

std::optional<nlohmann::json> Store::get(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

std::optional<std::string> Store::text(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // Keys that were set or erased since opening are dumped from memory; the others take their text
  // from the file as it was read.
  if (!changed_.contains(key)) {
    if (const auto written = json_input::member_text(file_text_, key)) return std::string(*written);
  }
  // The dump is compact, and invalid UTF-8 inside strings is replaced instead of throwing.
  return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Store::set(std::string_view key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  values_[std::string(key)] = std::move(value);
  changed_.emplace(key);
}

bool Store::erase(std::string_view key) {
  std::lock_guard lock(mutex_);
  changed_.emplace(key);
  return values_.erase(std::string(key)) > 0;
}

std::expected<void, std::string> Store::save() const {
  // The text is taken within the file's turn: of two saves, the later one writes the later values.
  auto saved = file_write::replace_file_with(path_, [this] {
    std::lock_guard lock(mutex_);
    return values_.dump(2);
  });
  if (!saved) return std::unexpected("cannot write " + path_.string() + ": " + saved.error());
  return {};
}

std::expected<std::shared_ptr<Store>, std::string> StoreRegistry::get(std::string_view file_name) {
  std::lock_guard lock(mutex_);
  // The lock also covers opening, so two callers asking for one name at once share one Store and
  // the file is read only once.
  if (const auto it = stores_.find(file_name); it != stores_.end()) return it->second;
  auto base = base_dir_();
  if (!base) return std::unexpected(base.error());
  auto store = Store::open(*base / file_name);
  // A failed open is not remembered, so the next get tries the file again.
  if (!store) return store;
  stores_.emplace(std::string(file_name), *store);
  return store;
}

}  // namespace tarnwick::shell
