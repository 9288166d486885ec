#include "bindings/builder.h"

#include "commands/app.h"
#include "commands/audio.h"

namespace tarnwick::bindings {

std::shared_ptr<const Dispatcher> builder() {
  CommandTable table;
  commands::app::register_commands(table);
  commands::audio::register_commands(table);
  return std::make_shared<const Dispatcher>(table.take());
}

}  // namespace tarnwick::bindings
