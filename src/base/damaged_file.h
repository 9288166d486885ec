#pragma once

#include <filesystem>
#include <string_view>

namespace tarnwick::damaged_file {

// Keeps the bytes of a damaged file that its reader is about to replace by defaults (and the next
// save will overwrite): copies it beside itself as "<name>.unreadable-<local %Y%m%d-%H%M%S>"
// ("-1", "-2", ... after the stamp when taken), never over an earlier copy, and logs `warning`
// under `log_target` followed by the copy's name. A file whose bytes an earlier copy already
// holds is neither copied nor reported again, so a reader that meets the same damage at every
// read leaves one copy and one warning. Never fails: a copy that cannot be made is reported in the
// warning instead. Thread-safe; blocks on the file system.
void keep_copy(const std::filesystem::path& path, std::string_view log_target,
               std::string_view warning);
// The same for `bytes`, what `path` held when its reader found it damaged: the file itself may
// have been saved over since (from what its reader made of it), and a copy of it then would no
// longer show the damage.
void keep_copy_of(const std::filesystem::path& path, std::string_view bytes,
                  std::string_view log_target, std::string_view warning);

}  // namespace tarnwick::damaged_file
