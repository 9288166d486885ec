#pragma once

#include <string>
#include <vector>

namespace tarnwick::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;
  double width = 800;
  double height = 600;
  bool visible = false;
};

// What the shell needs to build the application: identity, the windows declared at start and the
// facility settings.
struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::vector<WindowConfig> windows;
  std::vector<std::string> deep_link_schemes;
};

}  // namespace tarnwick::shell
