#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/page_origin.h"

namespace tarnwick::shell {

// The answer channel of one page call. The first answer wins; later ones are ignored. Copies
// share the one channel. Thread-safe.
class Responder {
 public:
  // Results keep their members' order (records list their keys as they declare them).
  using Sink = std::function<void(std::expected<nlohmann::ordered_json, std::string>)>;

  Responder() = default;
  explicit Responder(Sink sink);

  void resolve(nlohmann::ordered_json value) const;
  void reject(std::string message) const;
  bool answered() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

using RawBytes = std::vector<uint8_t>;

// One call of a named command by a page.
struct Invocation {
  std::string command;
  std::variant<nlohmann::json, RawBytes> body = nlohmann::json::object();
  std::string window = "main";
  Responder responder;
  // The JSON text that `body` was parsed from, when the page sent text: readers that must see the
  // members' order and a member given twice read this instead of the tree.
  std::optional<std::string> body_text = std::nullopt;
  // The calling web view; empty means the one web view of `window`.
  std::string webview = {};
  PageOrigin origin = {};
  // The key the shell handed its pages at launch; a call without it is dropped unanswered.
  std::string key = {};
};

}  // namespace tarnwick::shell
