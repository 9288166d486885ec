#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/invocation.h"

namespace tarnwick::shell {

class App;

// An admitted shell operation called by a page; it answers through the call's responder.
using FacilityOperation = std::function<void(App&, Invocation&)>;

// The shell operations this backend answers, by full name ("window:set_size"). Thread-safe.
class FacilityOperations {
 public:
  void add(std::string name, FacilityOperation operation);
  // False when no operation of that name is answered here.
  bool run(App& app, Invocation& invocation) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FacilityOperation, std::less<>> operations_;
};

}  // namespace tarnwick::shell
