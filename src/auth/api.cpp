/*
 * Sends the account service's HTTP requests through libcurl. Each `send` builds a fresh easy
 * handle, attaches the shared DNS and TLS cache of `Share`, adds the default then the request's
 * headers, encodes the body variant, and maps the outcome. With no status it yields an
 * `HttpError`; otherwise it yields an `HttpResponse`, whose `body_error` is set when the transfer
 * failed after the status arrived. A progress callback lets the request's stop token or the
 * runtime's shutdown abandon a transfer. `LazyClient` builds the shared client once on first use.
 */
#include "auth/api.h"

#include <curl/curl.h>

#include <array>
#include <cstring>

#include "config/release_channel.h"
#include "config/version.h"
#include "runtime/outside_wait.h"
#include "storage/settings.h"

namespace tarnwick::auth::api {

namespace {

struct EasyCloser {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCloser>;

struct HeaderListCloser {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListCloser>;

struct MimeCloser {
  void operator()(curl_mime* mime) const noexcept { curl_mime_free(mime); }
};
using MimeHandle = std::unique_ptr<curl_mime, MimeCloser>;

// libcurl's global setup must run once before any handle exists; `call_once` keeps concurrent
// first constructions from running it twice.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning a count other than the bytes given makes curl abort the transfer, so every chunk is
// accepted whole.
size_t append_to_string(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// What abandons a transfer: the request's own token, or the runtime shutting down.
struct Stops {
  const std::stop_token* request;
  const runtime::OutsideWait* waiting;
};

// Nonzero tells curl to abort the transfer, which `send` then reports as an error.
int abort_when_stopped(void* stops, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* both = static_cast<const Stops*>(stops);
  return both->request->stop_requested() || both->waiting->cancelled() ? 1 : 0;
}

// Prefers curl's detailed error buffer and falls back to the generic text of the code when the
// buffer is empty.
std::string describe(CURLcode code, const char* detail) {
  return std::strlen(detail) > 0 ? std::string(detail) : std::string(curl_easy_strerror(code));
}

// The holder is released before taking the returned head, because that head can be the very list
// it owns and `reset` would otherwise free it. On failure the old list stays owned and intact.
bool append_line(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

bool append_header(HeaderList& list, std::string_view name, std::string_view value) {
  // "Name;" is curl's spelling of a header sent with an empty value.
  return append_line(list, value.empty() ? std::string(name) + ";"
                                         : std::string(name) + ": " + std::string(value));
}

// Keeps curl from sending a header of its own ("Name:" with nothing after the colon).
bool suppress_header(HeaderList& list, std::string_view name) {
  return append_line(list, std::string(name) + ":");
}

// Text parts are copied into the form. File parts are only named here and read from disk while the
// request is sent, so an unreadable path fails at this point.
std::expected<MimeHandle, HttpError> build_form(CURL* easy, const MultipartForm& form) {
  MimeHandle mime(curl_mime_init(easy));
  if (!mime) return std::unexpected(HttpError{"error building request: out of memory"});
  for (const auto& part : form) {
    curl_mimepart* field = curl_mime_addpart(mime.get());
    if (field == nullptr)
      return std::unexpected(HttpError{"error building request: out of memory"});
    curl_mime_name(field, part.name.c_str());
    if (part.file) {
      if (curl_mime_filedata(field, part.file->c_str()) != CURLE_OK) {
        return std::unexpected(
            HttpError{"error building request: cannot read " + part.file->string()});
      }
      curl_mime_filename(field, part.file_name.c_str());
      if (!part.content_type.empty()) curl_mime_type(field, part.content_type.c_str());
    } else {
      curl_mime_data(field, part.value.data(), part.value.size());
    }
  }
  return mime;
}

}  // namespace

std::string_view method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  // Reached only for a value outside the enumeration.
  return "GET";
}

FormPart FormPart::text(std::string name, std::string value) {
  FormPart part;
  part.name = std::move(name);
  part.value = std::move(value);
  return part;
}

FormPart FormPart::file_stream(std::string name, std::filesystem::path path, std::string file_name,
                               std::string content_type) {
  FormPart part;
  part.name = std::move(name);
  part.file = std::move(path);
  part.file_name = std::move(file_name);
  part.content_type = std::move(content_type);
  return part;
}

// One mutex per kind of shared data, so DNS lookups and TLS session reuse on different threads
// never wait on each other.
struct ApiClient::Share {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  // If the share cannot be created `handle` stays null and requests simply run without sharing.
  Share() {
    handle = curl_share_init();
    if (handle == nullptr) return;
    curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
    curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;
  ~Share() {
    if (handle != nullptr) curl_share_cleanup(handle);
  }

  // Both shared and exclusive access take the same exclusive lock.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->locks[data].unlock();
  }
};

ApiClient::ApiClient(std::vector<HttpHeader> default_headers, HttpOptions options)
    : default_headers_(std::move(default_headers)), options_(options) {
  ensure_curl_initialised();
  share_ = std::make_unique<Share>();
}

ApiClient::~ApiClient() = default;

HttpResult ApiClient::send(const HttpRequest& request) const {
  // The whole exchange is a wait on the server: the runtime's other jobs get threads meanwhile,
  // and shutting the runtime down abandons it (checked about once a second, as curl reports).
  const runtime::OutsideWait waiting;
  // Read by the progress callback on this thread for as long as `curl_easy_perform` runs; both
  // outlive the handle.
  const Stops stops{.request = &request.stop, .waiting = &waiting};
  // Declared before the handle: curl may write into them until the handle is gone.
  char detail[CURL_ERROR_SIZE] = {};
  std::string body;
  EasyHandle easy(curl_easy_init());
  if (!easy) return std::unexpected(HttpError{"error building request: out of memory"});
  CURL* handle = easy.get();

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // Limits curl to HTTP and HTTPS, including redirects, whatever scheme the URL names.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for timeouts, which it needs when many threads use it at once.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &append_to_string);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options_.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, options_.low_speed_bytes_per_second);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(options_.low_speed_window.count()));
  if (share_->handle != nullptr) curl_easy_setopt(handle, CURLOPT_SHARE, share_->handle);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &abort_when_stopped);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stops);
  // Without this the progress callback never runs and stop requests are not noticed.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  HeaderList headers;
  bool headers_built = true;
  // `&=` keeps going after a failed append, so one check at the end covers every header.
  for (const auto& header : default_headers_)
    headers_built &= append_header(headers, header.name, header.value);
  for (const auto& header : request.headers)
    headers_built &= append_header(headers, header.name, header.value);
  // No "Expect: 100-continue" round trip before bodies.
  headers_built &= suppress_header(headers, "Expect");

  const std::string method(method_name(request.method));
  std::string json_text;
  MimeHandle form;
  bool has_body = true;
  if (const auto* json = std::get_if<nlohmann::json>(&request.body)) {
    // Invalid UTF-8 in strings is replaced rather than thrown on. `json_text` must outlive the
    // transfer, since curl reads the body straight from it.
    json_text = json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    headers_built &= append_header(headers, "Content-Type", "application/json");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, json_text.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(json_text.size()));
  } else if (const auto* parts = std::get_if<MultipartForm>(&request.body)) {
    auto built = build_form(handle, *parts);
    if (!built) return std::unexpected(std::move(built).error());
    form = std::move(*built);
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
  } else if (request.method == Method::Post) {
    headers_built &= suppress_header(headers, "Content-Type");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  } else {
    has_body = false;
  }
  // A body makes curl send POST and no body GET; every other combination names its method.
  if (request.method != (has_body ? Method::Post : Method::Get)) {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (!headers_built) return std::unexpected(HttpError{"error building request: out of memory"});
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // Status 0 with an error means no status line arrived, so there is no response to return.
  if (code != CURLE_OK && status == 0) {
    return std::unexpected(HttpError{"error sending request: " + describe(code, detail)});
  }
  HttpResponse response{
      .status = static_cast<int>(status), .body = std::move(body), .body_error = {}};
  // The status arrived but the body was cut short, so the partial body is kept and marked
  // unreadable.
  if (code != CURLE_OK)
    response.body_error = "error reading response body: " + describe(code, detail);
  return response;
}

std::shared_ptr<ApiClient> build_api_client(HttpOptions options) {
  // The version goes out under both version headers.
  return std::make_shared<ApiClient>(
      std::vector<HttpHeader>{{std::string(CHANNEL_HEADER), std::string(config::release_channel())},
                              {std::string(VERSION_HEADER), std::string(config::version())},
                              {std::string(APP_VERSION_HEADER), std::string(config::version())}},
      options);
}

void add_bearer(HttpRequest& request, std::string_view access_token) {
  request.headers.push_back({"Authorization", "Bearer " + std::string(access_token)});
}

void add_analytics_opt_out(HttpRequest& request) {
  if (storage::settings::ANALYTICS_OPT_OUT.load(std::memory_order_relaxed)) {
    request.headers.push_back({std::string(ANALYTICS_HEADER), "off"});
  }
}

namespace shared_client {

const std::shared_ptr<ApiClient>& LazyClient::get() {
  // If the factory throws, the flag stays unset and the next call tries again.
  std::call_once(built_, [this] { client_ = factory_(); });
  return client_;
}

LazyClient CLIENT;

}  // namespace shared_client

}  // namespace tarnwick::auth::api
