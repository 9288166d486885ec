#pragma once

#include "shell/page_assets.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::headless {

// The control verb "asset.fetch" {"url": "tarnwick://localhost/..."} → {"status", "headers":
// {name: value}, "body_base64"}: the answer the pages' origin gives that request, from `answer`.
void register_asset_controls(App& app, AssetAnswer answer);

}  // namespace tarnwick::shell::headless
