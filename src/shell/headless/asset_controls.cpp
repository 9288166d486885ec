/*
 * Registers the "asset.fetch" control, which passes the argument's URL to the given AssetAnswer
 * and returns its status, its headers and its body in standard base64 as JSON.
 */
#include "shell/headless/asset_controls.h"

#include <nlohmann/json.hpp>
#include <span>

#include "crypto/base64.h"
#include "shell/app.h"

namespace tarnwick::shell::headless {

namespace {

using nlohmann::json;

std::expected<json, std::string> fetch(const AssetAnswer& answer, const json& args) {
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) {
    return std::unexpected(std::string("asset.fetch needs \"url\" as text"));
  }
  const auto response = answer(url->get<std::string>());
  json headers = json::object();
  // Headers become an object keyed by name, so a repeated name keeps its last value.
  for (const auto& [name, value] : response.headers) headers[name] = value;
  // The body is base64-encoded so that binary bytes survive inside the JSON.
  const auto body = std::as_bytes(std::span(response.body));
  return json{
      {"status", response.status},
      {"headers", std::move(headers)},
      {"body_base64", crypto::base64::encode_standard(std::span(
                          reinterpret_cast<const unsigned char*>(body.data()), body.size()))}};
}

}  // namespace

void register_asset_controls(App& app, AssetAnswer answer) {
  app.register_control("asset.fetch", [answer = std::move(answer)](const json& args) {
    return fetch(answer, args);
  });
}

}  // namespace tarnwick::shell::headless
