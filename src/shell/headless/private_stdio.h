#pragma once

#include <functional>
#include <memory>

#include "shell/headless/headless_channel.h"

namespace tarnwick::shell::headless {

// The JSON-lines channel on the process's standard input and output, moved to descriptors of its
// own that no child process inherits. Standard output then goes to standard error and standard
// input reads nothing, so what a child (a web process, say) or a stray print writes can never
// break a line of the channel, nor can a child read the calls meant for the app. When the
// descriptors cannot be moved, the channel stays on standard input and output.
struct PrivateChannel {
  std::shared_ptr<HeadlessChannel> channel;
  // Points standard input and output back at the channel's ends, for the program this process is
  // about to become.
  std::function<void()> hand_back;
};
PrivateChannel channel_on_private_stdio();

}  // namespace tarnwick::shell::headless
