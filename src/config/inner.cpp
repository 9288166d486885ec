#include "config/inner.h"

namespace tarnwick::config {

shell::AppConfig inner() {
  shell::AppConfig config;
  config.identifier = IDENTIFIER;
  config.product_name = PRODUCT_NAME;
  config.version = TARNWICK_VERSION;
  config.windows = {
      {"main", "TarnWick", "index.html", 1040, 720, false},
      {"bubble", "TarnWick Bubble", "index.html?window=bubble", 660, 104, false},
      {"notch", "TarnWick Notch", "index.html?window=notch", 220, 120, false},
      {"review", "TarnWick Review", "index.html?window=review", 480, 220, false},
  };
  config.deep_link_schemes = {"tarnwick"};
  return config;
}

}  // namespace tarnwick::config
