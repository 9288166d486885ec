/*
 * Keeps shell operations by name under a mutex. run copies the matching operation out before
 * calling it, so the lock is not held while the operation runs and an operation may add others.
 */
#include "shell/facility_operations.h"

namespace tarnwick::shell {

void FacilityOperations::add(std::string name, FacilityOperation operation) {
  std::lock_guard lock(mutex_);
  operations_[std::move(name)] = std::move(operation);
}

bool FacilityOperations::run(App& app, Invocation& invocation) const {
  FacilityOperation operation;
  {
    std::lock_guard lock(mutex_);
    const auto found = operations_.find(invocation.command);
    if (found == operations_.end()) return false;
    operation = found->second;
  }
  operation(app, invocation);
  return true;
}

}  // namespace tarnwick::shell
