/*
 * Produces the printed platform expert device entry on Linux from the first line of a machine id
 * file. When that line is 32 hex digits, it appears as an upper-case dashed UUID property inside a
 * fixed header and braces. A file that cannot be opened gives an error message built from errno. A
 * malformed id still gives the entry, just without the UUID line.
 */
#include "platform/io_registry_machine_id.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace tarnwick::platform {

namespace {

constexpr std::size_t MACHINE_ID_DIGITS = 32;

// Anything but exactly 32 hex digits gives an empty string. For example
// "0123456789abcdef0123456789abcdef" becomes "01234567-89AB-CDEF-0123-456789ABCDEF", with a dash
// before indices 8, 12, 16 and 20.
std::string uuid_line(std::string_view machine_id) {
  const bool well_formed = machine_id.size() == MACHINE_ID_DIGITS &&
                           std::all_of(machine_id.begin(), machine_id.end(),
                                       [](unsigned char c) { return std::isxdigit(c) != 0; });
  if (!well_formed) return {};
  std::string uuid;
  for (std::size_t i = 0; i < machine_id.size(); ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) uuid.push_back('-');
    // The cast to unsigned char keeps toupper's argument in the range the C library accepts for
    // any byte.
    uuid.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(machine_id[i]))));
  }
  return "    \"IOPlatformUUID\" = \"" + uuid + "\"\n";
}

}  // namespace

std::expected<std::string, std::string> MachineIdIoRegistry::platform_expert_device() {
  std::ifstream file(machine_id_file_);
  if (!file) return std::unexpected(std::error_code(errno, std::generic_category()).message());
  std::string machine_id;
  // Only the first line is read, without its newline; an empty file leaves the id empty, which
  // uuid_line rejects.
  std::getline(file, machine_id);
  return "+-o Linux  <class IOPlatformExpertDevice, registered, matched, active, busy 0 (0 ms)>\n"
         "  {\n" +
         uuid_line(machine_id) + "  }\n";
}

}  // namespace tarnwick::platform
