#pragma once

#include <webkit2/webkit2.h>

#include "config/asset_responder.h"

namespace tarnwick::shell::gtk {

// Serves the app's own scheme in `context` from `responder`, as a secure origin that may answer
// cross-origin requests. `responder` must outlive the context's use of it.
void register_app_scheme(WebKitWebContext* context, const config::AssetResponder& responder);

}  // namespace tarnwick::shell::gtk
