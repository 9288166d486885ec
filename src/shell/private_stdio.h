#pragma once

#include <memory>

#include "shell/headless_channel.h"

namespace tarnwick::shell {

// The JSON-lines channel on the process's standard input and output, moved to descriptors of its
// own that no child process inherits. Standard output then goes to standard error and standard
// input reads nothing, so what a child (a web process, say) or a stray print writes can never
// break a line of the channel, nor can a child read the calls meant for the app. When the
// descriptors cannot be moved, the channel stays on standard input and output.
std::shared_ptr<HeadlessChannel> channel_on_private_stdio();

}  // namespace tarnwick::shell
