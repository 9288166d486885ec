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
// base64 of a PNG no larger than a share card, written as decoded) becomes the file `file_name`
// there, replacing a file of that name; a symbolic link of that name is refused, never written
// through. A name that does not end in ".png", starts with a dot, or holds "/", a backslash, ".."
// or a control character is refused with "invalid file name" before anything is decoded; data
// that is not such a PNG with "invalid image data: " and the reason, before anything is written.
// Gives the full path (invalid UTF-8 replaced). A refused name or image is an Invalid error, a
// failure of the file system an Io one. Blocks on the file system.
error::AppResult<std::string> save_share_image(std::string_view file_name,
                                               std::string_view png_base64);

// `save_share_image` {fileName, pngBase64}.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::share
