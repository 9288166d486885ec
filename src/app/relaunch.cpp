/*
 * Restarts the process by exec'ing a program named by path, and chooses that path: the bundle's
 * program, or the running executable.
 */
#include "app/relaunch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "config/url_scheme.h"
#include "platform/app_bundle.h"

namespace tarnwick {

int relaunch(const std::filesystem::path& program, int argc, char** argv) {
  const std::string link_prefix = std::string(config::URL_SCHEME) + ":";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // argv[0] is always kept. Any later argument that begins with the app's scheme and ":" is
    // dropped.
    if (i == 0 || !std::string_view(argv[i]).starts_with(link_prefix)) args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  // Flushes every stdio stream first, because execv replaces the process image and anything still
  // buffered would be lost.
  std::fflush(nullptr);
  ::execv(program.c_str(), args.data());
  std::fprintf(stderr, "restart failed: %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

std::filesystem::path restart_program() {
  if (const auto bundle = platform::running_bundle(); platform::check_bundle(bundle)) {
    return platform::bundle_program(bundle);
  }
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // An unreadable link gives an empty path.
  return error ? std::filesystem::path() : executable;
}

}  // namespace tarnwick
