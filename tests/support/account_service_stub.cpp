#include "support/account_service_stub.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

#include "support/account_service_model.h"

namespace tarnwick::testing {

namespace {

// Strings of different lengths never match; otherwise the characters are compared after
// std::tolower, so header names match in any case.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

int port_of(const sockaddr_storage& address) {
  // Only IPv4 addresses give a port; any other family gives -1, which no request port equals.
  if (address.ss_family != AF_INET) return -1;
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// httplib hides the socket of a request, so the server's end of the connection is found among the
// process's descriptors by its two port numbers. Shutting it down makes the client see the
// connection close before any answer; httplib still owns and later closes the descriptor.
void drop_connection(const httplib::Request& request) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = -1;
    try {
      // Entries whose names are not numbers are skipped.
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    // Descriptors that are not connected sockets fail here and are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    if (port_of(local) == request.local_port && port_of(peer) == request.remote_port) {
      // If no descriptor matches, nothing is shut down.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

// Copies method, path, headers and whatever body httplib already read; streamed requests fill body
// or parts afterwards in read_content.
RecordedRequest record(const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path;
  for (const auto& [name, value] : request.headers) {
    // httplib files the connection's addresses among the headers; the client sent none of them.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT")
      continue;
    recorded.headers.emplace_back(name, value);
  }
  recorded.body = request.body;
  return recorded;
}

void read_content(const httplib::ContentReader& reader, const httplib::Request& request,
                  RecordedRequest& recorded) {
  // Each part's content is gathered from the chunks that follow its header; any other body is
  // appended to recorded.body.
  if (request.is_multipart_form_data()) {
    reader(
        [&](const httplib::MultipartFormData& part) {
          recorded.parts.push_back({part.name, part.filename, part.content_type, {}});
          return true;
        },
        [&](const char* data, size_t length) {
          recorded.parts.back().content.append(data, length);
          return true;
        });
  } else {
    reader([&](const char* data, size_t length) {
      recorded.body.append(data, length);
      return true;
    });
  }
}

}  // namespace

// content_type keeps its default here; only text replies set text/plain.
Reply Reply::json(int status, const nlohmann::json& body) {
  Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

Reply Reply::text(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.content_type = "text/plain";
  return reply;
}

// A dropped reply has no status or body; serve shuts the connection down instead of answering.
Reply Reply::dropped() {
  Reply reply;
  reply.drop_connection = true;
  return reply;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_text_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

const RecordedPart* RecordedRequest::part(std::string_view name) const {
  for (const auto& candidate : parts) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

struct AccountServiceStub::Impl {
  using Route = std::pair<std::string, std::string>;  // method, path

  // Without a clock in the options, the model uses the system clock.
  explicit Impl(const AccountServiceStubOptions& options)
      : model(options.clock ? *options.clock : runtime::system_clock(),
              options.access_token_lifetime) {}

  // Records the request, then answers the first scripted reply of its route or the model's.
  void serve(RecordedRequest recorded, httplib::Response& response,
             const httplib::Request& request) {
    // A body that is not valid JSON parses to a discarded value instead of throwing, so the
    // model's is_object checks fail and it answers 400.
    recorded.json = nlohmann::json::parse(recorded.body, nullptr, /*allow_exceptions=*/false);
    const Route route{recorded.method, recorded.path};
    Reply reply;
    {
      std::lock_guard lock(mutex);
      // in_flight counts this route's requests from arrival until serve ends; peaks keeps its
      // largest value, e.g. 2 when two requests overlap.
      auto& count = in_flight[route];
      peaks[route] = std::max(peaks[route], ++count);
      auto queued = scripts.find({recorded.method, recorded.path});
      // Scripted replies are used first in, first out; once a route's queue is empty it falls back
      // to an answer function, then to the model.
      if (queued != scripts.end() && !queued->second.empty()) {
        reply = std::move(queued->second.front());
        queued->second.pop_front();
      } else if (auto answer = answers.find(route); answer != answers.end()) {
        // Answer functions run under the mutex, so they must not call any stub method that takes
        // it.
        reply = answer->second(recorded);
      } else {
        reply = model.answer(recorded);
      }
      // The request is recorded before the notify, so a waiter in wait_for_requests sees it as
      // soon as it wakes.
      recorded_requests.push_back(std::move(recorded));
    }
    arrived.notify_all();
    // Done decrements in_flight on every way out, including the early return for a dropped
    // connection.
    struct Done {
      Impl& impl;
      Route route;
      ~Done() {
        std::lock_guard lock(impl.mutex);
        --impl.in_flight[route];
      }
    } done{*this, route};
    {
      std::unique_lock lock(mutex);
      // A held route waits here until release() erases it or the stub begins stopping. The reply
      // was already chosen, so the model's state has changed before the hold.
      arrived.wait(lock, stopping.get_token(), [&] { return !held.contains(route); });
    }
    if (reply.delay.count() > 0) {
      std::unique_lock lock(mutex);
      // The predicate is never true, so only the timeout or a stop request ends the wait.
      arrived.wait_for(lock, stopping.get_token(), reply.delay, [] { return false; });
    }
    // before_answer runs outside the lock, after any hold and delay, so it may call back into the
    // stub.
    if (reply.before_answer) reply.before_answer();
    if (reply.drop_connection) {
      drop_connection(request);
      return;
    }
    response.status = reply.status;
    response.set_content(reply.body, reply.content_type.c_str());
  }

  httplib::Server server;
  std::thread listener;
  int port = 0;
  std::stop_source stopping;

  mutable std::mutex mutex;
  mutable std::condition_variable_any arrived;
  // Guarded by mutex:
  AccountServiceModel model;
  std::map<Route, std::deque<Reply>> scripts;
  std::map<Route, Answer> answers;
  std::vector<RecordedRequest> recorded_requests;
  std::set<Route> held;
  std::map<Route, std::size_t> in_flight;
  std::map<Route, std::size_t> peaks;
};

AccountServiceStub::AccountServiceStub(AccountServiceStubOptions options)
    : impl_(std::make_unique<Impl>(options)) {
  auto& server = impl_->server;
  // Handlers capture the raw Impl pointer, which stays valid because the destructor stops the
  // server and joins the listener before impl_ is freed.
  auto plain = [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
    impl->serve(record(request), response, request);
  };
  auto streamed = [impl = impl_.get()](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
    auto recorded = record(request);
    read_content(reader, request, recorded);
    impl->serve(std::move(recorded), response, request);
  };
  // Every path of every method comes here and is routed by serve and the model. The methods with a
  // body also get a streaming handler, which fills the body or multipart parts through
  // read_content.
  const std::string any = ".*";
  server.Get(any, plain);
  server.Post(any, plain);
  server.Put(any, plain);
  server.Patch(any, plain);
  server.Delete(any, plain);
  server.Post(any, streamed);
  server.Put(any, streamed);
  server.Patch(any, streamed);
  server.Delete(any, streamed);
  // The app's client never reuses a connection; closing after each answer keeps teardown quick.
  server.set_keep_alive_max_count(1);

  // Binding before listening makes the port known, so base_url() can go to the model for avatar
  // URLs before any request arrives.
  impl_->port = server.bind_to_any_port("127.0.0.1");
  impl_->model.set_base_url(base_url());
  // The constructor returns only once the server is running, so tests can send requests straight
  // away.
  impl_->listener = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AccountServiceStub::~AccountServiceStub() {
  // The stop request wakes requests waiting on a hold or a delay, so server.stop() and the join
  // can finish.
  impl_->stopping.request_stop();
  impl_->server.stop();
  impl_->listener.join();
}

std::string AccountServiceStub::base_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void AccountServiceStub::script(std::string method, std::string path, Reply reply) {
  std::lock_guard lock(impl_->mutex);
  // Replies for one route queue up and are used one per request, in the order added.
  impl_->scripts[{std::move(method), std::move(path)}].push_back(std::move(reply));
}

void AccountServiceStub::answer_with(std::string method, std::string path, Answer answer) {
  std::lock_guard lock(impl_->mutex);
  // Replaces any earlier function for the route and serves every request once the scripts for it
  // run out.
  impl_->answers[{std::move(method), std::move(path)}] = std::move(answer);
}

void AccountServiceStub::hold(std::string method, std::string path) {
  std::lock_guard lock(impl_->mutex);
  // Requests already waiting and new ones alike wait until release.
  impl_->held.insert({std::move(method), std::move(path)});
}

void AccountServiceStub::release(const std::string& method, const std::string& path) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->held.erase({method, path});
  }
  // The notify comes after the lock is released; each waiter rechecks held itself.
  impl_->arrived.notify_all();
}

std::size_t AccountServiceStub::peak_concurrency(const std::string& method,
                                                 const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto peak = impl_->peaks.find({method, path});
  // Zero for a route that was never requested.
  return peak == impl_->peaks.end() ? 0 : peak->second;
}

std::vector<RecordedRequest> AccountServiceStub::requests() const {
  std::lock_guard lock(impl_->mutex);
  // A copy is returned, so tests can inspect it while the server keeps recording.
  return impl_->recorded_requests;
}

std::vector<RecordedRequest> AccountServiceStub::requests(std::string_view method,
                                                          std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> found;
  for (const auto& request : impl_->recorded_requests) {
    if (request.method == method && request.path == path) found.push_back(request);
  }
  return found;
}

bool AccountServiceStub::wait_for_requests(std::string_view method, std::string_view path,
                                           std::size_t count,
                                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Counts every matching request recorded so far, earlier ones included, and gives false if the
  // count is not reached within the timeout.
  return impl_->arrived.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(
               std::count_if(impl_->recorded_requests.begin(), impl_->recorded_requests.end(),
                             [&](const auto& request) {
                               return request.method == method && request.path == path;
                             })) >= count;
  });
}

std::string AccountServiceStub::mint_access_token(std::string_view subject, int64_t exp) {
  // Each helper takes the mutex, so it cannot interleave with a request being served.
  std::lock_guard lock(impl_->mutex);
  return impl_->model.mint_access_token(subject, exp);
}

StubSession AccountServiceStub::create_session(std::string_view email,
                                               std::optional<int64_t> access_exp) {
  std::lock_guard lock(impl_->mutex);
  return impl_->model.create_session(email, access_exp);
}

std::optional<SignInLink> AccountServiceStub::last_sign_in_link() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->model.last_sign_in_link();
}

nlohmann::json AccountServiceStub::words(std::string_view subject) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->model.words(subject);
}

void AccountServiceStub::set_words(std::string_view subject, nlohmann::json words) {
  std::lock_guard lock(impl_->mutex);
  impl_->model.set_words(subject, std::move(words));
}

void AccountServiceStub::reserve_username(std::string username) {
  std::lock_guard lock(impl_->mutex);
  impl_->model.reserve_username(std::move(username));
}

}  // namespace tarnwick::testing
