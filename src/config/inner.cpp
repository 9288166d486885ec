/*
 * Assembles the application context field by field from the program's constants and from the
 * builders in the other config files. The version string is parsed into package information, and a
 * version that does not parse throws std::logic_error. build_settings throws the same way on a
 * malformed development address.
 */
#include "config/inner.h"

#include <memory>
#include <stdexcept>

#include "config/bundle.h"
#include "config/default_window_icon.h"
#include "config/page_permissions.h"
#include "config/updates.h"
#include "config/url_scheme.h"
#include "config/version.h"
#include "config/windows.h"

namespace tarnwick::config {

namespace {

shell::PackageInfo package_info() {
  auto version = shell::parse_semver(config::version());
  if (!version) throw std::logic_error(version.error());
  return shell::PackageInfo{
      .name = std::string(PRODUCT_NAME),
      .version = std::move(*version),
      .authors = std::string(AUTHORS),
      .description = std::string(DESCRIPTION),
      .package_name = std::string(PACKAGE_NAME),
  };
}

}  // namespace

shell::AppConfig inner() {
  shell::AppConfig config;
  config.identifier = IDENTIFIER;
  config.product_name = PRODUCT_NAME;
  config.version = config::version();
  config.windows = declared_windows();
  config.build = build_settings();
  config.bundle_icons.assign(BUNDLE_ICONS.begin(), BUNDLE_ICONS.end());
  config.deep_link_schemes = {std::string(URL_SCHEME)};
  config.updater = updater_settings();
  config.package = package_info();
  config.default_window_icon = default_window_icon();
  // The grants are built once into a shared const command authority, which every copy of the
  // context points at.
  config.authority = std::make_shared<const shell::CommandAuthority>(page_permissions());
  return config;
}

}  // namespace tarnwick::config
