/*
 * Runs one HTTP GET through a libcurl easy handle and checks the answer against the caller's
 * limits. fetch fills a Transfer that the three libcurl callbacks share: on_header tracks the
 * Content-Length of the latest response head, on_body enforces the byte cap and hands each 2xx
 * chunk to the sink or the in-memory body, and on_progress aborts when the stop token fires. After
 * the transfer, a non-2xx status comes back as an answer with an empty body, and a 2xx body must
 * match its announced length.
 */
#include "updates/fetch.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <strings.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace tarnwick::updates {

namespace {

// Deleters so the easy handle and the header list are freed on every early return from fetch.
struct EasyCloser {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct ListCloser {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// Reached through the callbacks' user-data pointers; the pointers refer to fetch's arguments and
// are used only during the one curl_easy_perform call.
struct Transfer {
  CURL* handle = nullptr;
  const FetchLimits* limits = nullptr;
  const ChunkObserver* on_chunk = nullptr;
  const BodySink* sink = nullptr;
  const std::stop_token* stop = nullptr;
  // Cleared at every new status line, so it describes only the last response head, the one whose
  // body is read.
  std::optional<std::uint64_t> content_length = std::nullopt;
  std::string body = {};  // unless a sink takes it
  // Bytes of the 2xx body accepted so far, compared with the cap while reading and with
  // content_length at the end.
  std::uint64_t received = 0;
  std::optional<std::string> refusal = std::nullopt;  // why the transfer was cut short by us
};

bool is_success(long status) { return status >= 200 && status <= 299; }

// Gives 0 when no response has arrived, since status starts at 0 and the getinfo result is not
// checked.
long status_of(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Drops leading spaces and tabs and trailing whitespace, including the CR LF ending each header
// line: " 1234\r\n" becomes "1234".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Accepts only an unbroken run of digits that fits 64 bits: "12abc" fails the end check, "-5" and
// "+5" fail because unsigned from_chars takes no sign, and an overflow reports an error.
std::optional<std::uint64_t> plain_decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Called once per header line, including status lines and the blank line ending each head;
// returning the full length lets the transfer go on.
size_t on_header(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const std::string_view line(data, size * count);
  // A new status line starts the head of another answer (after a redirect or a 100).
  if (line.starts_with("HTTP/")) transfer.content_length.reset();
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    const auto name = line.substr(0, colon);
    // The size test keeps longer names sharing the prefix from matching. An unreadable value
    // leaves content_length empty, which turns off both the early cap check and the final length
    // check.
    if (name.size() == 14 && strncasecmp(name.data(), "content-length", 14) == 0) {
      transfer.content_length = plain_decimal(trim(line.substr(colon + 1)));
    }
  }
  return size * count;
}

// Returning anything but `length` makes libcurl abort with a write error; fetch then reports
// `refusal` instead of that error.
size_t on_body(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const std::size_t length = size * count;
  // Bodies of non-2xx answers count toward neither the cap nor the sink.
  if (!is_success(status_of(transfer.handle))) return length;  // an error page: not kept
  const auto cap = transfer.limits->max_bytes;
  // An announced length over the cap is refused at the first chunk, before anything is kept.
  if (transfer.content_length && *transfer.content_length > cap) {
    transfer.refusal = fmt::format("the answer is {} bytes, more than the {} allowed",
                                   *transfer.content_length, cap);
    return 0;
  }
  // Covers hosts that announce nothing or send more than announced: with a cap of 100, 90 received
  // and a 20-byte chunk, 110 > 100 is refused.
  if (transfer.received + length > cap) {
    transfer.refusal = fmt::format("the answer is more than the {} bytes allowed", cap);
    return 0;
  }
  // With a sink, `body` stays empty; the sink's error text becomes fetch's failure.
  if (*transfer.sink) {
    if (auto kept = (*transfer.sink)({data, length}); !kept) {
      transfer.refusal = std::move(kept).error();
      return 0;
    }
  } else {
    transfer.body.append(data, length);
  }
  transfer.received += length;
  // The observer sees only chunks that were accepted and counted.
  if (*transfer.on_chunk) (*transfer.on_chunk)(length, transfer.content_length);
  return length;
}

// libcurl also calls this while no data moves, so a stop request is noticed during a stall;
// returning 1 aborts the transfer.
int on_progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<Transfer*>(target);
  return transfer.stop->stop_requested() ? 1 : 0;
}

// curl_global_init must run before any easy handle and is not thread-safe; call_once runs it once
// for every thread that fetches.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<FetchAnswer, std::string> fetch(const FetchRequest& request,
                                              const FetchLimits& limits,
                                              const ChunkObserver& on_chunk, const BodySink& sink) {
  ensure_curl_initialised();
  // libcurl writes its detailed failure text here during curl_easy_perform.
  char detail[CURL_ERROR_SIZE] = {};
  Transfer transfer{.limits = &limits, .on_chunk = &on_chunk, .sink = &sink, .stop = &request.stop};
  std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
  if (!easy) return std::unexpected(std::string("out of memory"));
  CURL* handle = easy.get();
  transfer.handle = handle;

  // Starts null; curl_slist_append usually returns the same head, so release comes before reset,
  // else reset would free the list it is handed. After a failed append the list built so far is
  // still owned and freed.
  std::unique_ptr<curl_slist, ListCloser> headers;
  for (const auto& [name, value] : request.headers) {
    const auto line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return std::unexpected(std::string("out of memory"));
    (void)headers.release();
    headers.reset(grown);
  }

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // The first request may use http or https, redirects only https, at most five hops.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals for its timeouts, which matters when fetch runs on several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  // libcurl keeps progress callbacks off by default; on_progress runs only with this set to 0.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes_per_second);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(limits.low_speed_window.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));

  const CURLcode code = curl_easy_perform(handle);
  // Checked before the code, because a cut-short write leaves libcurl with only a generic write
  // error.
  if (transfer.refusal) return std::unexpected(std::move(*transfer.refusal));
  if (code != CURLE_OK) {
    // Falls back to the generic text for the code when libcurl left the buffer empty.
    return std::unexpected(std::strlen(detail) > 0 ? std::string(detail)
                                                   : std::string(curl_easy_strerror(code)));
  }
  const long status = status_of(handle);
  if (!is_success(status)) return FetchAnswer{.status = status, .body = {}, .content_length = {}};
  // Catches a body shorter or longer than announced, such as 800 bytes received after 1000 were
  // announced; sink bytes count the same.
  if (transfer.content_length && *transfer.content_length != transfer.received) {
    return std::unexpected(fmt::format("the answer announced {} bytes but carried {}",
                                       *transfer.content_length, transfer.received));
  }
  return FetchAnswer{.status = status,
                     .body = std::move(transfer.body),
                     .content_length = transfer.content_length};
}

}  // namespace tarnwick::updates
