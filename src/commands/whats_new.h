#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

// The release-notes window's commands: `get_release_notes`, `open_whats_new_window` (opens even
// when nothing is new) and `dismiss_whats_new`.
namespace tarnwick::commands::whats_new {

void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::whats_new
