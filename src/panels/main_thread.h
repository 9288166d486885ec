#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/channel.h"
#include "shell/app.h"

namespace tarnwick::panels {

// Runs `work` on the main thread and waits for its answer without a time limit (at once on the
// main thread itself). A job the loop drops unrun answers `cancelled`; a failed post the shell's
// text.
template <typename F, typename R = std::invoke_result_t<F>>
std::expected<R, std::string> wait_on_main(shell::App& app, std::string_view cancelled, F work) {
  if (app.loop().is_current()) return work();
  auto [sender, receiver] = runtime::OneShot<R>::make();
  auto posted = app.loop().post(
      [work = std::move(work), sender = std::move(sender)]() mutable { sender.send(work()); });
  if (!posted) return std::unexpected(posted.error());
  auto answer = receiver.recv();
  if (!answer) return std::unexpected(std::string(cancelled));
  return std::move(*answer);
}

}  // namespace tarnwick::panels
