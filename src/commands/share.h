#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::share {

// Saves the Stats page's share card in the user's Downloads folder: `png_base64` (strict standard
// base64 of a whole PNG no larger than a share card, written as decoded) becomes the file
// `file_name` there. The card goes to a new file (readable by the user only) that is renamed over
// the name, so whatever had that name (a file, a link to another file, a second name of another
// file) is replaced, never written through, and a failed save leaves it as it was. A name that
// does not end in ".png", starts with a dot, holds "/", a backslash or "..", a control character
// (C0, DEL or C1), a format character (Cf, such as U+202E), a line or paragraph separator, or is
// not UTF-8 is refused with "invalid file name" before anything is decoded; data that is not
// such a PNG with "invalid image data: " and the reason, before anything is written. Gives the
// full path. A refused name or image is an Invalid error, a failure of the file system an Io one.
// Blocks on the file system.
error::AppResult<std::string> save_share_image(std::string_view file_name,
                                               std::string_view png_base64);

// `save_share_image` {fileName, pngBase64}.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::share
