#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// What the update host answers for one path.
struct HostedAnswer {
  int status = 200;
  std::string body = {};
  // Without it the body goes out in chunks with no "Content-Length".
  bool with_length = true;
  // Sends this many bytes of the body, then drops the connection.
  std::optional<std::size_t> cut_after = std::nullopt;
  // Sends the body one byte per this interval (a host that trickles), with no "Content-Length".
  std::optional<std::chrono::milliseconds> trickle = std::nullopt;
};

// A loopback update host (cpp-httplib) serving manifests and packages by path, recording the
// headers of each request. Thread-safe.
class UpdateHost {
 public:
  UpdateHost();
  UpdateHost(const UpdateHost&) = delete;
  UpdateHost& operator=(const UpdateHost&) = delete;
  ~UpdateHost();

  // "http://127.0.0.1:<port>".
  std::string base_url() const;
  void serve(std::string path, HostedAnswer answer);
  // Requests for `path` wait, before any answer, until release() or the host stops.
  void hold(std::string path);
  // Waits until a held request has arrived.
  bool wait_until_held(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void release();
  // The headers of every request for `path`, oldest first (names in lower case).
  std::vector<std::map<std::string, std::string>> requests(std::string_view path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::testing
