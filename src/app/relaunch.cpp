#include "app/relaunch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/url_scheme.h"

namespace tarnwick {

int relaunch(int argc, char** argv) {
  const std::string link_prefix = std::string(config::URL_SCHEME) + ":";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i == 0 || !std::string_view(argv[i]).starts_with(link_prefix)) args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  std::fflush(nullptr);
  ::execv("/proc/self/exe", args.data());
  std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace tarnwick
