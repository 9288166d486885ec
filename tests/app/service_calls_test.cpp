// However many calls that wait on the service the pages make while the service holds them, the
// real program, on the loopback stand-in of the account service, keeps its threads in the tens
// and its requests in flight within the service line's bound, answers its other calls, and quits
// at once, answering what still waited.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "shell/service_line.h"
#include "support/account_service_stub.h"
#include "support/build_speed.h"
#include "support/headless_app.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using testing::HeadlessApp;

constexpr const char* REPOLISH = "/v1/repolish";

TEST(ServiceCalls, ManyRepolishCallsWhileTheServiceHoldsThemStayWithinOneBound) {
  constexpr int CALLS = 300;
  // Tens, not hundreds: the threads the app runs idle (some fifteen), the line's and a few more.
  constexpr std::size_t MOST_THREADS = 60;
  // A quit that waited for a held request would take at least the 30 s the client gives a silent
  // service.
  constexpr seconds QUIT_BOUND = seconds(10) + testing::QUIT_SLACK;
  testing::ScopedHome home;
  testing::AccountServiceStub stub;
  HeadlessApp app(stub);
  ASSERT_TRUE(app.ready()) << app.stderr_text();
  app.invoke("ensure_anonymous_session", {{"force", false}});
  stub.hold("POST", REPOLISH);

  std::vector<int> calls;
  for (int call = 0; call < CALLS; ++call) {
    calls.push_back(
        app.send_invoke("onboarding_repolish_demo", {{"text", "hey team"}, {"tone", "natural"}}));
  }
  ASSERT_TRUE(app.keep_reading_until(
      [&] { return stub.requests("POST", REPOLISH).size() == shell::SERVICE_JOBS_AT_ONCE; }));
  // Answered after every call above was handed on: the app's other work goes on meanwhile.
  EXPECT_TRUE(app.invoke("get_dictation_readiness").is_object());
  EXPECT_EQ(app.invoke("get_transcript_count"), 0);
  EXPECT_LE(app.threads(), MOST_THREADS);
  EXPECT_EQ(stub.requests("POST", REPOLISH).size(), shell::SERVICE_JOBS_AT_ONCE);

  EXPECT_EQ(app.quit_within(QUIT_BOUND), 0);
  std::size_t answered = 0;
  for (const int call : calls) answered += app.answer_to(call).has_value() ? 1 : 0;
  EXPECT_EQ(answered, calls.size());
  EXPECT_LE(stub.peak_concurrency("POST", REPOLISH), shell::SERVICE_JOBS_AT_ONCE);
}

}  // namespace
}  // namespace tarnwick
