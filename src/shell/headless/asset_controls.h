#pragma once

#include "config/asset_responder.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::headless {

// The control verb "asset.fetch" {"url": "tarnwick://localhost/..."} → {"status", "headers":
// {name: value}, "body_base64"}: the answer the pages' origin gives that request, from `responder`.
void register_asset_controls(App& app, config::AssetResponder responder);

}  // namespace tarnwick::shell::headless
