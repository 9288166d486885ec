#include "shell/call_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

#include "crypto/base64.h"
#include "support/sample_png.h"
#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

using nlohmann::json;
using Answer = std::expected<nlohmann::ordered_json, std::string>;

// Long enough for a loaded machine; a call never answered fails here instead of hanging.
constexpr auto ANSWER_LIMIT = std::chrono::seconds(30);

class ThrowingOpener final : public platform::Opener {
 public:
  std::expected<void, std::string> open(std::string_view) override {
    throw std::runtime_error("the handler vanished");
  }
};

class ThrowingClipboard final : public platform::Clipboard {
 public:
  std::expected<std::optional<std::string>, std::string> read_text() override {
    return std::nullopt;
  }
  std::expected<void, std::string> write_text(std::string_view) override { return {}; }
  std::expected<void, std::string> write_image(std::span<const std::byte>) override {
    throw std::bad_alloc();
  }
};

// A page's call whose answer can be waited for with a limit.
struct PendingCall {
  Invocation invocation;
  std::future<Answer> answer;
};

PendingCall page_call(testing::TestApp& test, std::string command, json args) {
  auto promise = std::make_shared<std::promise<Answer>>();
  PendingCall call{.invocation = {}, .answer = promise->get_future()};
  call.invocation.command = std::move(command);
  call.invocation.body = std::move(args);
  call.invocation.key = test.app().page_key();
  call.invocation.responder =
      Responder([promise](Answer outcome) { promise->set_value(std::move(outcome)); });
  return call;
}

std::optional<Answer> answer_within_limit(std::future<Answer>& answer) {
  if (answer.wait_for(ANSWER_LIMIT) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

TEST(CallJobTest, AShellOperationWhoseJobThrowsAnswersItsPage) {
  const auto card = crypto::base64::encode_standard(testing::SAMPLE_PNG);
  struct Case {
    const char* what;
    std::string operation;
    json args;
    std::function<void(testing::TestApp&)> break_it;
    std::string answer;
  };
  const Case cases[] = {
      {"the opener's, on the blocking pool",
       "opener:open_url",
       {{"url", "https://example.com/help"}},
       [](testing::TestApp& test) {
         test.app().platform().opener = std::make_shared<ThrowingOpener>();
       },
       "Something went wrong: the handler vanished"},
      {"the clipboard's, on the blocking pool",
       "clipboard:write_image",
       {{"pngBase64", card}},
       [](testing::TestApp& test) {
         test.app().platform().clipboard = std::make_shared<ThrowingClipboard>();
       },
       "Something went wrong: std::bad_alloc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestApp test;
    c.break_it(test);
    auto call = page_call(test, c.operation, c.args);
    ASSERT_TRUE(test.app().loop().post([&test, invocation = std::move(call.invocation)]() mutable {
      test.app().invoke(std::move(invocation));
    }));
    const auto answer = answer_within_limit(call.answer);
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_EQ(*answer, Answer(std::unexpected(c.answer)));
  }
}

// The updater's operations run their network and installs as tasks.
TEST(CallJobTest, ATaskThatThrowsAnswersItsPageAndOneThatCannotStartDoesAtOnce) {
  testing::TestApp test;
  auto call = page_call(test, "updater:check", json::object());
  run_call_job(test.app(), call.invocation, CallPool::Tasks,
               [] { throw std::runtime_error("the manifest reader broke"); });
  const auto answer = answer_within_limit(call.answer);
  ASSERT_TRUE(answer) << "no answer";
  EXPECT_EQ(*answer, Answer(std::unexpected("Something went wrong: the manifest reader broke")));

  test.app().runtime().shutdown();
  auto late = page_call(test, "updater:check", json::object());
  bool ran = false;
  run_call_job(test.app(), late.invocation, CallPool::Tasks, [&ran] { ran = true; });
  ASSERT_EQ(late.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(late.answer.get(), Answer(std::unexpected("the runtime is shutting down")));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tarnwick::shell
