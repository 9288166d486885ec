#include "shell/gtk/desktop_tray.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/tray.h"

namespace tarnwick::shell::gtk {
namespace {

constexpr const char* ITEM = "desktop-tray-test-item";

// Where no status notifier host is on the bus (as here), the indicator falls back to a status
// icon and looks for the item's picture folder among GTK's icon folders, a search that strays past
// the end of their list when the folder is not in it. So the picture is found by name at once.
TEST(DesktopTray, TheItemsPictureIsAmongGtksIconsFromTheStart) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display: run under xvfb-run";
  TrayRegistry trays;
  const auto icon = trays.create(ITEM, "TarnWick", [](const TrayEvent&) {});
  ASSERT_TRUE(icon);
  ASSERT_TRUE((*icon)->set_icon(TrayImage{2, 2, std::vector<uint8_t>(16, 0xff)}, false));
  const DesktopTray tray(trays);
  const GObjectPtr<GtkIconInfo> found(gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), ITEM,
                                                                 16, GTK_ICON_LOOKUP_FORCE_SIZE));
  EXPECT_NE(found, nullptr);
}

}  // namespace
}  // namespace tarnwick::shell::gtk
