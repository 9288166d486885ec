#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell::gtk {

// One running app per desktop session: the first launch owns the app's name on the session bus
// and hears the links of every later launch, which hands them over and ends.
class SingleInstance {
 public:
  using Receiver = std::function<void(std::vector<std::string> urls)>;

  // What `claim` found: this launch is the first (`instance` set), or the links went to the
  // running one (`instance` empty) and this launch should end.
  struct Claim {
    std::unique_ptr<SingleInstance> instance;
  };

  // Claims `identifier` (a reverse domain name) on the session bus, or hands `urls` to the launch
  // that holds it. Fails when there is no session bus or the running launch does not answer.
  static std::expected<Claim, std::string> claim(std::string_view identifier,
                                                 const std::vector<std::string>& urls);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // From now on, links of later launches go to `receive`, on a thread of the instance's own; the
  // ones that came before are given to it at once.
  void listen(Receiver receive);

  struct Impl;

 private:
  explicit SingleInstance(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::shell::gtk
