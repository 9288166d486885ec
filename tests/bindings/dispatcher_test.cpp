/*
 * Tests the command dispatcher against a small table of its own, built once per test, with one
 * command for each argument shape and one for each way a command can end. Each call goes in as a
 * shell invocation whose responder fulfils a promise, so a test reads the answer synchronously
 * from the future. The tests cover exact name matching, strict decoding of arguments from JSON or
 * raw bytes, decoding inside async tasks, how failures and exceptions reach the page as text, and
 * the error kind given to argument and state failures. The last test goes through the shell's own
 * invoke path instead, to show how an unknown name is refused there.
 */
#include "bindings/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "base/error.h"
#include "support/test_app.h"

namespace tarnwick::bindings {
namespace {

// A small table with one command per argument type, dispatched the way the shell does.
class DispatcherTest : public ::testing::Test {
 protected:
  // Each handler decodes its argument through Call::arg and passes a decoding error back
  // unchanged, so the refusal texts checked below come from the decoder alone; take() hands the
  // finished table to the dispatcher.
  DispatcherTest() {
    CommandTable table;
    table.add("get_stats_for_month", Execution::Sync, [](Call& call) -> CommandOutcome {
      auto month = call.arg<std::string>("month");
      if (!month) return std::unexpected(month.error());
      return *month;
    });
    table.add("retry_transcript", Execution::Sync, [](Call& call) -> CommandOutcome {
      auto id = call.arg<int32_t>("id");
      if (!id) return std::unexpected(id.error());
      return *id;
    });
    table.add("set_input_device_cmd", Execution::Sync, [](Call& call) -> CommandOutcome {
      auto device = call.arg<std::optional<std::string>>("device");
      if (!device) return std::unexpected(device.error());
      // The decoded value is an optional inside an expected: an absent key and an explicit null
      // both give an empty optional and answer JSON null, while a string answers itself.
      return *device ? nlohmann::json(**device) : nlohmann::json(nullptr);
    });
    table.add("get_settings", Execution::Sync, [](Call&) -> CommandOutcome { return "settings"; });
    // Declared Async, so its missing-key refusal shows that decoding also happens inside the task.
    table.add("delete_transcript", Execution::Async, [](Call& call) -> CommandOutcome {
      auto id = call.arg<int32_t>("id");
      if (!id) return std::unexpected(id.error());
      return nullptr;
    });
    table.add("fail", Execution::Sync, [](Call&) -> CommandOutcome {
      return std::unexpected(error::AppError::auth("Session expired. Please sign in again."));
    });
    table.add("fail_storage", Execution::Sync, [](Call&) -> CommandOutcome {
      return std::unexpected(error::AppError::storage("disk full"));
    });
    table.add("fail_provider", Execution::Async, [](Call&) -> CommandOutcome {
      return std::unexpected(error::AppError::provider("offline", nullptr));
    });
    // Throws rather than returning an error, to reach the dispatcher's exception path.
    table.add("throws", Execution::Async,
              [](Call&) -> CommandOutcome { throw std::runtime_error("bad_alloc in a decoder"); });
    dispatcher_ = std::make_unique<Dispatcher>(table.take());
  }

  // The answer to one call, or "unclaimed" when the dispatcher does not know the name.
  std::expected<nlohmann::json, std::string> call(
      std::string name, std::variant<nlohmann::json, shell::RawBytes> body) {
    // The responder fulfils this promise. When dispatch declines the name, the responder is never
    // called, so the function returns before future.get(), which would otherwise wait forever. The
    // responder holds `answer` by reference, so it must be answered before this call returns.
    std::promise<std::expected<nlohmann::json, std::string>> answer;
    auto future = answer.get_future();
    shell::Invocation invocation{
        std::move(name), std::move(body), "main",
        shell::Responder([&](auto outcome) { answer.set_value(std::move(outcome)); })};
    // dispatch returns false when the name is not in the table; that is reported as "unclaimed".
    if (!dispatcher_->dispatch(test_.app(), invocation))
      return std::unexpected(std::string("unclaimed"));
    return future.get();
  }

  testing::TestApp test_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(DispatcherTest, NamesMatchExactlyAndCaseSensitively) {
  // Near misses of a real name: one letter short, different case, a trailing space, an unknown
  // name and the empty name.
  for (const char* name : {"get_setting", "Get_settings", "get_settings ", "nope", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(name, nlohmann::json::object()), std::unexpected(std::string("unclaimed")));
  }
  EXPECT_EQ(call("get_settings", nlohmann::json::object()), "settings");
}

TEST_F(DispatcherTest, ArgumentsAreDecodedStrictly) {
  struct Case {
    const char* command;
    nlohmann::json body;
    std::expected<nlohmann::json, std::string> answer;
  };
  const auto refused = [](std::string text) { return std::unexpected(std::move(text)); };
  // Worked limits: 4294967296 is 2^32, an integer outside i32, so it is an "invalid value" rather
  // than an "invalid type"; -2147483648 is the i32 minimum and is accepted. Unknown extra keys are
  // ignored, and a command without arguments accepts even an array body.
  const Case cases[] = {
      {"get_stats_for_month", nlohmann::json::object(),
       refused(
           "invalid args `month` for command `get_stats_for_month`: command get_stats_for_month "
           "missing required key month")},
      {"get_stats_for_month",
       {{"month", 5}},
       refused("invalid args `month` for command `get_stats_for_month`: invalid type: integer `5`, "
               "expected a string")},
      {"get_stats_for_month",
       {{"month", nullptr}},
       refused(
           "invalid args `month` for command `get_stats_for_month`: invalid type: null, expected "
           "a string")},
      {"retry_transcript",
       {{"id", 1.5}},
       refused(
           "invalid args `id` for command `retry_transcript`: invalid type: floating point `1.5`, "
           "expected i32")},
      {"retry_transcript",
       {{"id", 4294967296}},
       refused("invalid args `id` for command `retry_transcript`: invalid value: integer "
               "`4294967296`, expected i32")},
      {"retry_transcript",
       {{"id", true}},
       refused("invalid args `id` for command `retry_transcript`: invalid type: boolean `true`, "
               "expected i32")},
      {"retry_transcript", {{"id", -2147483648LL}}, nlohmann::json(-2147483648LL)},
      {"retry_transcript", {{"id", 7}, {"extra", true}}, nlohmann::json(7)},
      {"set_input_device_cmd", nlohmann::json::object(), nlohmann::json(nullptr)},
      {"set_input_device_cmd", {{"device", nullptr}}, nlohmann::json(nullptr)},
      {"set_input_device_cmd", {{"device", "USB"}}, nlohmann::json("USB")},
      {"set_input_device_cmd",
       {{"device", 3}},
       refused("invalid args `device` for command `set_input_device_cmd`: invalid type: integer "
               "`3`, expected a string")},
      {"get_settings", nlohmann::json::array(), nlohmann::json("settings")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    EXPECT_EQ(call(c.command, c.body), c.answer);
  }
}

// A bytes payload cannot supply a keyed argument, so only a command that asks for one refuses it.
TEST_F(DispatcherTest, RawBytesAreRefusedOnlyByCommandsWithArguments) {
  EXPECT_EQ(call("retry_transcript", shell::RawBytes{1, 2}),
            std::unexpected(std::string("invalid args `id` for command `retry_transcript`: command "
                                        "retry_transcript expected a value for key id but the IPC "
                                        "call used a bytes payload")));
  EXPECT_EQ(call("get_settings", shell::RawBytes{1, 2}), "settings");
}

TEST_F(DispatcherTest, AsyncCommandDecodesInsideItsTask) {
  EXPECT_EQ(
      call("delete_transcript", nlohmann::json::object()),
      std::unexpected(std::string("invalid args `id` for command `delete_transcript`: command "
                                  "delete_transcript missing required key id")));
}

// The page receives only the error's own text, with no kind or prefix added.
TEST_F(DispatcherTest, FailureIsAnsweredAsTheBareText) {
  EXPECT_EQ(call("fail", nlohmann::json::object()),
            std::unexpected(std::string("Session expired. Please sign in again.")));
}

TEST_F(DispatcherTest, TypedErrorsReachThePageAsTheirTextAlone) {
  EXPECT_EQ(call("fail_storage", nlohmann::json::object()),
            std::unexpected(std::string("disk full")));
  EXPECT_EQ(call("fail_provider", nlohmann::json::object()),
            std::unexpected(std::string("offline")));
}

// A command task that ends by an exception is answered, logged with its command's name, and the
// app goes on running commands.
TEST_F(DispatcherTest, ACommandTaskThatThrowsIsAnsweredAndTheAppGoesOn) {
  // The exception's message is prefixed with "Something went wrong: ", and the log line names both
  // the command and the worker thread. The next call shows that the dispatcher still runs
  // commands.
  EXPECT_EQ(call("throws", nlohmann::json::object()),
            std::unexpected(std::string("Something went wrong: bad_alloc in a decoder")));
  EXPECT_EQ(
      test_.logs().matching("command throws on tw-worker ended by an exception: bad_alloc").size(),
      1u);
  EXPECT_EQ(call("delete_transcript", nlohmann::json{{"id", 3}}), nullptr);
}

TEST_F(DispatcherTest, ArgumentAndStateFailuresAreArgumentErrors) {
  struct Unregistered {};
  const std::variant<nlohmann::json, shell::RawBytes> body = nlohmann::json{{"id", "seven"}};
  // Built directly, without the dispatcher, so each failure's kind can be checked on the AppError
  // itself.
  Call call(test_.app(), "retry_transcript", body);
  const error::AppError failures[] = {
      call.arg<int32_t>("id").error(),
      call.arg<std::string>("missing").error(),
      call.state<Unregistered>().error(),
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.display());
    EXPECT_EQ(failure.kind(), error::AppError::Kind::Argument);
  }
}

// Unlike dispatch, which only reports "unclaimed", the shell's invoke path answers an unknown name
// with its own refusal text.
TEST(AppInvokeTest, UnknownCommandIsRejectedByTheShell) {
  testing::TestApp test;
  EXPECT_EQ(test.invoke("nope"), std::unexpected(std::string("Command nope not found")));
}

}  // namespace
}  // namespace tarnwick::bindings
