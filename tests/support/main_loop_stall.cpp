#include "support/main_loop_stall.h"

#include <stdexcept>

namespace tarnwick::testing {

MainLoopStall::MainLoopStall(shell::MainLoop& loop) : gate_(std::make_shared<Gate>()) {
  auto posted = loop.post([gate = gate_] {
    std::unique_lock lock(gate->mutex);
    gate->entered = true;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->released; });
  });
  if (!posted) throw std::logic_error("cannot stall a main loop that has ended");
  std::unique_lock lock(gate_->mutex);
  gate_->changed.wait(lock, [&] { return gate_->entered; });
}

MainLoopStall::~MainLoopStall() { release(); }

void MainLoopStall::release() {
  {
    std::lock_guard lock(gate_->mutex);
    gate_->released = true;
  }
  gate_->changed.notify_all();
}

}  // namespace tarnwick::testing
