#pragma once

#include <mutex>

#include "platform/clipboard.h"
#include "shell/main_loop.h"

namespace tarnwick::shell::gtk {

// The desktop's clipboard through GTK. GTK is touched only on the main thread: other threads wait
// for it there. A picture is offered in every format GdkPixbuf writes, "image/png" among them.
// `loop` must outlive it.
class DesktopClipboard final : public platform::Clipboard {
 public:
  explicit DesktopClipboard(MainLoop& loop) : loop_(&loop) {}

  std::expected<std::optional<std::string>, std::string> read_text() override;
  std::expected<void, std::string> write_text(std::string_view text) override;
  // The picture is decoded on the calling thread, one picture at a time whatever the number of
  // callers, so that pictures sent together never hold their pixels at once; only the hand-over
  // waits for the main thread.
  std::expected<void, std::string> write_image(std::span<const std::byte> png) override;

 private:
  MainLoop* loop_;
  std::mutex decoding_;
};

}  // namespace tarnwick::shell::gtk
