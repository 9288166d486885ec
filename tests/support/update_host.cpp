#include "support/update_host.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace tarnwick::testing {

struct UpdateHost::Impl {
  httplib::Server server;
  int port = 0;
  std::thread listener;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, HostedAnswer, std::less<>> answers;  // guarded
  std::map<std::string, std::vector<std::map<std::string, std::string>>, std::less<>>
      seen;                                 // guarded
  std::set<std::string, std::less<>> held;  // guarded
  int waiting = 0;                          // guarded
  bool released = false;                    // guarded

  void answer(const httplib::Request& request, httplib::Response& response) {
    HostedAnswer answer;
    {
      std::unique_lock lock(mutex);
      std::map<std::string, std::string> headers;
      for (const auto& [name, value] : request.headers) {
        std::string lower = name;
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
        headers.emplace(lower, value);
      }
      seen[request.path].push_back(std::move(headers));
      if (held.contains(request.path)) {
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
      }
      const auto found = answers.find(request.path);
      if (found == answers.end()) {
        response.status = 404;
        return;
      }
      answer = found->second;
    }
    response.status = answer.status;
    auto body = std::make_shared<std::string>(std::move(answer.body));
    if (answer.trickle) {
      response.set_chunked_content_provider(
          "application/octet-stream",
          [body, every = *answer.trickle](size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
              sink.done();
              return true;
            }
            std::this_thread::sleep_for(every);
            // A client that gave up ends the answer.
            return sink.is_writable() && sink.write(body->data() + offset, 1);
          });
    } else if (answer.cut_after) {
      const auto cut = *answer.cut_after;
      response.set_content_provider(body->size(), "application/octet-stream",
                                    [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset >= cut)
                                        return false;  // drops the connection mid-body
                                      sink.write(body->data() + offset, cut - offset);
                                      return true;
                                    });
    } else if (!answer.with_length) {
      response.set_chunked_content_provider(
          "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
              // Two chunks, so that progress shows more than one step.
              const auto half = std::max<size_t>(1, body->size() / 2);
              sink.write(body->data() + offset, std::min(half, body->size() - offset));
            } else {
              sink.done();
            }
            return true;
          });
    } else {
      response.set_content(*body, "application/octet-stream");
    }
  }
};

UpdateHost::UpdateHost() : impl_(std::make_unique<Impl>()) {
  impl_->server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    impl_->answer(request, response);
  });
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->listener = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::yield();
}

UpdateHost::~UpdateHost() {
  release();
  impl_->server.stop();
  impl_->listener.join();
}

std::string UpdateHost::base_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void UpdateHost::serve(std::string path, HostedAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answers[std::move(path)] = std::move(answer);
}

void UpdateHost::hold(std::string path) {
  std::lock_guard lock(impl_->mutex);
  impl_->held.insert(std::move(path));
  impl_->released = false;
}

bool UpdateHost::wait_until_held(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->waiting > 0; });
}

void UpdateHost::release() {
  std::lock_guard lock(impl_->mutex);
  impl_->released = true;
  impl_->held.clear();
  impl_->changed.notify_all();
}

std::vector<std::map<std::string, std::string>> UpdateHost::requests(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->seen.find(path);
  return found == impl_->seen.end() ? std::vector<std::map<std::string, std::string>>{}
                                    : found->second;
}

}  // namespace tarnwick::testing
