#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick::auth::api {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::auth::api";

inline constexpr std::string_view CHANNEL_HEADER = "x-tarnwick-channel";
inline constexpr std::string_view VERSION_HEADER = "x-tarnwick-version";
inline constexpr std::string_view APP_VERSION_HEADER = "x-tarnwick-app-version";
inline constexpr std::string_view ANALYTICS_HEADER = "x-tarnwick-analytics";

// Time limits of every request. A peer that accepts the connection and then goes silent must not
// hold a caller for ever: the token renewal holds the refresh lock across its request, and a
// dictation waits for its uploads.
struct HttpOptions {
  // Longest wait for the connection (TCP and TLS) to open.
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // A transfer that moves fewer bytes per second than this for a whole `low_speed_window` is
  // abandoned; with 1 byte/s this only catches a peer that sends nothing at all.
  long low_speed_bytes_per_second = 1;
  std::chrono::seconds low_speed_window = std::chrono::seconds(30);
};

enum class Method { Get, Post, Put, Patch, Delete };
std::string_view method_name(Method method);

struct HttpHeader {
  std::string name;
  std::string value;
};

// One part of a multipart/form-data body: a text field, or a file streamed from disk while the
// request is sent (never loaded whole), announced with its own file name and content type.
struct FormPart {
  std::string name;
  std::string value;                          // text parts
  std::optional<std::filesystem::path> file;  // file parts
  std::string file_name;
  std::string content_type;

  static FormPart text(std::string name, std::string value);
  static FormPart file_stream(std::string name, std::filesystem::path path, std::string file_name,
                              std::string content_type);
};

// The parts in the order they are sent.
using MultipartForm = std::vector<FormPart>;

struct HttpRequest {
  Method method = Method::Get;
  std::string url;
  // Sent after the client's default headers.
  std::vector<HttpHeader> headers;
  // Nothing, a JSON value (sent compactly as application/json), or a multipart form.
  std::variant<std::monostate, nlohmann::json, MultipartForm> body;
  // Once stop is requested the transfer is abandoned within about a second (an upload nobody
  // waits for any more must not hold its worker and connection until the time limits).
  std::stop_token stop;
};

// An answer whose status line arrived.
struct HttpResponse {
  int status = 0;
  std::string body;  // the bytes as received
  // Set when the answer's head arrived but its body could not be read to the end.
  std::optional<std::string> body_error;

  bool is_success() const { return status >= 200 && status <= 299; }
  // The body for messages: empty when it could not be read.
  std::string_view body_text() const { return body_error ? std::string_view() : body; }
};

// No answer arrived (no connection, connection lost, time limit): the client's description.
struct HttpError {
  std::string message;
};

using HttpResult = std::expected<HttpResponse, HttpError>;

// The account service's HTTP client (libcurl). Every request carries the default headers given at
// construction and the time limits of `HttpOptions`. Each request runs on a connection of its own,
// so a lost answer is never silently resent on another connection; DNS answers and TLS sessions
// are shared between requests to keep reconnecting cheap. Thread-safe: `send` may run on any
// number of threads at once.
class ApiClient {
 public:
  explicit ApiClient(std::vector<HttpHeader> default_headers, HttpOptions options = {});
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;
  ~ApiClient();

  // Sends one request and waits for the whole answer.
  HttpResult send(const HttpRequest& request) const;

  const std::vector<HttpHeader>& default_headers() const { return default_headers_; }
  const HttpOptions& options() const { return options_; }

 private:
  struct Share;
  std::unique_ptr<Share> share_;
  std::vector<HttpHeader> default_headers_;
  HttpOptions options_;
};

// A client carrying `x-tarnwick-channel` "stable" and `x-tarnwick-version` and
// `x-tarnwick-app-version` set to the application version.
std::shared_ptr<ApiClient> build_api_client(HttpOptions options = {});

// Adds "Authorization: Bearer <token>".
void add_bearer(HttpRequest& request, std::string_view access_token);
// For the requests that honour the analytics choice: adds `x-tarnwick-analytics` "off" while
// the settings' ANALYTICS_OPT_OUT is set at this moment.
void add_analytics_opt_out(HttpRequest& request);

namespace shared_client {

// A client built on first use, exactly once even when several threads ask at the same time, and
// kept until the process ends. Thread-safe.
class LazyClient {
 public:
  using Factory = std::function<std::shared_ptr<ApiClient>()>;
  explicit LazyClient(Factory factory = [] { return build_api_client(); })
      : factory_(std::move(factory)) {}

  const std::shared_ptr<ApiClient>& get();
  ApiClient* operator->() { return get().get(); }
  ApiClient& operator*() { return *get(); }

 private:
  Factory factory_;
  std::once_flag built_;
  std::shared_ptr<ApiClient> client_;
};

// The client of every account request except the hosted ones and the words sync, which use
// AppState's `api_client`.
extern LazyClient CLIENT;

}  // namespace shared_client

}  // namespace tarnwick::auth::api
