#include "app/command_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "bindings/command_names.h"

namespace tarnwick::bindings {
namespace {

// The page-side wrappers are made from the list of names, so a command registered under another
// name, or a name left without its command, would reach the pages as a broken call.
TEST(CommandRegistryTest, RegistersExactlyTheNamedCommands) {
  const auto dispatcher = builder();
  const auto names = dispatcher->names();
  const std::set<std::string_view> registered(names.begin(), names.end());
  const std::set<std::string_view> listed(command_names::ALL.begin(), command_names::ALL.end());
  EXPECT_EQ(registered, listed);
  EXPECT_EQ(names.size(), command_names::ALL.size());
}

}  // namespace
}  // namespace tarnwick::bindings
