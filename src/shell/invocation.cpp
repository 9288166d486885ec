/*
 * Gives each page call a one-time answer channel: every copy of a Responder shares one Shared
 * record, whose lock-guarded flag lets only the first resolve or reject reach the sink.
 */
#include "shell/invocation.h"

#include <mutex>

namespace tarnwick::shell {

struct Responder::Shared {
  std::mutex mutex;
  Sink sink;
  bool answered = false;

  void answer(std::expected<nlohmann::ordered_json, std::string> outcome) {
    Sink taken;
    {
      std::lock_guard lock(mutex);
      if (answered) return;
      answered = true;
      taken = std::move(sink);
    }
    // The sink runs outside the lock, so it may call answered() on the same responder without
    // deadlocking.
    if (taken) taken(std::move(outcome));
  }
};

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) {
  shared_->sink = std::move(sink);
}

void Responder::resolve(nlohmann::ordered_json value) const {
  if (shared_) shared_->answer(std::move(value));
}

void Responder::reject(std::string message) const {
  if (shared_) shared_->answer(std::unexpected(std::move(message)));
}

bool Responder::answered() const {
  if (!shared_) return false;
  std::lock_guard lock(shared_->mutex);
  return shared_->answered;
}

}  // namespace tarnwick::shell
