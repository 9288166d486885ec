#pragma once

#include <webkit2/webkit2.h>

#include "shell/page_assets.h"

namespace tarnwick::shell::gtk {

// Serves the pages' scheme in `context` from `answer`, as a secure origin that may answer
// cross-origin requests. `answer` must outlive the context's use of it.
void register_app_scheme(WebKitWebContext* context, const AssetAnswer& answer);

}  // namespace tarnwick::shell::gtk
