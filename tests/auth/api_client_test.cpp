/*
 * Tests ApiClient against an AccountServiceStub, a local service that answers with scripted
 * replies and records each request it receives. The fixture builds request URLs from the stub's
 * base address through endpoint_url and makes one client per test with build_api_client. The cases
 * cover the headers every request carries, the analytics opt-out header, JSON and multipart
 * bodies, transport failures and low-speed timeouts, the lazily built shared client, base-address
 * resolution, and how requests left waiting on the service behave when a runtime shuts down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "auth/api.h"
#include "auth/api/base_address.h"
#include "config/release_channel.h"
#include "config/version.h"
#include "runtime/runtime.h"
#include "support/account_service_stub.h"
#include "support/scoped_analytics_opt_out.h"
#include "support/temp_dir.h"

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;
using testing::AccountServiceStub;
using testing::Reply;

class ApiClientTest : public ::testing::Test {
 protected:
  // Only the method and URL are set, so headers and body start empty unless a test adds them.
  HttpRequest request_to(Method method, std::string_view path) {
    HttpRequest request;
    request.method = method;
    request.url = endpoint_url(stub_.base_url(), path);
    return request;
  }

  AccountServiceStub stub_;
  // Built fresh for each test, so headers and options set in one test do not reach another.
  std::shared_ptr<ApiClient> client_ = build_api_client();
};

TEST_F(ApiClientTest, EveryRequestCarriesTheClientHeadersAndNoOptOutByDefault) {
  stub_.script("GET", "/v1/me/words", Reply::json(200, json::object()));
  ASSERT_TRUE(client_->send(request_to(Method::Get, "/v1/me/words")));

  const auto request = stub_.requests().at(0);
  EXPECT_EQ(request.header("x-tarnwick-channel"), std::string(config::release_channel()));
  EXPECT_EQ(request.header("x-tarnwick-version"), std::string(config::version()));
  EXPECT_EQ(request.header("x-tarnwick-app-version"), std::string(config::version()));
  // With no opt-out applied, the analytics header is absent rather than set to some value.
  EXPECT_EQ(request.header("x-tarnwick-analytics"), std::nullopt);
}

TEST_F(ApiClientTest, OptOutHeaderFollowsTheFlagWhenTheRequestIsBuilt) {
  for (const bool opted_out : {true, false}) {
    SCOPED_TRACE(opted_out);
    testing::ScopedAnalyticsOptOut flag(opted_out);
    auto request = request_to(Method::Post, "/v1/cleanup");
    // The header is read from the flag when it is added here, so it follows the
    // ScopedAnalyticsOptOut that is live while the request is being built.
    add_analytics_opt_out(request);
    ASSERT_TRUE(client_->send(request));
    EXPECT_EQ(stub_.requests().back().header("x-tarnwick-analytics"),
              opted_out ? std::optional<std::string>("off") : std::nullopt);
  }
}

TEST_F(ApiClientTest, SendsEachMethodWithItsJsonBodyOrNone) {
  const struct {
    Method method;
    std::optional<json> body;
  } cases[] = {
      {Method::Get, std::nullopt},
      {Method::Post, json{{"deviceHash", "abc"}}},
      {Method::Post, std::nullopt},
      {Method::Put, json{{"cue", "tarn insert"}}},
      {Method::Patch, json{{"enabled", false}}},
      {Method::Delete, json{{"confirmEmail", " A@b.c "}}},
      {Method::Delete, std::nullopt},
  };
  for (const auto& c : cases) {
    // The trace names the method and whether a body was sent, so a failure points to its row; POST
    // and DELETE appear both with and without a body.
    SCOPED_TRACE(std::string(method_name(c.method)) + (c.body ? " with body" : " without body"));
    stub_.script(std::string(method_name(c.method)), "/v1/echo", Reply::json(200, json::object()));
    auto request = request_to(c.method, "/v1/echo");
    // The body is set only when the row has one; otherwise the request keeps its empty default.
    if (c.body) request.body = *c.body;
    ASSERT_TRUE(client_->send(request));

    const auto seen = stub_.requests().back();
    EXPECT_EQ(seen.method, method_name(c.method));
    if (c.body) {
      // The JSON is sent as its dump() text, with a JSON content type; a request without a body
      // sends an empty body and no Content-Type header.
      EXPECT_EQ(seen.body, c.body->dump());
      EXPECT_EQ(seen.header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(seen.body, "");
      EXPECT_EQ(seen.header("Content-Type"), std::nullopt);
    }
  }
}

TEST_F(ApiClientTest, AnswerIsStatusAndBodyAsReceived) {
  // A body that is not valid UTF-8 with an error status still arrives as an answer, not as a
  // failure.
  stub_.script("POST", "/v1/repolish", Reply::text(503, "down \xff"));
  const auto answer = client_->send(request_to(Method::Post, "/v1/repolish"));

  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 503);
  EXPECT_EQ(answer->body, "down \xff");
  EXPECT_FALSE(answer->is_success());
  // The body is returned byte for byte, with the invalid byte kept.
  EXPECT_EQ(answer->body_text(), "down \xff");
}

TEST_F(ApiClientTest, MultipartStreamsTheFileWithItsNameAndTypeAndKeepsPartOrder) {
  testing::TempDir dir;
  // The 100,000 bytes of audio are compared whole below, which shows the streamed file arrives
  // complete.
  const std::string audio(100'000, '\x7f');
  testing::write_file(dir / "segment-000001.wav", audio);
  auto request = request_to(Method::Post, "/v1/transcribe");
  // The file part's filename and content type are given here rather than taken from the file on
  // disk.
  request.body = MultipartForm{
      FormPart::file_stream("file", dir / "segment-000001.wav", "recording.wav", "audio/wav"),
      FormPart::text("vocabulary", "[]"),
      FormPart::text("autoDetectLanguage", "true"),
  };
  stub_.script("POST", "/v1/transcribe", Reply::json(200, {{"text", "hi"}}));

  const auto answer = client_->send(request);

  ASSERT_TRUE(answer) << answer.error().message;
  const auto seen = stub_.requests().at(0);
  ASSERT_EQ(seen.parts.size(), 3u);
  EXPECT_EQ(seen.parts[0].name, "file");
  EXPECT_EQ(seen.parts[0].filename, "recording.wav");
  EXPECT_EQ(seen.parts[0].content_type, "audio/wav");
  EXPECT_EQ(seen.parts[0].content, audio);
  EXPECT_EQ(seen.parts[1].name, "vocabulary");
  EXPECT_EQ(seen.parts[1].content, "[]");
  // A text part carries no content type of its own.
  EXPECT_EQ(seen.parts[1].content_type, "");
  EXPECT_EQ(seen.parts[2].name, "autoDetectLanguage");
  EXPECT_EQ(seen.parts[2].content, "true");
  // A known file length gives the body a declared length.
  EXPECT_TRUE(seen.header("Content-Length"));
  // Because the length was declared, neither chunked encoding nor an Expect header is used.
  EXPECT_FALSE(seen.header("Transfer-Encoding"));
  EXPECT_FALSE(seen.header("Expect"));
}

TEST_F(ApiClientTest, MissingFileFailsBeforeSending) {
  testing::TempDir dir;
  auto request = request_to(Method::Post, "/v1/transcribe");
  request.body =
      MultipartForm{FormPart::file_stream("file", dir / "gone.wav", "recording.wav", "audio/wav")};

  const auto answer = client_->send(request);

  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().message.find("gone.wav"), std::string::npos) << answer.error().message;
  // The missing file's name appears in the error and the stub saw no request, so opening the file
  // comes before any sending.
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(ApiClientTest, NoAnswerIsATransportError) {
  stub_.script("POST", "/v1/auth/refresh", Reply::dropped());
  const auto dropped = client_->send(request_to(Method::Post, "/v1/auth/refresh"));
  ASSERT_FALSE(dropped);
  // A reply dropped by the stub is reported as a send error, not as an empty answer.
  EXPECT_EQ(dropped.error().message, "error sending request: Empty reply from server");

  std::string closed_port;
  {
    AccountServiceStub gone;
    // Once this stub goes out of scope its port stops listening, so the saved address refuses
    // connections.
    closed_port = gone.base_url();
  }
  HttpRequest refused{.method = Method::Get,
                      .url = closed_port + "/v1/me/words",
                      .headers = {},
                      .body = {},
                      .stop = {}};
  const auto unreachable = client_->send(refused);
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().message.starts_with("error sending request: "))
      << unreachable.error().message;
}

// A peer that accepts the connection and never answers no longer holds the caller for ever.
TEST_F(ApiClientTest, SilentPeerIsAbandonedAfterTheLowSpeedWindow) {
  // With a speed floor of 1 byte per second over a 1 second window, the 30 second delayed reply
  // below is abandoned about a second after the connection goes quiet.
  const ApiClient impatient(client_->default_headers(),
                            HttpOptions{.connect_timeout = std::chrono::seconds(1),
                                        .low_speed_bytes_per_second = 1,
                                        .low_speed_window = std::chrono::seconds(1)});
  stub_.script("POST", "/v1/auth/refresh",
               Reply::json(200, json::object()).after(std::chrono::seconds(30)));

  const auto answer = impatient.send(request_to(Method::Post, "/v1/auth/refresh"));

  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().message.starts_with("error sending request: Operation too slow"))
      << answer.error().message;
}

TEST(SharedClientTest, ConcurrentFirstUseBuildsOneClient) {
  std::atomic<int> builds{0};
  // The factory counts its calls, so a second build during the race would show as builds above 1.
  shared_client::LazyClient lazy([&builds] {
    ++builds;
    return build_api_client();
  });
  constexpr int CALLERS = 8;
  // Each caller waits on the latch until all eight have arrived, so the first calls to get()
  // overlap.
  std::latch start(CALLERS);
  std::vector<ApiClient*> seen(CALLERS);
  {
    // The jthreads join as this block ends, so every entry of seen is written before it is
    // checked.
    std::vector<std::jthread> callers;
    for (int i = 0; i < CALLERS; ++i) {
      callers.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[i] = lazy.get().get();
      });
    }
  }
  EXPECT_EQ(builds.load(), 1);
  for (auto* client : seen) EXPECT_EQ(client, seen[0]);
}

TEST(SharedClientTest, ProcessClientCarriesTheClientHeaders) {
  // Each access to CLIENT gives the same object.
  EXPECT_EQ(&*shared_client::CLIENT, &*shared_client::CLIENT);
  // The three default headers are the channel and the two version headers checked in the first
  // test.
  EXPECT_EQ(shared_client::CLIENT->default_headers().size(), 3u);
}

TEST(BaseAddressTest, TrailingSlashesAreRemovedBeforeThePath) {
  // Zero, one and two trailing slashes all give a single slash before the path.
  for (const char* base : {"http://h:1", "http://h:1/", "http://h:1//"}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(endpoint_url(base, "/v1/me"), "http://h:1/v1/me");
  }
}

TEST(BaseAddressTest, LaunchOptionOverridesTheBuildTimeOrigin) {
  EXPECT_EQ(resolve_api_base(), DEFAULT_API_BASE);
  set_api_base_override("http://127.0.0.1:4000");
  EXPECT_EQ(resolve_api_base(), "http://127.0.0.1:4000");
  // The override is process-wide, so it is cleared here; while it stays set, resolve_api_base
  // keeps returning it.
  set_api_base_override(std::nullopt);
  EXPECT_EQ(resolve_api_base(), DEFAULT_API_BASE);
}

// Seventy requests to a service that holds its answers: more than the runtime has workers for
// commands. Each waits outside the pool's cap, so a command queued after them still runs, and
// shutting the runtime down (as quitting does) abandons them at once instead of waiting for the
// service's answers or the time limits.
TEST_F(ApiClientTest, StalledRequestsNeitherHoldTheRuntimesWorkersNorItsShutdown) {
  constexpr int STALLED = 70;
  // The stub receives POSTs to this route but sends no answer until told to.
  stub_.hold("POST", "/v1/me/profile");
  // Should the requests not be abandoned, they end here rather than hang the suite.
  const auto client = build_api_client(HttpOptions{.low_speed_window = std::chrono::seconds(20)});
  runtime::Runtime runtime;
  std::atomic<int> answered{0};
  std::atomic<int> failed{0};
  for (int i = 0; i < STALLED; ++i) {
    // Each task counts itself as answered when its send returns and as failed when the send gives
    // an error.
    ASSERT_TRUE(runtime.spawn([&] {
      auto request = request_to(Method::Post, "/v1/me/profile");
      request.body = json{{"name", "Ada"}};
      if (!client->send(request)) ++failed;
      ++answered;
    }));
  }
  // Waiting for the first request to reach the stub shows the stalled tasks are already in flight
  // before the next task is queued.
  ASSERT_TRUE(stub_.wait_for_requests("POST", "/v1/me/profile", 1));
  std::promise<void> ran;
  // A task queued after all seventy runs within ten seconds only if the stalled sends do not take
  // up the workers it needs.
  ASSERT_TRUE(runtime.spawn([&ran] { ran.set_value(); }));
  ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // No send has returned, so the requests are still waiting on the held route.
  EXPECT_EQ(answered.load(), 0);

  const auto started = std::chrono::steady_clock::now();
  // Shutdown runs on its own thread so that a hang shows as a timed-out future and does not block
  // the suite.
  auto shutdown = std::async(std::launch::async, [&runtime] { runtime.shutdown(); });
  ASSERT_EQ(shutdown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Abandoned within about a second, as each transfer's progress check comes round.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Every one of the seventy sends ended in an error; none got an answer from the held route.
  EXPECT_EQ(failed.load(), STALLED);
}

}  // namespace
}  // namespace tarnwick::auth::api
