#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "platform/handler_launch.h"
#include "platform/opener.h"

namespace tarnwick::platform {

// Opens through `xdg-open`, the desktop's default handler: a handler that fails within
// `answer_time` (xdg-open finds no program for the address, or the program fails) is a failure
// with its reason; one still running then has taken the request. Thread-safe; blocks up to
// `answer_time`.
class XdgOpener final : public Opener {
 public:
  // `program`: the xdg-open to run, looked up on PATH unless it is a path.
  explicit XdgOpener(std::string program = "xdg-open",
                     std::chrono::milliseconds answer_time = HANDLER_ANSWER_TIME)
      : program_(std::move(program)), answer_time_(answer_time) {}

  std::expected<void, std::string> open(std::string_view target) override;

 private:
  std::string program_;
  std::chrono::milliseconds answer_time_;
};

}  // namespace tarnwick::platform
