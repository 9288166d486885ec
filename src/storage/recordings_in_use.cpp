/*
 * Counts live claims per session id under the registry's mutex. Constructing a `Claim` increments
 * its id's count, and destroying it decrements the count and erases the entry at zero. So `in_use`
 * is true while any claim on that id lives.
 */
#include "storage/recordings_in_use.h"

#include <utility>

namespace tarnwick::storage::recordings {

RecordingsInUse::Claim::Claim(std::shared_ptr<RecordingsInUse> owner, std::string session_id)
    : owner_(std::move(owner)), session_id_(std::move(session_id)) {
  std::lock_guard lock(owner_->mutex_);
  // operator[] inserts a zero count for a new id, so the first claim gives 1.
  ++owner_->claims_[session_id_];
}

RecordingsInUse::Claim::~Claim() {
  std::lock_guard lock(owner_->mutex_);
  if (const auto found = owner_->claims_.find(session_id_);
      found != owner_->claims_.end() && --found->second == 0) {
    owner_->claims_.erase(found);
  }
}

std::shared_ptr<const RecordingsInUse::Claim> RecordingsInUse::claim(std::string session_id) {
  // shared_from_this requires the registry to be owned by a shared_ptr. Each claim keeps the
  // registry alive through `owner_`.
  return std::make_shared<const Claim>(shared_from_this(), std::move(session_id));
}

bool RecordingsInUse::in_use(std::string_view session_id) const {
  std::lock_guard lock(mutex_);
  return claims_.contains(session_id);
}

}  // namespace tarnwick::storage::recordings
